/*
 * Allocates the shared record and, when the owner dies, detaches it and drops the owner's
 * reference.
 */
#include "Runtime/Utilities/WeakPtr.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char* const kSourceFile = "Runtime/Utilities/WeakPtr";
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
    // Cleared before the release, because weak pointers may keep the record alive and must then
    // read null.
    m_Data->ClearTarget();
    m_Data->Release();
}
