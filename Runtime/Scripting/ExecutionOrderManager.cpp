/*
 * Keeps an awake bucket and an execution order for each runtime type, in an array indexed by
 * runtime type index, and works out the order in which objects run. One global instance is shared.
 * CreatePerClassLoadOrderTable must run before RegisterAwakeBuckets, which does nothing without
 * the table, and after the types are registered, because the constructor sizes the array from
 * them.
 */
#include "Runtime/BaseClasses/ExecutionOrderManager.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Scripting/SerializableManagedRef.h"
#include "Runtime/Scripting/ScriptingRecordMemory.h"

namespace
{
const char* const kSourceFile = "Runtime/Scripting/ExecutionOrderManager";
ExecutionOrderManager* gExecutionOrderManager = nullptr;

struct AwakeBucketEntry
{
    const char* className;
    uint32_t bucket;
};

// Shaders wake before materials; physics bodies before colliders (13).
constexpr AwakeBucketEntry kAwakeBuckets[] = {
    {"GameObject", 1}, {"Shader", 4}, {"Material", 5}, {"Canvas", 8}, {"Rigidbody", 11},
    {"Rigidbody2D", 11}, {"ParticleSystem", 15}, {"Animator", 17},
};
} // namespace

ExecutionOrderManager::ExecutionOrderManager() : m_Entries(kMemBaseObject)
{
    const TypeManager* types = TypeManager::Get();
    // The size is fixed here. A type whose index lies beyond it is ignored by the setter and reads
    // back as no bucket and order 0.
    const uint32_t count = types ? types->GetRuntimeTypes().count : 0;
    m_Entries.resize_filled(count, Entry{kNoAwakeBucket, 0});
}

void ExecutionOrderManager::SetTypeOrder(const Type* type, uint32_t awakeBucket, int32_t executionOrder)
{
    if (!type || type->GetRuntimeTypeIndex() >= m_Entries.size())
        return;
    // Replaces the whole entry, so setting only a bucket also overwrites the order.
    m_Entries[type->GetRuntimeTypeIndex()] = Entry{awakeBucket, executionOrder};
}

uint32_t ExecutionOrderManager::GetAwakeBucket(const Type* type) const
{
    if (!type || type->GetRuntimeTypeIndex() >= m_Entries.size())
        return kNoAwakeBucket;
    return m_Entries[type->GetRuntimeTypeIndex()].awakeBucket;
}

int32_t ExecutionOrderManager::GetTypeOrder(const Type* type) const
{
    if (!type || type->GetRuntimeTypeIndex() >= m_Entries.size())
        return 0;
    return m_Entries[type->GetRuntimeTypeIndex()].executionOrder;
}

int32_t ExecutionOrderManager::GetExecutionOrder(int32_t instanceID, const Type* type) const
{
    Object* object = Object::IDToPointer(instanceID);
    if (!object)
        return 0;
    // Objects that host a managed instance run in their script's order.
    if (IManagedObjectHost* host = IManagedObjectHost::GetManagedObjectHost(*object))
    {
        const SerializableManagedRef* reference = host->GetManagedReference();
        const KavexScriptCache* cache = reference ? reference->GetScriptCache() : nullptr;
        // A host without a reference or cache gets 0; it does not fall back to the order of its
        // type.
        return cache ? cache->executionOrder : 0;
    }
    return GetTypeOrder(type ? type : object->GetType());
}

bool ExecutionOrderManager::CompareExecutionOrder(int32_t lhsInstanceID, int32_t rhsInstanceID) const
{
    // Strictly less, so orders -5 and 0 give true, and equal orders give false both ways, as a
    // sort predicate needs.
    return GetExecutionOrder(lhsInstanceID) < GetExecutionOrder(rhsInstanceID);
}

ExecutionOrderManager* GetExecutionOrderManager()
{
    return gExecutionOrderManager;
}

void CreatePerClassLoadOrderTable()
{
    if (gExecutionOrderManager)
        return;
    void* memory = AllocateScriptingRecord(sizeof(ExecutionOrderManager), alignof(ExecutionOrderManager), kMemBaseObject, kSourceFile, __LINE__);
    gExecutionOrderManager = new (memory) ExecutionOrderManager();
}

void DestroyPerClassLoadOrderTable()
{
    if (!gExecutionOrderManager)
        return;
    // The object was built by placement new, so it is destroyed by hand and its memory freed under
    // the same label. Clearing the pointer lets a later create start afresh.
    gExecutionOrderManager->~ExecutionOrderManager();
    FreeMemory(gExecutionOrderManager, kMemBaseObject);
    gExecutionOrderManager = nullptr;
}

void RegisterAwakeBuckets()
{
    if (!gExecutionOrderManager)
        return;
    // Writes order 0 along with the bucket, so orders for these classes must be set afterwards. A
    // null type is skipped by SetTypeOrder.
    for (const AwakeBucketEntry& entry : kAwakeBuckets)
        gExecutionOrderManager->SetTypeOrder(FindTypeByNameGlobal(entry.className), entry.bucket, 0);
}
