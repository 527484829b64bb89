#pragma once
// The asynchronous upload of texture and mesh data as loading sees it: the
// time slice, ring-buffer size and persistent-buffer choice of the current
// quality level, and whether an upload has completed. Nothing queues uploads
// in this build: no object has one pending.
#include <atomic>
#include <cstdint>

class Object;

// Run while a thread waits for uploads, so that work the wait depends on
// (the render thread's queue of program creations) is not held up.
using AsyncUploadWaitCallback = void (*)(void* userData);

// One upload command; its fence moves on when the device has consumed it.
struct AsyncUploadCommand
{
    std::atomic<uint64_t> fence{0};
};

class AsyncUploadManager
{
public:
    static constexpr int32_t kDefaultTimeSliceMs = 2;
    static constexpr int32_t kDefaultBufferSizeMB = 4;
    static constexpr bool kDefaultPersistentBuffer = true;

    // From the current quality level; the defaults while none is loaded.
    void ConfigureFromQualitySettings();
    int32_t GetTimeSliceMs() const { return m_TimeSliceMs; }
    int32_t GetBufferSizeMB() const { return m_BufferSizeMB; }
    bool GetPersistentBuffer() const { return m_PersistentBuffer; }
    bool HasPendingUploads() const { return false; }

    // Done once the command's fence differs from the one recorded with it.
    static bool IsUploadComplete(const AsyncUploadCommand* command, uint64_t recordedFence);

    // The waiting thread's callbacks: at most kMaxWaitCallbacks; false when full.
    static constexpr int32_t kMaxWaitCallbacks = 4;
    static bool RegisterWaitCallback(AsyncUploadWaitCallback callback, void* userData);
    static void UnregisterWaitCallback(AsyncUploadWaitCallback callback, void* userData);
    static void RunWaitCallbacks();
    // The device moved on: wakes a waiting thread. At most one wake-up is banked.
    static void SignalUploadProgress();
    // Takes the banked wake-up; false when there is none.
    static bool TryTakeUploadProgress();

private:
    int32_t m_TimeSliceMs = kDefaultTimeSliceMs;
    int32_t m_BufferSizeMB = kDefaultBufferSizeMB;
    bool m_PersistentBuffer = kDefaultPersistentBuffer;
};

AsyncUploadManager& GetAsyncUploadManager();
// The upload a loaded texture or mesh still waits for; false when none.
bool GetPendingAsyncUpload(const Object& object, const AsyncUploadCommand*& command, uint64_t& fence);
