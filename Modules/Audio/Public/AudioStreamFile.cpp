/*
 * Serves a growing download to the kit as if it were a file. A registry behind one lock holds the
 * registered streams and the handles now open; Open finds a stream by its name and adds a handle,
 * Read and Seek move that handle's position over the downloaded bytes, and Close takes it out
 * again. Download state is read under the stream's own data lock. Open takes the registry lock
 * while holding the data lock, so code that holds the registry lock must not ask for a data lock.
 */
#include "Modules/Audio/Public/AudioStreamFile.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include "Modules/Audio/Public/AudioDownloadStream.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace AudioStreamFileDetail
{
const char kSourceFile[] = "Modules/Audio/Public/AudioStreamFile";

// The position of one open of a stream; made by Open, freed by Close.
struct StreamFileHandle
{
    // Borrowed, not owned: Read and Seek go through this pointer, so the stream has to outlive
    // each handle open on it.
    AudioDownloadStream* stream;
    uint32_t position;
    // The size at the time of the open; Read and Seek measure against this value, not the stream's
    // current total.
    uint32_t totalSize;
};

struct StreamFileRegistry
{
    // Guards both sets below.
    std::mutex lock;
    // One entry a clip that plays the stream.
    std::multiset<const AudioDownloadStream*> streams;
    std::set<const StreamFileHandle*> handles;
};

StreamFileRegistry& Registry()
{
    // Built on first use, which C++ makes thread-safe, so no start-up order is needed.
    static StreamFileRegistry registry;
    return registry;
}

StreamFileHandle* HandleOf(void* handle)
{
    StreamFileRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // The pointer is only compared, not followed, until it is found in the set; a foreign or
    // closed handle therefore gives null.
    return registry.handles.count(static_cast<const StreamFileHandle*>(handle)) ? static_cast<StreamFileHandle*>(handle) : nullptr;
}
} // namespace AudioStreamFileDetail

bool AudioDownloadStream::IsComplete()
{
    // One lock spans all three reads, so the byte count and the total belong to the same moment.
    // An unknown size counts as incomplete.
    Mutex::AutoLock guard(GetDataLock());
    return IsTotalSizeKnown() && GetDownloadedBytes() >= GetTotalSize();
}

bool AudioDownloadStream::HasOpenTimedOut()
{
    Mutex::AutoLock guard(GetDataLock());
    return m_UnsizedOpenTimedOut;
}

void AudioStreamFile::Register(AudioDownloadStream* stream)
{
    AudioStreamFileDetail::StreamFileRegistry& registry = AudioStreamFileDetail::Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.streams.insert(stream);
}

void AudioStreamFile::Unregister(AudioDownloadStream* stream)
{
    AudioStreamFileDetail::StreamFileRegistry& registry = AudioStreamFileDetail::Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // Erasing by iterator drops a single entry; erasing by value would drop the entries of all
    // clips that share the stream.
    const auto found = registry.streams.find(stream);
    if (found != registry.streams.end())
        registry.streams.erase(found);
}

