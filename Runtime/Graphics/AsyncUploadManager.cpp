/*
 * Queued file ranges are read into one shared ring buffer and then handed to upload callbacks on
 * the render thread. QueueUpload puts a command in the pending queue, the pump gives it a read
 * slot and a ring block, and CompleteRead moves it to the ready queue once the read callback's
 * fence is done. TimeSlicedUpload pops it from there and FinishCommand recycles the record. No
 * read starts before the first TimeSlicedUpload has delivered the buffer size. Queues, slots and
 * ring blocks pass between threads through atomics, while mutexes guard only the global manager,
 * the wait callbacks and the interned settings.
 */
#include "Runtime/Graphics/AsyncUploadManager.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/QueueAllocator.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/AsyncUploadManager.cpp";
// Every ring block carries a header of this size.
constexpr uint64_t kRingBlockHeader = 8;
// The largest ring a QueueAllocator can hold.
constexpr uint64_t kMaxRingBytes = UINT32_MAX & ~uint64_t(3);

// The engine's reader: the asynchronous read thread over the virtual file system.
class EngineUploadFileReader : public AsyncUploadFileReader
{
public:
    bool GetFileSize(const char* path, uint64_t& size) override
    {
        // A directory counts as not found, so QueueUpload fails the request before any ring space
        // is taken.
        FileEntryData entry(path);
        if (!entry.Exists() || entry.IsDir())
            return false;
        size = entry.Size();
        return true;
    }
    void Request(AsyncReadCommand& command) override
    {
        // Without a reader the command fails inside this call, on the pumping thread. The upload
        // may then be finished and its record recycled before Request returns.
        if (AsyncReadManagerThreaded* reader = GetAsyncReadManager())
            reader->Request(&command);
        else
            command.callback(&command, kReadStatusFailed);
    }
};

struct GlobalUploadManager
{
    // Serialises creation and destruction. The pointer is atomic as well, so GetAsyncUploadManager
    // can read it without the lock.
    Mutex mutex;
    std::atomic<AsyncUploadManager*> manager{nullptr};
    EngineUploadFileReader reader;
};

GlobalUploadManager& GetGlobalUploadManager()
{
    static GlobalUploadManager sGlobal;
    return sGlobal;
}

// Settings values are never changed once handed out.
struct InternedUploadSettings
{
    static constexpr int32_t kCapacity = 64;
    Mutex mutex;
    AsyncUploadSettings values[kCapacity];
    // Entries below count are filled and stay where they are, so pointers to them remain valid.
    int32_t count = 0;
};

InternedUploadSettings& GetInternedUploadSettings()
{
    static InternedUploadSettings sInterned;
    return sInterned;
}

} // namespace

// A null clock selects GetTimeTicks; passing another one lets the caller control the time budget.
AsyncUploadManager::AsyncUploadManager(AsyncUploadFileReader& reader, AsyncUploadClock clock)
    : m_Reader(reader), m_Clock(clock ? clock : &GetTimeTicks), m_CommandFreeList(kPreallocatedRecords, kMemGfxDevice)
{
    for (ReadSlot& slot : m_ReadSlots)
    {
        slot.read.fileName = core::string(kMemManager);
        // The read callback is static and receives only the read, so each slot carries the way
        // back to its manager.
        slot.manager = this;
    }
}

AsyncUploadManager::~AsyncUploadManager()
{
    // A read that has ended may still be handing its command on.
    for (ReadSlot& slot : m_ReadSlots)
    {
        // CompleteRead frees its slot as its last step, so a free slot means the reader is done
        // with both slot and manager. The reader must still be able to end its reads here, or this
        // loop does not finish.
        while (slot.read.status.load(std::memory_order_acquire) != kSlotFree)
            ThreadYield();
    }
    // Uploads queued but never read, or never uploaded, give their records back.
    if (m_HeadOfLine)
        m_CommandFreeList.Free(m_HeadOfLine);
    while (AsyncUploadCommand* command = m_PendingQueue.Pop())
        m_CommandFreeList.Free(command);
    for (AsyncUploadCommand* command = m_RetryHead; command;)
    {
        // Push overwrites queueNext, so the next link has to be read first.
        AsyncUploadCommand* next = command->queueNext.load(std::memory_order_relaxed);
        m_ReadyQueue.Push(command);
        command = next;
    }
    while (AsyncUploadCommand* command = m_ReadyQueue.Pop())
        m_CommandFreeList.Free(command);
    if (m_RingBuffer)
    {
        // The ring was built with placement new in memory from AllocateMemory, so it is destroyed
        // by hand and then freed under the same label.
        m_RingBuffer->~QueueAllocator();
        FreeMemory(m_RingBuffer, kMemGfxDevice);
    }
}

