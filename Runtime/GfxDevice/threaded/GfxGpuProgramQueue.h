#pragma once
// GPU programs are made on the render thread while it owns the device: the
// client queues a request, writes a command that makes the worker drain the
// queue, and waits on the request's semaphore. Any thread may push; only the
// worker drains.
#include <atomic>
#include <cstdint>
#include "Runtime/Threads/Semaphore.h"

class GfxDevice;
class GpuProgram;
struct GpuProgramCreateArgs;

struct GpuProgramQueueRequest
{
    int32_t programType = 0;
    // A copy of the source, freed with the request.
    char* source = nullptr;
    GpuProgramCreateArgs* programOut = nullptr;
    GpuProgram* result = nullptr;
    Semaphore done;
    GpuProgramQueueRequest* next = nullptr;
};

class GfxCreateGpuProgramQueue
{
public:
    // A request with a copy of the source (null stays null).
    static GpuProgramQueueRequest* MakeRequest(int32_t programType, const char* source, GpuProgramCreateArgs* args);
    static void FreeRequest(GpuProgramQueueRequest* request);

    void Push(GpuProgramQueueRequest* request);
    // Makes every queued program on the device, oldest first, and signals each
    // request. Returns how many were made.
    int32_t Drain(GfxDevice& device);
    bool IsEmpty() const { return m_Head.load(std::memory_order_acquire) == nullptr; }

private:
    std::atomic<GpuProgramQueueRequest*> m_Head{nullptr};
};
