/*
 * Keeps free nodes on a lock-free stack whose whole state is one 64-bit head word, swapped by
 * compare-exchange. Push and Pop read the head, build its successor with MakeHead and retry until
 * no other thread has changed it in between. AllocateNode and FreeNode handle raw node memory and
 * never touch the stack.
 */
#include "Runtime/Utilities/ConcurrentFreeList.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/YieldProcessor.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/Utilities/ConcurrentFreeList";
constexpr int kPointerBits = 48;
constexpr uint64_t kPointerMask = (uint64_t(1) << kPointerBits) - 1;
constexpr uint64_t kCounterStep = uint64_t(1) << kPointerBits;

ConcurrentFreeListBase::Link* PointerOf(uint64_t head)
{
    return reinterpret_cast<ConcurrentFreeListBase::Link*>(static_cast<uintptr_t>(head & kPointerMask));
}

uint64_t MakeHead(ConcurrentFreeListBase::Link* link, uint64_t previous)
{
    // The counter sits above the pointer bits, so its overflow falls off the top: 0xFFFF plus one
    // becomes 0 and the address stays intact.
    return reinterpret_cast<uintptr_t>(link) | ((previous & ~kPointerMask) + kCounterStep);
}
}

void ConcurrentFreeListBase::Push(Link* link)
{
    // Relaxed is enough here because the old head is only stored, never dereferenced; the release
    // on the swap publishes the node's contents.
    uint64_t head = m_Head.load(std::memory_order_relaxed);
    for (;;)
    {
        link->next.store(PointerOf(head), std::memory_order_relaxed);
        if (m_Head.compare_exchange_weak(head, MakeHead(link, head), std::memory_order_release, std::memory_order_relaxed))
            return;
        YieldProcessor();
    }
}

ConcurrentFreeListBase::Link* ConcurrentFreeListBase::Pop()
{
    uint64_t head = m_Head.load(std::memory_order_acquire);
    for (;;)
    {
        Link* link = PointerOf(head);
        if (!link)
            return nullptr;
        // Nodes are only freed with the list, so the link stays readable even
        // when another thread has taken it meanwhile; the counter catches that.
        Link* next = link->next.load(std::memory_order_relaxed);
        // A failed swap reloads head, and the next round dereferences it, so the failure order
        // must be acquire too.
        if (m_Head.compare_exchange_weak(head, MakeHead(next, head), std::memory_order_acquire, std::memory_order_acquire))
            return link;
        YieldProcessor();
    }
}

ConcurrentFreeListBase::Link* ConcurrentFreeListBase::AllocateNode(size_t nodeSize)
{
    void* memory = AllocateMemory(nodeSize, kNodeAlignment, m_Label, 0, kSourceFile, __LINE__);
    if (!memory)
        return nullptr;
    // PointerOf masks off the high bits, so an address using them would come back as a different
    // pointer.
    if ((reinterpret_cast<uintptr_t>(memory) & ~kPointerMask) != 0)
    {
        // Outside the address range the head word can hold: never shared.
        SubmitLogEntry(MakeLogEntry("ConcurrentFreeList: node address does not fit the stack head", kLogModeError, kSourceFile, __LINE__));
        FreeMemory(memory, m_Label);
        return nullptr;
    }
    return ::new (memory) Link();
}

void ConcurrentFreeListBase::FreeNode(Link* link)
{
    // Destroys only the link; the payload's destructor must have run before this.
    link->~Link();
    FreeMemory(link, m_Label);
}