AsyncUploadHandle AsyncUploadManager::QueueUpload(const char* path, uint32_t fileOffset, uint32_t readSize, uint32_t extraSize,
                                                  const AsyncUploadCallbacks& callbacks)
{
    // With no record to be had, the caller gets an empty handle, which IsUploadDone reports as
    // done.
    AsyncUploadCommand* command = m_CommandFreeList.Allocate();
    if (!command)
        return AsyncUploadHandle();
    command->path = path;
    command->fileOffset = fileOffset;
    command->readSize = readSize;
    command->extraSize = extraSize;
    command->totalSize = readSize + extraSize;
    command->buffer = nullptr;
    command->extraBuffer = nullptr;
    command->callbacks = callbacks;
    command->owner = this;
    // Version 0 is reserved for "no upload", so a new record, or one whose counter has wrapped
    // round, starts at 1. Otherwise a recycled record keeps its count, which is what tells its
    // uses apart.
    if (command->version.load(std::memory_order_relaxed) == 0)
        command->version.store(1, std::memory_order_relaxed);
    // Taken before the command is queued or failed: after that another thread may finish it and
    // move the version on, and a handle made then would name the wrong use.
    const AsyncUploadHandle handle{command, command->version.load(std::memory_order_relaxed)};

    // Sizes come from files: a range past its file's end, or one no ring can
    // hold, fails before any ring space is taken.
    uint64_t fileSize = 0;
    // Added in 64 bits because the 32-bit sum can wrap: 4294967295 + 16 would become 15 and pass
    // the size test.
    const uint64_t total = uint64_t(readSize) + extraSize;
    // A range may end exactly at the end of the file: offset 100 with 50 bytes passes for a file
    // of 150 bytes and fails for one of 149.
    if (!path || !m_Reader.GetFileSize(path, fileSize) || uint64_t(fileOffset) + readSize > fileSize ||
        total + kRingBlockHeader > kMaxRingBytes)
    {
        AsyncUploadParams params = MakeParams(*command);
        FailCommand(*command, params);
        return handle;
    }
    m_PendingQueue.Push(command);
    m_PendingReadCount.fetch_add(1, std::memory_order_acq_rel);
    PumpPendingReads();
    return handle;
}

bool AsyncUploadManager::IsUploadDone(const AsyncUploadHandle& handle)
{
    // Compares for inequality only. A handle with version 5 is done once the record reaches 6,
    // even if the record already serves a new upload. The acquire pairs with the release store in
    // FinishCommand.
    return handle.version == 0 || !handle.command || handle.command->version.load(std::memory_order_acquire) != handle.version;
}

// Gives the pending queue, the head of line and the ring a single user at a time without a lock.
// If two callers arrive during the first pass, the counter stands at 3, so the pumping thread
// makes three passes in all and no request queued in between is overlooked.
void AsyncUploadManager::PumpPendingReads()
{
    // One thread at a time starts reads; a caller that finds another at work
    // leaves its count, and that thread makes one more pass.
    if (m_PumpCounter.fetch_add(1, std::memory_order_acq_rel) != 0)
        return;
    do
    {
        ProcessPendingReads();
    } while (m_PumpCounter.fetch_sub(1, std::memory_order_acq_rel) > 1);
}

