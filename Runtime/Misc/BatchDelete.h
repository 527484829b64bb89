#pragma once
// Destruction of objects in batches of at most 256. The objects leave the
// object registry on the calling thread, under the registry lock, so that no
// lookup can find a dying object; their destructors run and their memory is
// freed on the "BatchDeleteObjects" thread, which touches nothing but the
// objects handed to it. While that thread does not run (before engine start,
// after clean-up) the calling thread deletes the batch itself.
//
// Any thread may delete; batches from several threads reach the deletion
// thread one after the other.
#include <cstdint>

class Object;

class BatchDeleteObjects
{
public:
    static constexpr uint32_t kMaxBatchCount = 256;
    static constexpr int32_t kThreadPriority = 1;
    static constexpr uint32_t kSmallStreamSize = 262144;
    static constexpr uint32_t kLargeStreamSize = 1048576;
    static constexpr uint32_t kLargeStreamMemoryMB = 2048;

    struct Batch
    {
        Object* objects[kMaxBatchCount];
        uint32_t count;
        uint32_t capacity;

        // Null is kept as a slot that deletes nothing; false when the batch is full.
        bool Add(Object* object);
    };

    // A batch of min(maxCount, 256) slots.
    static Batch BeginBatch(uint32_t maxCount);
    // Unregisters the batch's objects and hands them to the deletion thread.
    static void EndBatch(Batch& batch);
    // Resolves the ids (gone ones are skipped) and deletes their objects
    // batch by batch; an object is looked up and unregistered under one hold
    // of the registry lock.
    static void DeleteObjects(const int32_t* instanceIDs, uint64_t count);
    // The same for objects already in hand.
    static void DeleteObjects(Object* const* objects, uint64_t count);

    // The deletion stream's size for a device with this much memory.
    static uint32_t GetStreamSizeForMemory(uint32_t physicalMemoryMB);
};

// Engine start creates the deletion thread, engine clean-up shuts it down:
// it deletes what it was handed, then the thread ends and is joined.
void CreateBatchDeleteObjects();
void ShutdownBatchDeleteObjects();
bool IsBatchDeleteThreadRunning();
// The engine's name of the deletion thread (the system keeps 15 characters).
const char* GetBatchDeleteThreadName();
// The deletion stream's size in bytes; 0 while the thread does not run.
uint32_t GetBatchDeleteStreamSize();

// Sees the slot count of every batch handed over (tests).
using BatchEndedHook = void (*)(uint32_t count);
void SetBatchEndedHookForTests(BatchEndedHook hook);
