/*
 * Recycles fences between free lists and two in-flight stacks. CreateFence takes a fence from a
 * free list and puts it in flight with one reference; Update polls the current stack, drops that
 * reference for passed fences and moves the others to the second stack, then swaps the two. The
 * last Release sends the fence back through ReturnFence, or frees it when the pool is gone. The
 * caller has to stamp the fence after CreateFence.
 */
#include "Runtime/GfxDevice/GPUFence.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Threads/AtomicStack.h"

namespace
{
const char kSourceFile[] = "Runtime/Graphics/GPUFence.cpp";

std::atomic<GPUFencePool*> gGPUFencePool{nullptr};

GPUFence* FenceOfNode(AtomicNode* node)
{
    // AllocateFence stores the fence's own address in word 0, which leads from a list node back to
    // its fence.
    return static_cast<GPUFence*>(node->GetData(0));
}

void FreeFence(GPUFence* fence)
{
    fence->~GPUFence();
    FreeMemory(fence, kMemGfxDevice);
}

void FreeChain(AtomicNode* chain)
{
    while (chain)
    {
        AtomicNode* next = chain->Next();
        FreeFence(FenceOfNode(chain));
        chain = next;
    }
}

int32_t ClampedList(int32_t poolIndex)
{
    return std::clamp(poolIndex, 0, kGPUFencePoolListCount - 1);
}
} // namespace

// The fence has one set of links, so it may sit in one list at a time. The in-flight reference
// guarantees this: the count cannot reach zero while the fence is still in an in-flight stack.
void GPUFence::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // A holder may outlive the device, in which case there is no native side left to release.
    if (IsGfxDeviceCreated())
        GetGfxDevice().ReleaseGPUFence(uint32_t(nativeHandle));
    nativeHandle = 0;
    // A fence held past the pool's destruction goes with its last holder.
    if (GPUFencePool* pool = GetGPUFencePool())
        pool->ReturnFence(*this);
    else
        FreeFence(this);
}

GPUFencePool::GPUFencePool()
{
    for (AtomicStack*& list : m_FreeLists)
        list = CreateAtomicStack();
    for (AtomicStack*& list : m_InFlight)
        list = CreateAtomicStack();
    for (int32_t list = 0; list < kGPUFencePoolListCount; ++list)
    {
        for (int32_t i = 0; i < kGPUFencesPerPoolList; ++i)
        {
            GPUFence* fence = AllocateFence();
            if (!fence)
                break;
            m_FreeLists[list]->Push(&fence->links);
            m_FreeCounts[list].fetch_add(1, std::memory_order_relaxed);
        }
    }
}

GPUFencePool::~GPUFencePool()
{
    for (AtomicStack* list : m_FreeLists)
    {
        FreeChain(list->PopAll());
        DestroyAtomicStack(list);
    }
    for (AtomicStack* list : m_InFlight)
    {
        // A fence in flight that someone still holds goes with its last holder.
        AtomicNode* node = list->PopAll();
        while (node)
        {
            // The next node is read first, since FreeFence destroys the links along with the
            // fence.
            AtomicNode* next = node->Next();
            GPUFence* fence = FenceOfNode(node);
            if (fence->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
                FreeFence(fence);
            node = next;
        }
        DestroyAtomicStack(list);
    }
}

GPUFence* GPUFencePool::AllocateFence()
{
    void* memory = AllocateMemory(sizeof(GPUFence), alignof(GPUFence), kMemGfxDevice, 0, kSourceFile, __LINE__);
    if (!memory)
        return nullptr;
    GPUFence* fence = new (memory) GPUFence();
    fence->links.Link(nullptr);
    fence->links.ClearData();
    fence->links.SetData(0, fence);
    m_AllocatedCount.fetch_add(1, std::memory_order_relaxed);
    return fence;
}

GPUFence* GPUFencePool::CreateFence(int32_t poolIndex)
{
    const int32_t list = ClampedList(poolIndex);
    GPUFence* fence = nullptr;
    if (AtomicNode* node = m_FreeLists[list]->Pop())
    {
        fence = FenceOfNode(node);
        m_FreeCounts[list].fetch_sub(1, std::memory_order_relaxed);
    }
    else
        fence = AllocateFence();
    if (!fence)
        return nullptr;
    // A fence is bound to the list that first hands it out and keeps that index through later
    // reuse.
    if (fence->poolIndex == kGPUFenceUnassigned)
        fence->poolIndex = list;
    fence->Retain();
    m_InFlightCount.fetch_add(1, std::memory_order_relaxed);
    // If Update swaps the stacks between the load and the push, the fence lands in the other stack
    // and is merely polled an update later.
    m_InFlight[m_Current.load(std::memory_order_acquire)]->Push(&fence->links);
    return fence;
}

void GPUFencePool::Update(GfxDevice& device)
{
    // The present of a render thread and the main thread's present timing
    // may both poll: one update at a time, the other skips.
    if (m_Updating.exchange(true, std::memory_order_acquire))
        return;
    const int32_t current = m_Current.load(std::memory_order_acquire);
    // With current 0, stack 0 is emptied, unpassed fences go to stack 1, and current becomes 1 for
    // the next update.
    AtomicStack* waiting = m_InFlight[1 - current];
    AtomicNode* node = m_InFlight[current]->PopAll();
    while (node)
    {
        // Read before Release or Push, as either may relink the node.
        AtomicNode* next = node->Next();
        GPUFence* fence = FenceOfNode(node);
        if (device.HasGPUFencePassed(uint32_t(fence->nativeHandle)))
        {
            // The version moves before the reference is dropped, because after Release the fence
            // may already be reused or freed.
            fence->completionVersion.fetch_add(1, std::memory_order_acq_rel);
            m_InFlightCount.fetch_sub(1, std::memory_order_relaxed);
            fence->Release();
        }
        else
            waiting->Push(node);
        node = next;
    }
    m_Current.store(1 - current, std::memory_order_release);
    m_Updating.store(false, std::memory_order_release);
}

void GPUFencePool::ReturnFence(GPUFence& fence)
{
    const int32_t list = ClampedList(fence.poolIndex);
    // Counted before the push, while CreateFence subtracts after its pop, so the count never dips
    // below zero.
    m_FreeCounts[list].fetch_add(1, std::memory_order_relaxed);
    m_FreeLists[list]->Push(&fence.links);
}

int32_t GPUFencePool::GetFreeCount(int32_t poolIndex) const
{
    return m_FreeCounts[ClampedList(poolIndex)].load(std::memory_order_acquire);
}

void CreateGPUFencePool()
{
    DestroyGPUFencePool();
    void* memory = AllocateMemory(sizeof(GPUFencePool), alignof(GPUFencePool), kMemGfxDevice, 0, kSourceFile, __LINE__);
    if (memory)
        gGPUFencePool.store(new (memory) GPUFencePool(), std::memory_order_release);
}

void DestroyGPUFencePool()
{
    // The global is cleared before destruction, so a later last Release finds no pool and frees
    // its fence itself.
    GPUFencePool* pool = gGPUFencePool.exchange(nullptr, std::memory_order_acq_rel);
    if (!pool)
        return;
    pool->~GPUFencePool();
    FreeMemory(pool, kMemGfxDevice);
}

GPUFencePool* GetGPUFencePool()
{
    return gGPUFencePool.load(std::memory_order_acquire);
}
