#pragma once
// The records an asynchronous upload's client and the upload manager share:
// the settings, the callbacks with their parameters, the command and the
// handle that clients keep.
#include <atomic>
#include <cstdint>
#include "Runtime/Jobs/JobTypes.h"

class AsyncUploadManager;
class GfxDevice;

// The active quality level's upload settings; bufferSizeMB is -1 until the
// first time-sliced update has told the manager.
struct AsyncUploadSettings
{
    int32_t bufferSizeMB = -1;
    bool persistentBuffer = true;

    bool operator==(const AsyncUploadSettings&) const = default;
};

// Built anew for every callback.
struct AsyncUploadParams
{
    void* userData;
    uint8_t* buffer;
    uint32_t readSize;
    uint8_t* extraBuffer;
    uint32_t extraSize;
};

// What an upload callback asks for.
enum AsyncUploadResult : int32_t
{
    kAsyncUploadFinished = 0,
    // Call again: the command goes to the back of the ready queue and may run again in this slice.
    kAsyncUploadCallAgain = 1,
    // Call again at the next update.
    kAsyncUploadCallNextUpdate = 2,
};

// The read callback runs on the file reader's thread when the read ends; when
// it succeeded, the fence it returns gates the upload. The upload callback
// runs on the render thread.
using AsyncUploadReadCallback = JobFence (*)(bool success, AsyncUploadParams* params);
using AsyncUploadUploadCallback = int32_t (*)(GfxDevice& device, AsyncUploadParams* params);

struct AsyncUploadCallbacks
{
    AsyncUploadReadCallback readCallback = nullptr;
    AsyncUploadUploadCallback uploadCallback = nullptr;
    void* userData = nullptr;
};

// One queued upload. Records are recycled; the version moves on each time
// one completes, so handles to an earlier use stay done.
struct AsyncUploadCommand
{
    std::atomic<uint32_t> version{0};
    // Valid until the read has started.
    const char* path = nullptr;
    uint32_t fileOffset = 0;
    uint32_t readSize = 0;
    uint8_t* buffer = nullptr;
    // buffer + readSize when extraSize is non-zero, else null.
    uint8_t* extraBuffer = nullptr;
    // Bytes reserved after the read data, not read from the file.
    uint32_t extraSize = 0;
    uint32_t totalSize = 0;
    AsyncUploadCallbacks callbacks;
    // The manager's queues link their commands through this.
    std::atomic<AsyncUploadCommand*> queueNext{nullptr};
    AsyncUploadManager* owner = nullptr;
};

// Version 0: no upload. Done once the command's version differs.
struct AsyncUploadHandle
{
    AsyncUploadCommand* command = nullptr;
    uint32_t version = 0;

    bool HasUpload() const { return version != 0; }
};
