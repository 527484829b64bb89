#pragma once
// Where a clip's samples come from when not from its resource: a download
// stream, or a movie that queues decoded PCM. The record is made on first
// need and lives as long as the clip. The sound types carry the kit's
// numbers, which stored requests name.
#include <cstdint>
#include <string>
#include <vector>

class AudioDownloadStream;

enum AudioSoundType : int32_t
{
    kAudioSoundTypeUnknown = 0,
    kAudioSoundTypeIT = 10,
    kAudioSoundTypeMOD = 12,
    kAudioSoundTypeMPEG = 13,
    kAudioSoundTypeOggVorbis = 14,
    kAudioSoundTypeRaw = 16,
    kAudioSoundTypeS3M = 17,
    kAudioSoundTypeWAV = 20,
    kAudioSoundTypeXM = 21,
};
constexpr int32_t kAudioSampleFormatPCM16 = 2;

// The text after the last '.' that follows the last '/', lower-cased; empty without one.
std::string AudioURLExtension(const char* url);
// The sound type of an extension in any case; unknown for any other.
int32_t AudioSoundTypeOfExtension(const std::string& extension);
// A known type other than MPEG, which the kit does not decode.
bool IsSupportedStreamType(const std::string& extension);
bool IsTrackerSoundType(int32_t soundType);

struct AudioClipLegacyData
{
    int32_t soundType = kAudioSoundTypeUnknown;
    int32_t sampleFormat = 0;
    // PCM bytes a movie queued, guarded by AudioQueuedDataMutex().
    std::vector<uint8_t> queuedData;
    AudioDownloadStream* stream = nullptr; // retained
    bool isExternal = false;
    void* movie = nullptr;
    bool streamStreamed = false;
    bool streamCompressed = false;
    // A clip whose samples a script makes through the managed clip's callbacks.
    bool isScriptClip = false;
    int32_t scriptLength = 0; // sample frames
    bool scriptStreamed = true;
};

class Mutex;
// The one lock of every clip's queued movie data.
Mutex& AudioQueuedDataMutex();
