#include "Runtime/Allocator/ManagedTempMemScope.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

// One pooled allocator: the link of the pool, a pointer to the block itself
// (in the link's payload) and the stack allocator.
struct alignas(64) ManagedTempMemBlock
{
    AtomicNode m_Node;
    StackAllocator m_Allocator;

    ManagedTempMemBlock() : m_Node{}, m_Allocator(ManagedTempMemScope::kBlockSize, kMemTempJobAlloc, "ManagedTempMem")
    {
        m_Node.SetData(0, this);
    }
};

namespace
{
constexpr const char* kSourceFile = "Runtime/Scripting/ManagedTempMemScope";

constinit thread_local ManagedTempMemScope* tCurrentScope = nullptr;

ManagedTempMemBlock* BlockOf(AtomicNode* node)
{
    return static_cast<ManagedTempMemBlock*>(node->m_Data[0]);
}

void DestroyBlock(ManagedTempMemBlock* block)
{
    block->~ManagedTempMemBlock();
    FreeMemory(block, kMemPoolAlloc);
}

void DestroyChain(AtomicNode* node)
{
    while (node)
    {
        AtomicNode* const next = node->Next();
        DestroyBlock(BlockOf(node));
        node = next;
    }
}

// The free blocks of every thread.
class ManagedTempMemPool
{
public:
    ManagedTempMemPool() = default;
    ~ManagedTempMemPool() { DestroyChain(m_Free.PopAll()); }
    ManagedTempMemPool(const ManagedTempMemPool&) = delete;
    ManagedTempMemPool& operator=(const ManagedTempMemPool&) = delete;

    ManagedTempMemBlock* Take()
    {
        if (AtomicNode* node = m_Free.Pop())
            return BlockOf(node);
        void* const memory =
            AllocateMemory(sizeof(ManagedTempMemBlock), alignof(ManagedTempMemBlock), kMemPoolAlloc, 0, kSourceFile, __LINE__);
        if (!memory)
        {
            SubmitLogEntry(MakeLogEntry("Could not allocate a managed temporary memory block", kLogModeError, kSourceFile, __LINE__));
            return nullptr;
        }
        return new (memory) ManagedTempMemBlock();
    }

    void Give(ManagedTempMemBlock* block) { m_Free.Push(&block->m_Node); }
    void FreeIdle() { DestroyChain(m_Free.PopAll()); }

private:
    AtomicStack m_Free;
};

RuntimeStatic<ManagedTempMemPool> gPool(kMemUtility, "Scripting", "ManagedTempMemPool", RuntimeStaticCreation::kOnFirstUse);
} // namespace

ManagedTempMemScope::ManagedTempMemScope(bool enabled) : m_FreeAtClose(kMemDynamicArray)
{
    if (enabled)
        Open();
}

void ManagedTempMemScope::Open()
{
    if (m_Block)
        return;
    ManagedTempMemPool* const pool = gPool.Get();
    m_Block = pool ? pool->Take() : nullptr;
    if (!m_Block)
        return;
    m_Allocator = &m_Block->m_Allocator;
    m_Previous = tCurrentScope;
    tCurrentScope = this;
}

void ManagedTempMemScope::Close()
{
    if (!m_Block)
        return;
    for (void* pointer : m_FreeAtClose)
    {
        // Fallback blocks go to the memory manager, which finds their owner
        // even when the fallback label passed them on to its overflow.
        if (m_Allocator->IsInBlock(pointer))
            m_Allocator->Deallocate(pointer);
        else
            FreeMemory(pointer, m_Allocator->GetFallbackLabel());
    }
    m_Allocator->ReleaseAll();
    // Closed out of order: unlink from the middle of the thread's chain.
    if (tCurrentScope == this)
        tCurrentScope = m_Previous;
    else
    {
        for (ManagedTempMemScope* scope = tCurrentScope; scope; scope = scope->m_Previous)
        {
            if (scope->m_Previous == this)
            {
                scope->m_Previous = m_Previous;
                break;
            }
        }
    }
    gPool->Give(m_Block);
    m_Block = nullptr;
    m_Allocator = nullptr;
    m_Previous = nullptr;
    m_FreeAtClose.clear_dealloc();
}

void* ManagedTempMemScope::Allocate(size_t size, size_t alignment)
{
    if (!m_Allocator)
        return nullptr;
    void* const pointer = m_Allocator->Allocate(size, alignment);
    // What did not fit came from the fallback label, which ReleaseAll does not see.
    if (pointer && !m_Allocator->IsInBlock(pointer))
        m_FreeAtClose.push_back(pointer);
    return pointer;
}

void ManagedTempMemScope::FreeAtClose(void* pointer)
{
    if (!pointer || !m_Block)
        return;
    // Listed once: a second free of a fallback block would reach the heap twice.
    for (void* listed : m_FreeAtClose)
    {
        if (listed == pointer)
            return;
    }
    m_FreeAtClose.push_back(pointer);
}

ManagedTempMemScope* ManagedTempMemScope::GetCurrent()
{
    return tCurrentScope;
}

int32_t ManagedTempMemScope::GetDepth()
{
    int32_t depth = 0;
    for (const ManagedTempMemScope* scope = tCurrentScope; scope; scope = scope->m_Previous)
        ++depth;
    return depth;
}

void ResetManagedTempMemPool()
{
    if (gPool.IsCreated())
        gPool->FreeIdle();
}
