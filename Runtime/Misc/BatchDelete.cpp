/*
 * Splits the deletion of objects between the calling thread and one deletion thread. The caller
 * collects pointers in a batch, unregisters the objects under the object creation lock and writes
 * the batch to a stream, from which the deletion thread reads it and frees the objects. gWorker
 * chooses the route: while it is null, the calling thread frees the batch itself. Unregistering
 * has to come before the handover, because afterwards the pointers may already be dangling.
 */
#include "Runtime/Misc/BatchDelete.h"
#include <algorithm>
#include <atomic>
#include <new>
#include "Platform/Device/DeviceInfo.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
const char* const kSourceFile = "Runtime/Misc/BatchDelete";
constexpr const char* kThreadName = "BatchDeleteObjects";
constexpr uint32_t kPointerAlignment = alignof(Object*);

// A batch in the stream: this header, then count object pointers (null
// allowed). A count of 0 ends the deletion thread.
struct BatchHeader
{
    int32_t count;
    // Brings the header to 8 bytes, so the pointers behind it need no gap on 64-bit targets.
    int32_t padding;
};

struct alignas(64) DeletionWorker
{
    explicit DeletionWorker(uint32_t streamSize) : stream(ThreadedStreamBuffer::kModeThreaded, streamSize, kMemGarbageCollector) {}

    Thread thread;
    ThreadedStreamBuffer stream;
    // The stream has one writer: batches from several threads take turns.
    Mutex writerMutex;
    uint32_t streamSize = 0;
};

std::atomic<DeletionWorker*> gWorker{nullptr};
std::atomic<BatchEndedHook> gBatchEndedHook{nullptr};

void* DeletionThreadMain(void* userData)
{
    ThreadedStreamBuffer& stream = static_cast<DeletionWorker*>(userData)->stream;
    Object* objects[BatchDeleteObjects::kMaxBatchCount];
    for (;;)
    {
        BatchHeader header{};
        if (!stream.ReadValueType(header))
            break;
        // A negative count becomes 0 and ends the thread just as the closing empty batch does. A
        // count above 256 ends it too, since reading it would overrun the array.
        const uint32_t count = header.count > 0 ? static_cast<uint32_t>(header.count) : 0;
        if (count == 0 || count > BatchDeleteObjects::kMaxBatchCount)
        {
            stream.ReadReleaseData();
            break;
        }
        stream.ReadRaw(objects, count * sizeof(Object*), kPointerAlignment);
        for (uint32_t i = 0; i < count; ++i)
            DeleteObjectMemory(objects[i]);
        // Published once the objects are gone: a writer waiting for room goes on.
        stream.ReadReleaseData();
    }
    return nullptr;
}

void WriteBatch(DeletionWorker& worker, const Object* const* objects, uint32_t count)
{
    Mutex::AutoLock lock(worker.writerMutex);
    const BatchHeader header{static_cast<int32_t>(count), 0};
    worker.stream.WriteValueType(header);
    if (count > 0)
        worker.stream.WriteRaw(objects, count * sizeof(Object*), kPointerAlignment);
    worker.stream.WriteSubmitData();
}

void UnregisterBatch(BatchDeleteObjects::Batch& batch)
{
    // The id overload of DeleteObjects already holds this lock when it calls here, so the lock has
    // to allow nested holds by one thread.
    LockObjectCreation();
    for (uint32_t i = 0; i < batch.count; ++i)
    {
        if (batch.objects[i])
            batch.objects[i]->UnregisterInstanceID();
    }
    UnlockObjectCreation();
}

void HandOver(BatchDeleteObjects::Batch& batch)
{
    // An empty batch must not reach the stream, where a count of 0 would end the deletion thread.
    if (batch.count == 0)
        return;
    if (const BatchEndedHook hook = gBatchEndedHook.load(std::memory_order_acquire))
        hook(batch.count);
    DeletionWorker* worker = gWorker.load(std::memory_order_acquire);
    if (!worker)
    {
        for (uint32_t i = 0; i < batch.count; ++i)
            DeleteObjectMemory(batch.objects[i]);
        return;
    }
    WriteBatch(*worker, batch.objects, batch.count);
}

void DestroyWorker(DeletionWorker* worker)
{
    worker->~DeletionWorker();
    FreeMemory(worker, kMemGarbageCollector);
}
} // namespace

bool BatchDeleteObjects::Batch::Add(Object* object)
{
    if (count >= capacity)
        return false;
    objects[count++] = object;
    return true;
}

