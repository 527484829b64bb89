#pragma once
// The project's "Resources" assets by path (lower case, equal paths in their
// stored order) and, per asset, the objects it needs loaded first. A global
// manager (slot 12) read from "globalgamemanagers"; its contents do not
// change afterwards. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ResourceManager_Dependency
{
    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    PPtr<Object> m_Object;
    dynamic_array<PPtr<Object>> m_Dependencies{kMemResource};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One entry of the path container.
struct ResourceContainerEntry
{
    static const char* GetTypeString() { return "pair"; }
    core::string first{kMemResource};
    PPtr<Object> second;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template <>
struct IsTriviallyRelocatable<ResourceManager_Dependency> : std::true_type
{
};

template <>
struct IsTriviallyRelocatable<ResourceContainerEntry> : std::true_type
{
};

class ResourceManager : public GlobalGameManager
{
public:
    static constexpr int32_t kPersistentTypeID = 147;

    struct PathRange
    {
        const ResourceContainerEntry* first;
        const ResourceContainerEntry* last;
    };

    ResourceManager(MemLabelId label, ObjectCreationMode mode);
    ~ResourceManager() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    DECLARE_OBJECT_TRANSFER();

    // The entries stored under the path, its A-Z letters lowered.
    PathRange GetPathRange(const char* path) const;
    // Loads what the object needs: every script class it reaches first, then
    // every object it reaches, depth first in stored order, each once.
    void PreloadDependencies(int32_t instanceID);
    const ResourceManager_Dependency* FindDependency(int32_t instanceID) const;

    const dynamic_array<ResourceContainerEntry>& GetContainer() const { return m_Container; }
    const dynamic_array<ResourceManager_Dependency>& GetDependentAssets() const { return m_DependentAssets; }
    // For the content builder and tests; SortTables restores the lookup order.
    dynamic_array<ResourceContainerEntry>& GetContainerForEditing() { return m_Container; }
    dynamic_array<ResourceManager_Dependency>& GetDependentAssetsForEditing() { return m_DependentAssets; }
    void SortTables();

private:
    dynamic_array<ResourceContainerEntry> m_Container;
    dynamic_array<ResourceManager_Dependency> m_DependentAssets;
};

// The manager in its table slot; null before the global managers are loaded.
ResourceManager* GetResourceManagerPtr();
ResourceManager& GetResourceManager();
