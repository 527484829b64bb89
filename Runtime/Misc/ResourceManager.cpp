#include "Runtime/Misc/ResourceManager.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Containers/hash_set.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gResourceManagerType;

bool PathLess(const ResourceContainerEntry& a, const ResourceContainerEntry& b)
{
    return std::strcmp(a.first.c_str(), b.first.c_str()) < 0;
}

bool DependencyLess(const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
{
    return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
}

// The class of an id: the object's when it is loaded, else the one its file records.
bool IsScriptClass(int32_t instanceID)
{
    const Type* script = KavexScript::GetClassType();
    if (Object* object = Object::IDToPointer(instanceID))
        return object->IsDerivedFrom(script);
    const Type* stored = GetPersistentManager().GetClassOfInstanceID(instanceID);
    return stored && stored->IsDerivedFrom(script);
}

struct DependencyFrame
{
    const ResourceManager_Dependency* record;
    uint64_t next;
};
} // namespace

template <class TransferFunction>
void ResourceManager_Dependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Object, "m_Object");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Align();
}

template <class TransferFunction>
void ResourceContainerEntry::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
}

ResourceManager::ResourceManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Container(kMemResource), m_DependentAssets(kMemResource)
{
}

ResourceManager::~ResourceManager() = default;

QUARN_IMPLEMENT_CLASS(ResourceManager, GlobalGameManager, kPersistentTypeID, .isSealed = true)

template <class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.TransferWithTypeString(m_Container, "m_Container", "map");
    transfer.TransferWithTypeString(m_DependentAssets, "m_DependentAssets", "vector");
    if constexpr (TransferFunction::IsReading())
        SortTables();
}

IMPLEMENT_OBJECT_TRANSFER(ResourceManager)

void ResourceManager::SortTables()
{
    // Stable: equal paths keep their stored order.
    std::stable_sort(m_Container.begin(), m_Container.end(), &PathLess);
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), &DependencyLess);
}

ResourceManager::PathRange ResourceManager::GetPathRange(const char* path) const
{
    ResourceContainerEntry key;
    key.first = path ? path : "";
    for (uint64_t i = 0; i < key.first.size(); ++i)
    {
        const char c = key.first[i];
        if (c >= 'A' && c <= 'Z')
            key.first[i] = static_cast<char>(c - 'A' + 'a');
    }
    const auto range = std::equal_range(m_Container.begin(), m_Container.end(), key, &PathLess);
    return PathRange{range.first, range.second};
}

const ResourceManager_Dependency* ResourceManager::FindDependency(int32_t instanceID) const
{
    ResourceManager_Dependency key;
    key.m_Object.SetInstanceID(instanceID);
    const ResourceManager_Dependency* it = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), key, &DependencyLess);
    return it != m_DependentAssets.end() && it->m_Object.GetInstanceID() == instanceID ? it : nullptr;
}

void ResourceManager::PreloadDependencies(int32_t instanceID)
{
    // Two depth-first walks, the first loading only script classes; each visits an id once.
    // The walk keeps its own stack: stored chains can be far deeper than the thread's.
    dynamic_array<DependencyFrame> stack(kMemTempAlloc);
    for (int pass = 0; pass < 2; ++pass)
    {
        core::hash_set<int32_t> visited(kMemTempAlloc);
        visited.insert(instanceID);
        stack.push_back(DependencyFrame{FindDependency(instanceID), 0});
        while (!stack.empty())
        {
            DependencyFrame& frame = stack.back();
            if (!frame.record || frame.next >= frame.record->m_Dependencies.size())
            {
                stack.resize(stack.size() - 1);
                continue;
            }
            const int32_t dependency = frame.record->m_Dependencies[frame.next++].GetInstanceID();
            if (pass == 1 || IsScriptClass(dependency))
                ResolvePPtrInstanceID(dependency);
            if (!visited.insert(dependency).second)
                continue;
            stack.push_back(DependencyFrame{FindDependency(dependency), 0});
        }
    }
}

ResourceManager* GetResourceManagerPtr()
{
    return static_cast<ResourceManager*>(GetManagerPtrFromIndex(kManagerResourceManager));
}

ResourceManager& GetResourceManager()
{
    return *GetResourceManagerPtr();
}
