#pragma once
// The asynchronous upload of texture and mesh data as loading sees it: the
// time slice, ring-buffer size and persistent-buffer choice of the current
// quality level, and whether an upload has completed. Nothing queues uploads
// in this build: no object has one pending.
#include <atomic>
#include <cstdint>

class Object;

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

private:
    int32_t m_TimeSliceMs = kDefaultTimeSliceMs;
    int32_t m_BufferSizeMB = kDefaultBufferSizeMB;
    bool m_PersistentBuffer = kDefaultPersistentBuffer;
};

AsyncUploadManager& GetAsyncUploadManager();
// The upload a loaded texture or mesh still waits for; false when none.
bool GetPendingAsyncUpload(const Object& object, const AsyncUploadCommand*& command, uint64_t& fence);
