#include "Runtime/Utilities/ThreadSharedObject.h"

ThreadSharedObject::~ThreadSharedObject() = default;

void ThreadSharedObject::Release()
{
    // acq_rel: the last holder also acquires what the others did before letting go.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const MemLabelId label = m_Label;
    this->~ThreadSharedObject();
    FreeMemory(this, label);
}
