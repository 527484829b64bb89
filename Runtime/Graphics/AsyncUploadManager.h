#pragma once
// Moves the bulk data of assets (texture pixels, mesh buffers) from their
// files to the device without stalling the main thread. A client queues a
// file range with two callbacks; the manager reads the range into one shared
// ring buffer on the file reader's thread, lets the read callback post-process
// it (it may start jobs), then calls the upload callback on the render thread
// inside a per-frame time budget until it reports that it has finished.
// Clients keep an AsyncUploadHandle and poll it or ask the render thread to
// finish that one upload at once.
#include <atomic>
#include <cstdint>
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/File/AsyncReadCommand.h"
#include "Runtime/Graphics/AsyncUploadCommandQueue.h"
#include "Runtime/Graphics/AsyncUploadTypes.h"
#include "Runtime/Threads/CappedSemaphore.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/ConcurrentFreeList.h"

class GfxDevice;
class Object;
class QueueAllocator;

// Where the manager reads from: the engine's asynchronous reader over the
// virtual file system, or a test's reader that completes on its word.
class AsyncUploadFileReader
{
public:
    virtual ~AsyncUploadFileReader() = default;
    // False when the file cannot be found.
    virtual bool GetFileSize(const char* path, uint64_t& size) = 0;
    // Starts the read; the command's callback runs once it ends, on any thread.
    virtual void Request(AsyncReadCommand& command) = 0;
};

// The asynchronous read thread over the virtual file system.
AsyncUploadFileReader& GetEngineUploadFileReader();

// Monotonic ticks (TicksToSeconds converts them).
using AsyncUploadClock = uint64_t (*)();

using AsyncUploadWaitCallback = void (*)(void* userData);

class AsyncUploadManager
{
public:
    static constexpr int32_t kReadSlotCount = 32;
    static constexpr int32_t kPreallocatedRecords = 32;
    static constexpr int32_t kSyncUploadSliceMs = 2;
    // A read slot nobody uses.
    static constexpr int32_t kSlotFree = kReadStatusNotStarted;

    AsyncUploadManager(AsyncUploadFileReader& reader, AsyncUploadClock clock);
    // Waits for reads that have started to end; what is still queued is dropped.
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    // Any thread. A range that ends past its file completes at once as a failed read.
    AsyncUploadHandle QueueUpload(const char* path, uint32_t fileOffset, uint32_t readSize, uint32_t extraSize,
                                  const AsyncUploadCallbacks& callbacks);
    static bool IsUploadDone(const AsyncUploadHandle& handle);

    // Main thread, once per frame: hands the current quality level's time
    // slice and settings to the device, which runs TimeSlicedUpload on the
    // render thread.
    void ScheduleAsyncUploads();
    // Render thread: upload callbacks for at most timeSliceMs (0 or less: none),
    // then reads that the freed ring space lets start.
    void TimeSlicedUpload(GfxDevice& device, int32_t timeSliceMs, const AsyncUploadSettings& settings);
    // Render thread: runs 2 ms slices until the handle is done, waiting for
    // reads in between.
    void SyncUpload(GfxDevice& device, AsyncUploadHandle handle, const AsyncUploadSettings& settings);
    // Wakes a render thread that waits in SyncUpload; nothing while a wake-up is banked.
    void SignalUploadEvent()
    {
        if (m_UploadEvent.GetCount() < 1)
            m_UploadEvent.Signal();
    }
    // Takes a banked wake-up without waiting; false when none.
    bool TryTakeUploadEvent() { return m_UploadEvent.TryWaitForSignal(); }

    // Run while SyncUpload waits on the thread that owns the real device.
    bool AddWaitCallback(AsyncUploadWaitCallback callback, void* userData);
    void RemoveWaitCallback(AsyncUploadWaitCallback callback, void* userData);
    void InvokeWaitCallbacks();

    AsyncUploadSettings GetSettings() const;
    int32_t GetPendingReadCount() const { return m_PendingReadCount.load(std::memory_order_acquire); }
    // The ring buffer's capacity in bytes, 0 while there is none.
    uint32_t GetRingBufferCapacity();

    // The global manager's wait hooks, as the render-thread worker reaches them.
    static constexpr int32_t kMaxWaitCallbacks = 4;
    static bool RegisterWaitCallback(AsyncUploadWaitCallback callback, void* userData);
    static void UnregisterWaitCallback(AsyncUploadWaitCallback callback, void* userData);
    static void RunWaitCallbacks();
    static void SignalUploadProgress();
    static bool TryTakeUploadProgress();

private:
    // Only the thread that pumps takes a slot; the reader frees it.
    struct ReadSlot
    {
        AsyncReadCommand read;
        AsyncUploadManager* manager = nullptr;
    };

    void PumpPendingReads();
    void ProcessPendingReads();
    bool StartRead(AsyncUploadCommand& command);
    static void OnReadComplete(AsyncReadCommand* read, int32_t status);
    void CompleteRead(ReadSlot& slot, int32_t status);
    void FailCommand(AsyncUploadCommand& command, AsyncUploadParams& params);
    void ReleaseRingBlock(uint8_t* block);
    void FinishCommand(AsyncUploadCommand& command);
    static void EnqueueReadyJob(void* command);
    void EnqueueReady(AsyncUploadCommand& command);
    static AsyncUploadParams MakeParams(const AsyncUploadCommand& command);

    AsyncUploadFileReader& m_Reader;
    AsyncUploadClock m_Clock;
    std::atomic<int32_t> m_PendingReadCount{0};
    // Popped by the thread that pumps.
    AsyncUploadCommandQueue m_PendingQueue;
    // Popped by the render thread.
    AsyncUploadCommandQueue m_ReadyQueue;
    // The render thread's own, until the end of the slice.
    AsyncUploadCommand* m_RetryHead = nullptr;
    AsyncUploadCommand* m_RetryTail = nullptr;
    // Touched only by the thread that pumps.
    AsyncUploadCommand* m_HeadOfLine = nullptr;
    ReadSlot m_ReadSlots[kReadSlotCount];
    // Allocated from, reclaimed, made and released by the thread that pumps;
    // the reader and render threads only mark their blocks freed.
    QueueAllocator* m_RingBuffer = nullptr;
    CappedSemaphore m_UploadEvent{1};
    Mutex m_WaitCallbackMutex;
    CallbackArray<> m_WaitCallbacks;
    ConcurrentFreeList<AsyncUploadCommand> m_CommandFreeList;
    std::atomic<int32_t> m_PumpCounter{0};
    std::atomic<int32_t> m_BufferSizeMB{-1};
    std::atomic<bool> m_PersistentBuffer{true};
};

// The one manager, made on first use (or by the engine's start) and destroyed at shutdown.
AsyncUploadManager& GetAsyncUploadManager();
void CreateAsyncUploadManager();
void DestroyAsyncUploadManager();
// The same settings value at the same address for the process's lifetime:
// the device may carry the pointer to the render thread.
const AsyncUploadSettings* InternAsyncUploadSettings(const AsyncUploadSettings& settings);
// The current quality level's buffer size and persistence.
AsyncUploadSettings GetCurrentAsyncUploadSettings();
// The upload the loading pipeline must wait for before integrating the
// object: a texture's stored handle; none for every other object.
AsyncUploadHandle GetAsyncUploadHandle(const Object* object);
