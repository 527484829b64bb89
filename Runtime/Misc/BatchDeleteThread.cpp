/*
 * Runs one worker thread that sleeps on a semaphore until it is told to quit. Starting allocates
 * the worker and runs its thread; stopping signals it, joins it and frees it, in that order. The
 * plain pointer gWorker doubles as the running flag and has no lock, so callers must not start and
 * stop concurrently.
 */
#include "Runtime/Misc/BatchDeleteThread.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

namespace
{
const char* const kSourceFile = "Runtime/Misc/BatchDeleteThread";
constexpr const char* kThreadName = "BatchDeleteObjects";

struct BatchDeleteWorker
{
    Thread thread;
    Semaphore wakeUp;
};

BatchDeleteWorker* gWorker = nullptr;

void* BatchDeleteThreadMain(void* userData)
{
    BatchDeleteWorker& worker = *static_cast<BatchDeleteWorker*>(userData);
    while (!worker.thread.IsQuitSignaled())
        worker.wakeUp.WaitForSignal();
    return nullptr;
}
} // namespace

void StartBatchDeleteThread()
{
    if (gWorker)
        return;
    void* memory = AllocateMemory(sizeof(BatchDeleteWorker), alignof(BatchDeleteWorker), kMemThread, 0, kSourceFile, __LINE__);
    gWorker = new (memory) BatchDeleteWorker();
    gWorker->thread.SetName(kThreadName);
    if (!gWorker->thread.Run(&BatchDeleteThreadMain, gWorker))
    {
        gWorker->~BatchDeleteWorker();
        FreeMemory(gWorker, kMemThread);
        gWorker = nullptr;
    }
}

void StopBatchDeleteThread()
{
    if (!gWorker)
        return;
    gWorker->thread.SignalQuit();
    // The quit signal goes first: a worker woken before it would find no reason to leave and wait
    // again.
    gWorker->wakeUp.Signal();
    gWorker->thread.WaitForExit(false);
    gWorker->~BatchDeleteWorker();
    FreeMemory(gWorker, kMemThread);
    gWorker = nullptr;
}

bool IsBatchDeleteThreadRunning()
{
    return gWorker != nullptr;
}

const char* GetBatchDeleteThreadName()
{
    return gWorker ? gWorker->thread.GetName() : kThreadName;
}
