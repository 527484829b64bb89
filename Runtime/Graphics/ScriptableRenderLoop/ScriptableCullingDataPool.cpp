/*
 * Recycles culling data objects through an atomic queue, so that the index lists keep their
 * storage from one camera to the next. Acquiring dequeues an object or constructs one; releasing
 * empties the lists and enqueues it again. Queue nodes are made for each release and freed at each
 * acquire, so only the objects themselves are reused. Objects, nodes and queue share one memory
 * label, which has to match between allocation and freeing.
 */
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableCullingDataPool.h"
#include <atomic>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/ScriptableRenderLoop/ScriptableCullingDataPool.cpp";
constexpr MemLabelId kPoolLabel = kMemCulling;

// Undoes the placement new in Take: the destructor is called by hand, then the memory goes back
// under the label it came from.
void DestroyCullingData(ScriptableCullingData* data)
{
    data->Clear();
    data->~ScriptableCullingData();
    FreeMemory(data, kPoolLabel);
}

// The queue hands back other nodes than it was given (its first dummy among
// them): every node is made and freed under the queue's label.
AtomicNode* NewNode()
{
    void* memory = AllocateMemory(sizeof(AtomicNode), alignof(AtomicNode), kPoolLabel, 0, kSourceFile, __LINE__);
    return memory ? static_cast<AtomicNode*>(memory) : nullptr;
}

void FreeNode(AtomicNode* node)
{
    FreeMemory(node, kPoolLabel);
}

// The queue's nodes carry the objects in their first payload word.
class CullingDataPool
{
public:
    CullingDataPool() : m_Queue(CreateAtomicQueue(kPoolLabel)) {}
    ~CullingDataPool()
    {
        // Objects still waiting belong to the pool, so each is destroyed with its node before the
        // queue goes.
        while (AtomicNode* node = m_Queue->Dequeue())
        {
            DestroyCullingData(static_cast<ScriptableCullingData*>(node->GetData(0)));
            FreeNode(node);
        }
        DestroyAtomicQueue(m_Queue, kPoolLabel);
    }
    CullingDataPool(const CullingDataPool&) = delete;
    CullingDataPool& operator=(const CullingDataPool&) = delete;

    ScriptableCullingData* Take()
    {
        // Once dequeued, the node belongs to this thread alone; its payload is read before the
        // node is freed.
        if (AtomicNode* node = m_Queue->Dequeue())
        {
            auto* data = static_cast<ScriptableCullingData*>(node->GetData(0));
            FreeNode(node);
            m_Count.fetch_sub(1, std::memory_order_relaxed);
            return data;
        }
        void* memory = AllocateMemory(sizeof(ScriptableCullingData), alignof(ScriptableCullingData), kPoolLabel, 0, kSourceFile, __LINE__);
        return memory ? new (memory) ScriptableCullingData() : nullptr;
    }
    void Give(ScriptableCullingData* data)
    {
        AtomicNode* node = NewNode();
        // Without a node the object cannot be queued, and the caller has already given it up, so
        // it is destroyed here.
        if (!node)
        {
            DestroyCullingData(data);
            return;
        }
        // Emptied before the enqueue, since another thread may take the object as soon as it is in
        // the queue.
        data->visibleRenderers.clear();
        data->visibleLights.clear();
        data->visibleReflectionProbes.clear();
        node->ClearData();
        node->SetData(0, data);
        // Counted before the enqueue, while Take subtracts after its dequeue, so the unsigned
        // count cannot drop below zero; it may briefly run ahead of the queue.
        m_Count.fetch_add(1, std::memory_order_relaxed);
        m_Queue->Enqueue(node);
    }
    uint32_t GetCount() const { return m_Count.load(std::memory_order_relaxed); }

private:
    AtomicQueue* m_Queue;
    std::atomic<uint32_t> m_Count{0};
};

RuntimeStatic<CullingDataPool> gCullingDataPool(kPoolLabel, "Rendering", "ScriptableCullingDataPool", RuntimeStaticCreation::kOnFirstUse);
} // namespace

void ScriptableCullingData::Clear()
{
    visibleRenderers.clear_dealloc();
    visibleLights.clear_dealloc();
    visibleReflectionProbes.clear_dealloc();
}

ScriptableCullingData* AcquireScriptableCullingData()
{
    CullingDataPool* pool = gCullingDataPool.Get();
    return pool ? pool->Take() : nullptr;
}

void ReleaseScriptableCullingData(ScriptableCullingData* data)
{
    if (!data)
        return;
    if (CullingDataPool* pool = gCullingDataPool.Get())
        pool->Give(data);
    else
        DestroyCullingData(data);
}

uint32_t GetPooledScriptableCullingDataCount()
{
    // Tests for the pool first, so that asking for the count does not create it.
    return gCullingDataPool.IsCreated() ? gCullingDataPool->GetCount() : 0;
}