std::string AudioStreamFile::NameOf(const AudioDownloadStream* stream)
{
    char name[32];
    // At most 19 characters are written for a 64-bit address: "0x", 16 digits and the terminator.
    std::snprintf(name, sizeof(name), "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(stream)));
    return name;
}

AudioDownloadStream* AudioStreamFile::StreamNamed(const char* name)
{
    using namespace AudioStreamFileDetail;
    if (name == nullptr || std::strncmp(name, "0x", 2) != 0)
        return nullptr;
    StreamFileRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // Names are compared as text and the given one is never parsed into a pointer. Another
    // spelling of the same address, such as upper-case digits or leading zeros, finds nothing.
    for (const AudioDownloadStream* stream : registry.streams)
        if (NameOf(stream) == name)
            return const_cast<AudioDownloadStream*>(stream);
    return nullptr;
}

bool AudioStreamFile::IsStreamHandle(void* handle)
{
    return AudioStreamFileDetail::HandleOf(handle) != nullptr;
}

KitResult AudioStreamFile::Open(const char* name, int32_t, uint32_t* fileSize, void** handle, void** userData)
{
    using namespace AudioStreamFileDetail;
    // Both outputs are required, while userData may be null.
    if (fileSize == nullptr || handle == nullptr)
        return kKitErrInvalidParam;
    AudioDownloadStream* stream = StreamNamed(name);
    if (stream == nullptr)
    {
        const core::string message = Format("Error obtaining IWWWStream from formatted string: %s", name ? name : "");
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeErrorWithFileLine, kSourceFile, __LINE__));
        return kKitErrInvalidParam;
    }
    if (stream->HasError())
        return kKitErrFileEOF;
    Mutex::AutoLock guard(stream->GetDataLock());
    if (!stream->IsTotalSizeKnown())
    {
        // The caller asks again (a stream's own thread, a millisecond later)
        // until the wait has gone on too long; the next open waits anew.
        const double now = GetTimeSinceStartup();
        // A negative start means no wait is running. If the first ask comes at 10.0 s, asks up to
        // and including 15.0 s answer not ready, and the first one after that times out.
        if (stream->m_UnsizedOpenStart < 0.0)
            stream->m_UnsizedOpenStart = now;
        if (now - stream->m_UnsizedOpenStart <= kUnsizedOpenTimeoutSeconds)
            return kKitErrNotReady;
        // Clearing the start gives the next open a full wait, while the flag stays set for
        // HasOpenTimedOut to report.
        stream->m_UnsizedOpenStart = -1.0;
        stream->m_UnsizedOpenTimedOut = true;
        const core::string message = Format("Playback of audio clip not yet possible; headers are %sdone, %d/? (%.2f%%) bytes "
                                            "downloaded but size is still not known",
                                            stream->AreHeadersDone() ? "" : "not ", static_cast<int32_t>(stream->GetDownloadedBytes()),
                                            stream->GetProgress() * 100.0f);
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kSourceFile, __LINE__));
        return kKitErrNetTimeout;
    }
    stream->m_UnsizedOpenStart = -1.0;
    StreamFileHandle* opened = new StreamFileHandle{stream, 0, stream->GetTotalSize()};
    {
        // The handle must be in the set before the caller gets it, since the other callbacks
        // refuse handles they don't find there.
        StreamFileRegistry& registry = Registry();
        std::lock_guard<std::mutex> registryGuard(registry.lock);
        registry.handles.insert(opened);
    }
    *fileSize = opened->totalSize;
    *handle = opened;
    if (userData)
        *userData = stream;
    return kKitOK;
}

KitResult AudioStreamFile::Close(void* handle, void*)
{
    using namespace AudioStreamFileDetail;
    StreamFileHandle* opened = HandleOf(handle);
    if (opened == nullptr)
        return kKitErrInvalidParam;
    {
        // Removed before the delete, so that the set never holds a freed address.
        StreamFileRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        registry.handles.erase(opened);
    }
    delete opened;
    return kKitOK;
}

KitResult AudioStreamFile::Read(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead, void*)
{
    using namespace AudioStreamFileDetail;
    StreamFileHandle* opened = HandleOf(handle);
    if (opened == nullptr || (buffer == nullptr && size != 0))
        return kKitErrInvalidParam;
    // Cleared ahead of the end-of-file and not-ready returns, so those report zero bytes.
    if (bytesRead)
        *bytesRead = 0;
    if (opened->position >= opened->totalSize)
        return kKitErrFileEOF;
    AudioDownloadStream& stream = *opened->stream;
    Mutex::AutoLock guard(stream.GetDataLock());
    // Never past the size the open reported, whatever has arrived since.
    const uint32_t downloaded = std::min(stream.GetDownloadedBytes(), opened->totalSize);
    // Nothing new to hand over: a failed download ends the file here, a running one asks the kit
    // to try again. Bytes that arrived before an error are still delivered first.
    if (downloaded <= opened->position)
        return stream.HasError() ? kKitErrFileEOF : kKitErrNotReady;
    // With 600 of 1000 bytes downloaded, position 500 and a request for 200, this copies 100 and
    // succeeds; the next read at 600 answers not ready.
    const uint32_t count = std::min(downloaded - opened->position, size);
    std::memcpy(buffer, stream.GetData() + opened->position, count);
    opened->position += count;
    if (bytesRead)
        *bytesRead = count;
    return kKitOK;
}

KitResult AudioStreamFile::Seek(void* handle, uint32_t position, void*)
{
    using namespace AudioStreamFileDetail;
    StreamFileHandle* opened = HandleOf(handle);
    if (opened == nullptr)
        return kKitErrInvalidParam;
    AudioDownloadStream& stream = *opened->stream;
    Mutex::AutoLock guard(stream.GetDataLock());
    const uint32_t downloaded = stream.GetDownloadedBytes();
    // Completeness is judged against the size the open reported, so even a seek within the bytes
    // already present is refused earlier.
    if (downloaded != opened->totalSize)
        return kKitErrFileCouldNotSeek;
    // Seeking exactly to the end is allowed, and the next Read then answers end of file.
    if (position > downloaded)
        return kKitErrFileEOF;
    opened->position = position;
    return kKitOK;
}
