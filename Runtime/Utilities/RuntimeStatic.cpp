/*
 * Creates one object on demand behind an atomic pointer and tears it down again. Readers load the
 * pointer with acquire and reach the lock only when it is null; the creator stores it with release
 * after construction, so a non-null pointer leads to a finished object. Creation and destruction
 * change the pointer under the same write lock.
 */
#include "Runtime/Utilities/RuntimeStatic.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/Utilities/RuntimeStatic";

void CopyBoundedName(char (&destination)[RuntimeStaticBase::kNameCapacity], const char* source)
{
    if (!source)
        source = "";
    // The bound leaves room for the terminator: a 40-character name keeps its first 31.
    const size_t length = strnlen(source, RuntimeStaticBase::kNameCapacity - 1);
    memcpy(destination, source, length);
    destination[length] = '\0';
}
}

RuntimeStaticBase::RuntimeStaticBase(MemLabelId label, size_t alignment, const char* areaName, const char* objectName,
                                     StaticInitCleanupEntry::Callback init, StaticInitCleanupEntry::Callback cleanup,
                                     StaticInitCleanupList& list)
    : m_Label(label), m_Alignment(alignment), m_Entry(init, cleanup, 0, this, list)
{
    SetNames(areaName, objectName);
}

void RuntimeStaticBase::SetNames(const char* areaName, const char* objectName)
{
    CopyBoundedName(m_AreaName, areaName);
    CopyBoundedName(m_ObjectName, objectName);
}

void* RuntimeStaticBase::InitializeInstance(size_t size, ConstructCallback construct)
{
    m_Lock.WriteLock();
    // Looked up again under the lock, because another thread may have created the instance after
    // the caller's own load returned null.
    void* instance = m_Instance.load(std::memory_order_relaxed);
    if (!instance)
    {
        instance = AllocateMemory(size, static_cast<size_t>(m_Alignment), m_Label, kAllocateOptionNone, kSourceFile, __LINE__);
        if (instance)
        {
            construct(instance);
            m_Instance.store(instance, std::memory_order_release);
        }
        else
        {
            SubmitLogEntry(MakeLogEntry("Could not allocate a runtime static.", kLogModeError, kSourceFile, __LINE__));
        }
    }
    m_Lock.WriteUnlock();
    return instance;
}

void RuntimeStaticBase::DestroyInstance(DestroyCallback destroy)
{
    m_Lock.WriteLock();
    void* instance = m_Instance.load(std::memory_order_relaxed);
    // Detaching the pointer under the lock lets just one caller destroy the object; a later
    // request builds a new one.
    m_Instance.store(nullptr, std::memory_order_release);
    m_Lock.WriteUnlock();
    if (!instance)
        return;
    destroy(instance);
    FreeMemory(instance, m_Label);
}
