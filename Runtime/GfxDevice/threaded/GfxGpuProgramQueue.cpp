/*
 * Hands GPU program creation to the draining thread through a lock-free stack of requests linked
 * by their next pointers. A request is made with its own copy of the source, pushed, drained and
 * signalled, and then freed by its requester. The release in Push pairs with the acquire in Drain,
 * so fields filled in before the push are visible to the thread that makes the program.
 */
#include "Runtime/GfxDevice/threaded/GfxGpuProgramQueue.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
const char* const kGpuProgramQueueSourceFile = "Runtime/GfxDevice/threaded/GfxGpuProgramQueue";
}

GpuProgramQueueRequest* GfxCreateGpuProgramQueue::MakeRequest(int32_t programType, const char* source, GpuProgramCreateArgs* args)
{
    void* memory = AllocateMemory(sizeof(GpuProgramQueueRequest), alignof(GpuProgramQueueRequest), kMemTempJobAlloc, 0,
                                  kGpuProgramQueueSourceFile, __LINE__);
    auto* request = new (memory) GpuProgramQueueRequest();
    request->programType = programType;
    // Kept by address, not copied, so args must stay alive until the request is signalled.
    request->programOut = args;
    if (source)
    {
        const size_t bytes = std::strlen(source) + 1;
        request->source = static_cast<char*>(AllocateMemory(bytes, 1, kMemTempJobAlloc, 0, kGpuProgramQueueSourceFile, __LINE__));
        std::memcpy(request->source, source, bytes);
    }
    return request;
}

void GfxCreateGpuProgramQueue::FreeRequest(GpuProgramQueueRequest* request)
{
    if (!request)
        return;
    if (request->source)
        FreeMemory(request->source, kMemTempJobAlloc);
    // The request was built with placement new, so its destructor is run by hand before the memory
    // goes back under the label it came from.
    request->~GpuProgramQueueRequest();
    FreeMemory(request, kMemTempJobAlloc);
}

void GfxCreateGpuProgramQueue::Push(GpuProgramQueueRequest* request)
{
    GpuProgramQueueRequest* head = m_Head.load(std::memory_order_relaxed);
    // A failed exchange reloads head, so each retry links the request to the current top.
    do
        request->next = head;
    while (!m_Head.compare_exchange_weak(head, request, std::memory_order_release, std::memory_order_relaxed));
}

int32_t GfxCreateGpuProgramQueue::Drain(GfxDevice& device)
{
    // Takes the whole stack in one step; requests pushed later wait for the next drain.
    GpuProgramQueueRequest* taken = m_Head.exchange(nullptr, std::memory_order_acquire);
    // The stack holds the newest first; make them in the order they were asked for.
    GpuProgramQueueRequest* oldest = nullptr;
    // If A, B and C were pushed in that order, the stack reads C, B, A, and moving each to the
    // front of oldest gives A, B, C.
    while (taken)
    {
        GpuProgramQueueRequest* next = taken->next;
        taken->next = oldest;
        oldest = taken;
        taken = next;
    }
    int32_t made = 0;
    while (oldest)
    {
        GpuProgramQueueRequest* next = oldest->next;
        oldest->result = device.CreateGpuProgram(oldest->programType, oldest->source, oldest->programOut);
        ++made;
        // The requester frees the request once signalled: nothing of it is touched after.
        oldest->done.Signal();
        oldest = next;
    }
    return made;
}