void AsyncUploadManager::ProcessPendingReads()
{
    // -1 means that no settings have arrived yet. Requests stay queued until the first
    // TimeSlicedUpload stores a size and pumps.
    const int32_t bufferSizeMB = m_BufferSizeMB.load(std::memory_order_acquire);
    if (bufferSizeMB == -1)
        return;
    // Strict order: the first request that cannot start holds those behind it.
    for (;;)
    {
        // A request held back earlier goes first. If it needs 30 MB and has to wait, a 1 KB
        // request behind it waits too.
        AsyncUploadCommand* command = m_HeadOfLine ? m_HeadOfLine : m_PendingQueue.Pop();
        m_HeadOfLine = nullptr;
        if (!command)
            break;
        if (!StartRead(*command))
        {
            m_HeadOfLine = command;
            break;
        }
    }
    // An idle ring goes, unless it is persistent and of the configured size.
    if (!m_RingBuffer || !m_RingBuffer->IsEmpty())
        return;
    // Negative sizes count as 0. A ring that was made larger for one big request does not match
    // the configured size, so it is released here once it is empty.
    const uint64_t configured = uint64_t(std::max(bufferSizeMB, 0)) << 20;
    if (m_PersistentBuffer.load(std::memory_order_acquire) && m_RingBuffer->GetCapacity() == configured)
        return;
    m_RingBuffer->~QueueAllocator();
    FreeMemory(m_RingBuffer, kMemGfxDevice);
    m_RingBuffer = nullptr;
}

// Gives the command a slot and a ring block and starts its read. It returns false, leaving the
// command unchanged, when either is lacking; the caller then keeps it as head of line for a later
// pump.
bool AsyncUploadManager::StartRead(AsyncUploadCommand& command)
{
    // The lowest-numbered free slot; only this thread takes slots.
    ReadSlot* slot = nullptr;
    for (ReadSlot& candidate : m_ReadSlots)
    {
        // The acquire pairs with the release at the end of CompleteRead, so the fields reset there
        // are not written after this thread fills them again.
        if (candidate.read.status.load(std::memory_order_acquire) == kSlotFree)
        {
            slot = &candidate;
            break;
        }
    }
    if (!slot)
        return false;
    uint8_t* block = nullptr;
    {
        // The block header counts towards the need: 1000 bytes read plus 24 extra make 1032.
        const uint64_t need = uint64_t(command.totalSize) + kRingBlockHeader;
        const uint64_t configured = uint64_t(std::max(m_BufferSizeMB.load(std::memory_order_acquire), 0)) << 20;
        // A ring that still holds live blocks is never replaced: the request waits.
        if (!m_RingBuffer || (need > m_RingBuffer->GetCapacity() && m_RingBuffer->IsEmpty()))
        {
            if (m_RingBuffer)
            {
                m_RingBuffer->~QueueAllocator();
                FreeMemory(m_RingBuffer, kMemGfxDevice);
            }
            void* memory = AllocateMemory(sizeof(QueueAllocator), alignof(QueueAllocator), kMemGfxDevice, 0, kSourceFile, __LINE__);
            // The larger of need and configured size wins. With 16 MB configured, a 20 MB request
            // gets a ring of 20 MB plus the header, and a 1 MB request gets the full 16 MB.
            m_RingBuffer = new (memory) QueueAllocator(std::min(std::max(need, configured), kMaxRingBytes), kMemGfxDevice);
        }
        // Null means that the live blocks leave no room. The slot has not been marked yet, so
        // nothing needs undoing.
        block = static_cast<uint8_t*>(m_RingBuffer->Allocate(command.totalSize));
    }
    if (!block)
        return false;
    command.buffer = block;
    // The extra bytes follow the read data directly, so their alignment depends on readSize: with
    // 1001 bytes read they start at block + 1001.
    command.extraBuffer = command.extraSize != 0 ? block + command.readSize : nullptr;
    AsyncReadCommand& read = slot->read;
    read.fileName = command.path;
    read.buffer = block;
    read.size = command.readSize;
    read.offset = command.fileOffset;
    read.ranges = nullptr;
    read.rangeCount = 0;
    read.priority = 0;
    read.cancelRequested.store(0, std::memory_order_relaxed);
    read.userData = &command;
    read.callback = &AsyncUploadManager::OnReadComplete;
    // The slot has to be taken before the request goes out, because the read may end, and free the
    // slot, before Request returns. For the same reason neither command nor slot is touched
    // afterwards.
    read.status.store(kReadStatusInProgress, std::memory_order_release);
    m_Reader.Request(read);
    return true;
}

void AsyncUploadManager::OnReadComplete(AsyncReadCommand* read, int32_t status)
{
    // The read is the slot's first member, so both share one address. A field placed before it
    // would break this cast.
    ReadSlot* slot = reinterpret_cast<ReadSlot*>(read);
    slot->manager->CompleteRead(*slot, status);
}

