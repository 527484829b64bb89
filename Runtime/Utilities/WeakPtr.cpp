#include "Runtime/Utilities/WeakPtr.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char* const kSourceFile = "Runtime/Utilities/WeakPtr";
}

ThreadSharedObject::~ThreadSharedObject() = default;

void ThreadSharedObject::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_release) != 1)
        return;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const MemLabelId label = m_Label;
    this->~ThreadSharedObject();
    FreeMemory(this, label);
}

WeakPtrSharedData* WeakPtrSharedData::Create(void* target, MemLabelId label)
{
    static_assert(sizeof(WeakPtrSharedData) == 24, "vtable, label, count and target");
    void* memory = AllocateMemory(sizeof(WeakPtrSharedData), alignof(WeakPtrSharedData), label, 0, kSourceFile, __LINE__);
    if (!memory)
        return nullptr;
    return new (memory) WeakPtrSharedData(target, label);
}

WeakPtrOwner::~WeakPtrOwner()
{
    if (!m_Data)
        return;
    m_Data->ClearTarget();
    m_Data->Release();
}
