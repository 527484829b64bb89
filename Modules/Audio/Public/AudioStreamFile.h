#pragma once
// The kit's file callbacks over download streams: the kit is given a
// stream's file name ("0x" and its address) and reads the downloaded bytes
// through these. Only streams registered here are opened: a name from
// anywhere else that looks like an address opens nothing. The audio
// module's file hooks hand names and handles of registered streams here.
#include <string>
#include "Platform/Audio/KitTypes.h"

class AudioDownloadStream;

namespace AudioStreamFile
{
// An open that has waited this long for the size of a download gives up.
constexpr double kUnsizedOpenTimeoutSeconds = 5.0;

// Counted: a stream stays registered until each Register has its Unregister.
void Register(AudioDownloadStream* stream);
void Unregister(AudioDownloadStream* stream);
std::string NameOf(const AudioDownloadStream* stream);
// The registered stream the name stands for; null for any other name.
AudioDownloadStream* StreamNamed(const char* name);
bool IsStreamHandle(void* handle);

// Open itself never sleeps: while the size is unknown it answers
// kKitErrNotReady, and a streamed clip's kit stream asks again every
// millisecond from its own thread, where releasing the sound stops it. Once
// the wait has gone on longer than kUnsizedOpenTimeoutSeconds the open warns
// and answers kKitErrNetTimeout; the download's owner reloads the clip when
// the download is complete. A clip made whole opens only a complete download.
KitResult Open(const char* name, int32_t unicode, uint32_t* fileSize, void** handle, void** userData);
KitResult Close(void* handle, void* userData);
// Downloaded bytes from the position; kKitErrNotReady while they are still to come.
KitResult Read(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead, void* userData);
// Refused (kKitErrFileCouldNotSeek) until the download is complete.
KitResult Seek(void* handle, uint32_t position, void* userData);
} // namespace AudioStreamFile