BatchDeleteObjects::Batch BatchDeleteObjects::BeginBatch(uint32_t maxCount)
{
    Batch batch;
    batch.count = 0;
    batch.capacity = std::min(maxCount, kMaxBatchCount);
    return batch;
}

void BatchDeleteObjects::EndBatch(Batch& batch)
{
    UnregisterBatch(batch);
    HandOver(batch);
}

void BatchDeleteObjects::DeleteObjects(const int32_t* instanceIDs, uint64_t count)
{
    uint64_t done = 0;
    while (done < count)
    {
        // For 600 ids the batches take 256, 256 and 88 slots. The minimum is taken in 64 bits
        // before the cast, so a very large count is not truncated.
        Batch batch = BeginBatch(static_cast<uint32_t>(std::min<uint64_t>(count - done, kMaxBatchCount)));
        // Looked up and unregistered in one hold: no other thread can destroy
        // an object between the two.
        LockObjectCreation();
        for (uint32_t i = 0; i < batch.capacity; ++i)
            batch.Add(Object::IDToPointer(instanceIDs[done++]));
        UnregisterBatch(batch);
        UnlockObjectCreation();
        // Done after the unlock, because writing may wait for room in the stream and would keep
        // other threads from the registry meanwhile.
        HandOver(batch);
    }
}

void BatchDeleteObjects::DeleteObjects(Object* const* objects, uint64_t count)
{
    uint64_t done = 0;
    while (done < count)
    {
        Batch batch = BeginBatch(static_cast<uint32_t>(std::min<uint64_t>(count - done, kMaxBatchCount)));
        for (uint32_t i = 0; i < batch.capacity; ++i)
            batch.Add(objects[done++]);
        // Unlike the id overload, this one takes the lock only to unregister, so the caller must
        // keep the objects alive until then.
        EndBatch(batch);
    }
}

uint32_t BatchDeleteObjects::GetStreamSizeForMemory(uint32_t physicalMemoryMB)
{
    // A device with 2048 MB gets the 1 MiB stream, one with 2047 MB the 256 KiB stream.
    return physicalMemoryMB >= kLargeStreamMemoryMB ? kLargeStreamSize : kSmallStreamSize;
}

void CreateBatchDeleteObjects()
{
    if (gWorker.load(std::memory_order_acquire))
        return;
    const uint32_t streamSize = BatchDeleteObjects::GetStreamSizeForMemory(GetPhysicalMemoryMB());
    // The worker type asks for 64-byte alignment, which placement new does not provide, so the
    // allocation has to.
    void* memory = AllocateMemory(sizeof(DeletionWorker), alignof(DeletionWorker), kMemGarbageCollector, 0, kSourceFile, __LINE__);
    if (!memory)
        return;
    DeletionWorker* worker = new (memory) DeletionWorker(streamSize);
    worker->streamSize = streamSize;
    worker->thread.SetName(kThreadName);
    worker->thread.SetPriority(BatchDeleteObjects::kThreadPriority);
    if (!worker->thread.Run(&DeletionThreadMain, worker, Thread::kWorkerStackSize))
    {
        // With no worker published, batches go on being deleted by the calling threads.
        DestroyWorker(worker);
        return;
    }
    // Stored last, with release order, so a thread that loads the pointer also sees the finished
    // worker.
    gWorker.store(worker, std::memory_order_release);
}

void ShutdownBatchDeleteObjects()
{
    // Deleting goes back to the calling thread first; then the thread takes
    // what it was handed and the empty batch that ends it.
    DeletionWorker* worker = gWorker.exchange(nullptr, std::memory_order_acq_rel);
    if (!worker)
        return;
    // The empty batch queues behind those already written, so their objects are deleted before the
    // thread ends.
    WriteBatch(*worker, nullptr, 0);
    // Joined before the worker is destroyed, since the thread reads from the stream inside it.
    worker->thread.WaitForExit(false);
    DestroyWorker(worker);
}

bool IsBatchDeleteThreadRunning()
{
    return gWorker.load(std::memory_order_acquire) != nullptr;
}

const char* GetBatchDeleteThreadName()
{
    const DeletionWorker* worker = gWorker.load(std::memory_order_acquire);
    return worker ? worker->thread.GetName() : kThreadName;
}

uint32_t GetBatchDeleteStreamSize()
{
    const DeletionWorker* worker = gWorker.load(std::memory_order_acquire);
    return worker ? worker->streamSize : 0;
}

void SetBatchEndedHookForTests(BatchEndedHook hook)
{
    gBatchEndedHook.store(hook, std::memory_order_release);
}