void AsyncUploadManager::CompleteRead(ReadSlot& slot, int32_t status)
{
    AsyncUploadCommand& command = *static_cast<AsyncUploadCommand*>(slot.read.userData);
    slot.read.status.store(status, std::memory_order_relaxed);
    AsyncUploadParams params = MakeParams(command);
    if (status != kReadStatusCompleted)
    {
        FailCommand(command, params);
    }
    else
    {
        // A callback that starts no jobs returns a fence without a group, and the command becomes
        // ready at once.
        const JobFence fence = command.callbacks.readCallback ? command.callbacks.readCallback(true, &params) : JobFence();
        if (!fence.NamesGroup() || IsFenceDone(fence))
        {
            EnqueueReady(command);
        }
        else
        {
            JobFence job;
            // The command is queued by a job that runs after the fence, so the reader's thread
            // does not block on the preparation jobs.
            ScheduleJobDepends(job, &AsyncUploadManager::EnqueueReadyJob, &command, fence);
        }
    }
    // From here on only the slot is used: the command may already have been uploaded, finished and
    // recycled by the render thread.
    m_PendingReadCount.fetch_sub(1, std::memory_order_acq_rel);
    AsyncReadCommand& read = slot.read;
    read.buffer = nullptr;
    read.size = 0;
    read.offset = 0;
    read.userData = nullptr;
    read.callback = nullptr;
    // Last: the path string stays assigned for the slot's next use, and a free
    // slot is no longer touched by the reader.
    read.status.store(kSlotFree, std::memory_order_release);
}

void AsyncUploadManager::FailCommand(AsyncUploadCommand& command, AsyncUploadParams& params)
{
    // The client hears of it through its read callback only.
    if (command.callbacks.readCallback)
        command.callbacks.readCallback(false, &params);
    // Comes after the callback, whose parameters point into the ring block that is released here.
    FinishCommand(command);
    // A failed upload never enters the ready queue, so SyncUpload needs this signal to see that
    // its handle is done.
    SignalUploadEvent();
}

