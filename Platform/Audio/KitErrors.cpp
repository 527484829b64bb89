/*
 * Turns a result code into a fixed English sentence by using the code as an index into a table.
 * The table and the result codes must therefore stay in step: each text's place is its code. Codes
 * outside the table get one common text, so the lookup hands back a string for them as well.
 */
#include "Platform/Audio/KitErrors.h"

namespace KitErrorTexts
{
// The numbers beside the texts are for the reader alone; position decides which code a text
// belongs to. A code inserted in the middle needs its text at the same place, or all later codes
// would show their neighbour's words. The array's size is fixed by kKitErrorCount: one text too
// many does not compile, while one too few compiles and leaves a null pointer in the last place.
const char* const kTexts[kKitErrorCount] = {
    "No errors.",                                                          // 0
    "An output buffer the caller gave was too small.",                     // 1
    "The channel was taken for a sound of higher priority.",               // 2
    "Invalid command for the current channel state.",                      // 3
    "The request conflicts with the current playback position.",           // 4
    "A codec could not read the data it was given.",                       // 5
    "The codec does not support this operation.",                          // 6
    "The codec found more channels than it can decode.",                   // 7
    "The codec failed to allocate its buffers.",                           // 8
    "A codec was asked to seek past its data.",                            // 9
    "The units could not be connected; a connection would form a cycle.", // 10
    "The unit could not be found in the graph.",                           // 11
    "The unit reported a processing error.",                               // 12
    "The unit format does not match its input.",                           // 13
    "The unit is in use and cannot be released.",                          // 14
    "The unit type is not known.",                                         // 15
    "The unit has too many inputs.",                                       // 16
    "The effect could not be found.",                                      // 17
    "The hardware unit limit was reached.",                                // 18
    "Error reading from or closing a file.",                               // 19
    "The file could not be positioned.",                                   // 20
    "The media was removed while in use.",                                 // 21
    "The end of the file was reached while reading.",                      // 22
    "The file could not be found.",                                        // 23
    "The file could not be unlocked.",                                     // 24
    "The data is not in a format the kit reads.",                          // 25
    "A network connection failed.",                                        // 26
    "A network socket error occurred.",                                    // 27
    "The network address could not be resolved.",                          // 28
    "The network operation timed out.",                                    // 29
    "The system is already initialised; close it first.",                  // 30
    "The system is not initialised.",                                      // 31
    "An invalid address was given.",                                       // 32
    "An invalid parameter was given.",                                     // 33
    "An invalid float value was given.",                                   // 34
    "The speaker layout is not valid for this operation.",                 // 35
    "An invalid object handle was used.",                                  // 36
    "An invalid position was given.",                                      // 37
    "The sync point does not belong to this sound.",                       // 38
    "The vector is zero length or the vectors are not perpendicular.",    // 39
    "The object is already locked.",                                       // 40
    "The object is not locked.",                                           // 41
    "The recording driver is in use.",                                     // 42
    "Not enough memory.",                                                  // 43
    "Not enough memory in the memory pool.",                               // 44
    "The requested feature needs 3D initialisation.",                      // 45
    "The requested feature needs hardware support.",                       // 46
    "A necessary path could not be reached.",                              // 47
    "The sound has no subsounds.",                                         // 48
    "The subsound is not in this sound.",                                  // 49
    "The sound is not 3D.",                                                // 50
    "The operation is not allowed on this sound.",                         // 51
    "The stream is at its start and cannot rewind.",                       // 52
    "The object is still preparing.",                                      // 53
    "The operation cannot run yet; the object is not ready.",              // 54
    "The output buffer allocation failed.",                                // 55
    "The output could not create its mixing buffer.",                      // 56
    "The output driver reported an error.",                                // 57
    "The output format is not supported.",                                 // 58
    "The output driver handle is invalid.",                                // 59
    "The output device could not be initialised.",                         // 60
    "The output driver did not answer in time.",                           // 61
    "The output has no mixing thread.",                                    // 62
    "The output does not support the requested sample rate.",              // 63
    "The output plug-in is not registered.",                               // 64
    "The output plug-in answered an error.",                               // 65
    "The plug-in version does not match.",                                 // 66
    "A plug-in resource is missing.",                                      // 67
    "The plug-in has no instance.",                                        // 68
    "The recording device failed.",                                        // 69
    "The reverb instance is not available.",                               // 70
    "The sound is still loading.",                                         // 71
    "The sound has more channels than the output.",                        // 72
    "The tag could not be found.",                                         // 73
    "The operation is not possible on a subsound.",                        // 74
    "Too many channels are in use.",                                       // 75
    "The wait timed out.",                                                 // 76
    "The kit reported an internal failure.",                               // 77
    "The object is shutting down.",                                        // 78
    "The request was cancelled.",                                          // 79
    "The operation is not supported.",                                     // 80
    "Too many sync points.",                                               // 81
    "The version of the data is not supported.",                           // 82
    "The event could not be found.",                                       // 83
    "The event failed to start.",                                          // 84
    "The event is already loading.",                                       // 85
    "The event data is malformed.",                                        // 86
    "The event group could not be found.",                                 // 87
    "The music data could not be found.",                                  // 88
    "The music cue has no entries.",                                       // 89
    "The music segment could not be found.",                               // 90
    "The project file is out of date.",                                    // 91
    "The project is already loaded.",                                      // 92
    "The reverb preset could not be found.",                               // 93
    "The category could not be found.",                                    // 94
    "The wave bank could not be found.",                                   // 95
};
} // namespace KitErrorTexts

// Takes no lock and allocates nothing. The string returned is a literal that lives as long as the
// program, so callers may keep the pointer and must not free it or write to it.
const char* KitErrorString(KitResult result)
{
    // Both bounds are needed before indexing: a negative value would read ahead of the table, and
    // kKitErrorCount itself is already one past the last text.
    if (result < 0 || result >= kKitErrorCount)
        return "Unknown error.";
    // A result of 10 gives the text about a connection that would form a cycle, and 0 gives "No
    // errors.", so success can be passed in like any other result.
    return KitErrorTexts::kTexts[result];
}