// The order matters: the ring block goes first, then the version tells handles that the upload is
// done, and the record is freed last because QueueUpload may reuse it at once. A command refused
// before its read has a null buffer, which is skipped.
void AsyncUploadManager::FinishCommand(AsyncUploadCommand& command)
{
    ReleaseRingBlock(command.buffer);
    command.buffer = nullptr;
    command.extraBuffer = nullptr;
    // Only the thread that finishes a command moves its version on.
    command.version.store(command.version.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    m_CommandFreeList.Free(&command);
}

void AsyncUploadManager::ReleaseRingBlock(uint8_t* block)
{
    // Only a flag is written: the ring cannot go while it holds this block.
    if (block)
        m_RingBuffer->Free(block);
}

void AsyncUploadManager::EnqueueReadyJob(void* command)
{
    // A job receives a single pointer, so the command's owner field leads back to the manager.
    AsyncUploadCommand& ready = *static_cast<AsyncUploadCommand*>(command);
    ready.owner->EnqueueReady(ready);
}

void AsyncUploadManager::EnqueueReady(AsyncUploadCommand& command)
{
    // Pushed before the signal, so that a render thread woken by it finds the command.
    m_ReadyQueue.Push(&command);
    SignalUploadEvent();
}

// For a request refused in QueueUpload both buffers are null, although the sizes are still those
// asked for.
AsyncUploadParams AsyncUploadManager::MakeParams(const AsyncUploadCommand& command)
{
    return AsyncUploadParams{command.callbacks.userData, command.buffer, command.readSize, command.extraBuffer, command.extraSize};
}


void AsyncUploadManager::ScheduleAsyncUploads()
{
    if (!IsGfxDeviceCreated())
        return;
    const QualitySettings* quality = GetQualitySettings();
    const int32_t timeSliceMs = quality ? quality->GetCurrent().asyncUploadTimeSlice : GetFallbackQualityLevel().asyncUploadTimeSlice;
    // Settings travel as an interned pointer, which stays valid however late the device runs the
    // slice.
    GetGfxDevice().ProcessAsyncUploadTimeSlice(timeSliceMs, InternAsyncUploadSettings(GetCurrentAsyncUploadSettings()));
}

void AsyncUploadManager::TimeSlicedUpload(GfxDevice& device, int32_t timeSliceMs, const AsyncUploadSettings& settings)
{
    m_BufferSizeMB.store(settings.bufferSizeMB, std::memory_order_release);
    m_PersistentBuffer.store(settings.persistentBuffer, std::memory_order_release);
    // The budget in clock ticks; 0 or less runs no callback.
    const double budgetTicks = timeSliceMs > 0 ? double(timeSliceMs) * 1e6 / GetTicksToNanosecondsRatio() : 0.0;
    const uint64_t start = m_Clock();
    // Tested before each command: the last callback may overrun the budget.
    while (double(m_Clock() - start) < budgetTicks)
    {
        AsyncUploadCommand* command = m_ReadyQueue.Pop();
        if (!command)
            break;
        AsyncUploadParams params = MakeParams(*command);
        // A command without an upload callback finishes right away, as does one whose callback
        // returns a value other than the two tested below.
        const int32_t result = command->callbacks.uploadCallback ? command->callbacks.uploadCallback(device, &params) : kAsyncUploadFinished;
        if (result == kAsyncUploadCallAgain)
        {
            // Goes behind the other ready commands. If it is the only one, it is called over and
            // over until it stops asking or the budget runs out.
            m_ReadyQueue.Push(command);
            SignalUploadEvent();
        }
        else if (result == kAsyncUploadCallNextUpdate)
        {
            // Kept on a private list, because in the ready queue it could be popped again within
            // this slice.
            command->queueNext.store(nullptr, std::memory_order_relaxed);
            if (m_RetryTail)
                m_RetryTail->queueNext.store(command, std::memory_order_relaxed);
            else
                m_RetryHead = command;
            m_RetryTail = command;
            SignalUploadEvent();
        }
        else
        {
            FinishCommand(*command);
        }
    }
    // The postponed commands return in the order they were set aside, behind whatever is ready by
    // now.
    for (AsyncUploadCommand* command = m_RetryHead; command;)
    {
        AsyncUploadCommand* next = command->queueNext.load(std::memory_order_relaxed);
        m_ReadyQueue.Push(command);
        command = next;
    }
    m_RetryHead = m_RetryTail = nullptr;
    // Ring space freed in this slice may start queued reads.
    PumpPendingReads();
}

// Slices run every ready upload in queue order, not just the one asked for, so other uploads may
// finish first.
void AsyncUploadManager::SyncUpload(GfxDevice& device, AsyncUploadHandle handle, const AsyncUploadSettings& settings)
{
    while (!IsUploadDone(handle))
    {
        TimeSlicedUpload(device, kSyncUploadSliceMs, settings);
        // Waits only when no command is ready. A read that ends between this test and the wait
        // leaves its signal banked, so the wait returns at once; a stale signal costs just one
        // more slice.
        if (IsUploadDone(handle) || !m_ReadyQueue.IsEmpty())
            continue;
        // Runs before each wait, so that the registered callbacks get their turn while this thread
        // would otherwise sleep.
        if (IsRealGfxDeviceThreadOwner())
            InvokeWaitCallbacks();
        m_UploadEvent.WaitForSignal();
    }
}

bool AsyncUploadManager::AddWaitCallback(AsyncUploadWaitCallback callback, void* userData)
{
    Mutex::AutoLock lock(m_WaitCallbackMutex);
    // A full table refuses the callback, and the caller learns of it from the result.
    if (m_WaitCallbacks.GetCount() >= uint32_t(kMaxWaitCallbacks))
        return false;
    m_WaitCallbacks.Register(callback, userData);
    return true;
}

void AsyncUploadManager::RemoveWaitCallback(AsyncUploadWaitCallback callback, void* userData)
{
    Mutex::AutoLock lock(m_WaitCallbackMutex);
    m_WaitCallbacks.Unregister(callback, userData);
}

void AsyncUploadManager::InvokeWaitCallbacks()
{
    // The lock is held while the callbacks run, so a removal on another thread returns only after
    // a running round has ended.
    Mutex::AutoLock lock(m_WaitCallbackMutex);
    m_WaitCallbacks.Invoke();
}

AsyncUploadSettings AsyncUploadManager::GetSettings() const
{
    return AsyncUploadSettings{m_BufferSizeMB.load(std::memory_order_acquire), m_PersistentBuffer.load(std::memory_order_acquire)};
}

uint32_t AsyncUploadManager::GetRingBufferCapacity()
{
    return m_RingBuffer ? m_RingBuffer->GetCapacity() : 0;
}

// This and the static hooks below go through GetAsyncUploadManager, so a call made while there is
// no manager creates one.
bool AsyncUploadManager::RegisterWaitCallback(AsyncUploadWaitCallback callback, void* userData)
{
    return GetAsyncUploadManager().AddWaitCallback(callback, userData);
}

void AsyncUploadManager::UnregisterWaitCallback(AsyncUploadWaitCallback callback, void* userData)
{
    GetAsyncUploadManager().RemoveWaitCallback(callback, userData);
}

void AsyncUploadManager::RunWaitCallbacks()
{
    GetAsyncUploadManager().InvokeWaitCallbacks();
}

void AsyncUploadManager::SignalUploadProgress()
{
    GetAsyncUploadManager().SignalUploadEvent();
}

bool AsyncUploadManager::TryTakeUploadProgress()
{
    return GetAsyncUploadManager().TryTakeUploadEvent();
}

AsyncUploadFileReader& GetEngineUploadFileReader()
{
    return GetGlobalUploadManager().reader;
}

AsyncUploadManager& GetAsyncUploadManager()
{
    GlobalUploadManager& global = GetGlobalUploadManager();
    if (AsyncUploadManager* manager = global.manager.load(std::memory_order_acquire))
        return *manager;
    // Threads that arrive here together are sorted out under the mutex: the first creates the
    // manager, the others find it, and all load the same pointer afterwards.
    CreateAsyncUploadManager();
    return *global.manager.load(std::memory_order_acquire);
}

void CreateAsyncUploadManager()
{
    GlobalUploadManager& global = GetGlobalUploadManager();
    Mutex::AutoLock lock(global.mutex);
    // Tested again under the lock, since another thread may have created the manager meanwhile.
    // This also makes repeated calls harmless.
    if (global.manager.load(std::memory_order_acquire))
        return;
    void* memory = AllocateMemory(sizeof(AsyncUploadManager), alignof(AsyncUploadManager), kMemManager, 0, kSourceFile, __LINE__);
    global.manager.store(new (memory) AsyncUploadManager(global.reader, nullptr), std::memory_order_release);
}

void DestroyAsyncUploadManager()
{
    GlobalUploadManager& global = GetGlobalUploadManager();
    Mutex::AutoLock lock(global.mutex);
    // The pointer is cleared before the destructor runs, so a second call finds null and returns.
    AsyncUploadManager* manager = global.manager.exchange(nullptr, std::memory_order_acq_rel);
    if (!manager)
        return;
    manager->~AsyncUploadManager();
    FreeMemory(manager, kMemManager);
}

const AsyncUploadSettings* InternAsyncUploadSettings(const AsyncUploadSettings& settings)
{
    InternedUploadSettings& interned = GetInternedUploadSettings();
    Mutex::AutoLock lock(interned.mutex);
    // A linear search under the lock; equal settings give the same address, so callers may compare
    // pointers while the table has room.
    for (int32_t i = 0; i < interned.count; ++i)
    {
        if (interned.values[i] == settings)
            return &interned.values[i];
    }
    // Quality levels give a handful of values; past the table the first one stands in.
    if (interned.count == InternedUploadSettings::kCapacity)
        return &interned.values[0];
    interned.values[interned.count] = settings;
    // Returns the entry just written and then counts it: with count 3 the result is values[3] and
    // count becomes 4.
    return &interned.values[interned.count++];
}

AsyncUploadSettings GetCurrentAsyncUploadSettings()
{
    const QualitySettings* quality = GetQualitySettings();
    // Without quality settings the fallback level supplies both values, as it does for the time
    // slice in ScheduleAsyncUploads.
    const QualityLevel level = quality ? quality->GetCurrent() : GetFallbackQualityLevel();
    return AsyncUploadSettings{level.asyncUploadBufferSize, level.asyncUploadPersistentBuffer};
}

AsyncUploadHandle GetAsyncUploadHandle(const Object* object)
{
    // The type test is what makes the cast valid. Null and other objects get the empty handle,
    // which counts as done, so nobody waits for them.
    if (object && object->Is<Texture>())
        return static_cast<const Texture*>(object)->GetAsyncUploadHandle();
    return AsyncUploadHandle();
}
