/*
 * Answers which component types a type requires, which it conflicts with and whether it may be
 * added more than once. The first query builds every table from the module descriptors and the
 * fixed lists below; later queries only index by runtime type index or search a sorted set.
 * Returned sets are references into these tables, so they end with CleanupComponentRequirements,
 * after which the next query builds new ones.
 */
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
const char* const kSourceFile = "Runtime/Misc/ComponentRequirement";

// Directed conflict pairs, in the order they are added.
const ComponentRequirementPair kConflicts[] = {
    {"MeshFilter", "SpriteRenderer"}, {"MeshRenderer", "SpriteRenderer"}, {"SpriteRenderer", "MeshFilter"},
    {"SpriteRenderer", "MeshRenderer"}, {"Rigidbody", "Rigidbody2D"},     {"Rigidbody", "Collider2D"},
    {"Collider", "Rigidbody2D"},      {"Collider", "Collider2D"},         {"Rigidbody2D", "Rigidbody"},
    {"Rigidbody2D", "Collider"},      {"Collider2D", "Rigidbody"},        {"Collider2D", "Collider"},
};

const char* const kMultipleAllowed[] = {"AudioSource", "KavexBehaviour", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider"};

// One set per runtime type index, in one block.
class SetTable
{
public:
    explicit SetTable(uint32_t count) : m_Count(count)
    {
        // A count of zero still allocates room for one set, so there is a block to free, but none
        // is constructed because m_Count stays 0.
        void* memory = AllocateMemory(sizeof(ComponentTypeSet) * (count ? count : 1), alignof(ComponentTypeSet), kMemResource, 0,
                                      kSourceFile, __LINE__);
        m_Sets = static_cast<ComponentTypeSet*>(memory);
        for (uint32_t i = 0; i < count; ++i)
            new (&m_Sets[i]) ComponentTypeSet(kMemResource);
    }
    ~SetTable()
    {
        for (uint32_t i = 0; i < m_Count; ++i)
            m_Sets[i].~ComponentTypeSet();
        FreeMemory(m_Sets, kMemResource);
    }
    // The destructor frees the block, so a copy would free it twice.
    SetTable(const SetTable&) = delete;
    SetTable& operator=(const SetTable&) = delete;

    uint32_t size() const { return m_Count; }
    ComponentTypeSet& operator[](uint32_t index) { return m_Sets[index]; }
    const ComponentTypeSet& operator[](uint32_t index) const { return m_Sets[index]; }

private:
    ComponentTypeSet* m_Sets;
    uint32_t m_Count;
};

// Both tables are sized once from the type count at construction. The empty set is what Lookup
// returns for a type that has no slot.
struct RequirementTables
{
    explicit RequirementTables(uint32_t typeCount) : required(typeCount), conflicts(typeCount) {}
    SetTable required;
    SetTable conflicts;
    ComponentTypeSet multipleAllowed{kMemResource};
    ComponentTypeSet empty{kMemResource};
};

RequirementTables* gTables = nullptr;

// Keeps the set ordered by pointer address and free of duplicates, which the binary search in
// CanAddMultipleComponents relies on. Inserting address 20 into {10, 30} finds the position of 30
// and places 20 before it.
void InsertSorted(ComponentTypeSet& set, const Type* type)
{
    const Type** position = std::lower_bound(set.begin(), set.end(), type);
    if (position != set.end() && *position == type)
        return;
    set.insert(position, type);
}

// Adds B to the set of A and of every class derived from A.
void AddPair(SetTable& table, const ComponentRequirementPair& pair)
{
    const Type* component = FindTypeByNameGlobal(pair.className);
    const Type* required = FindTypeByNameGlobal(pair.requiredClassName);
    // A pair is dropped whole when either name resolves to no type.
    if (!component || !required)
        return;
    dynamic_array<const Type*> derived(kMemTempAlloc);
    FindAllDerivedTypesGlobal(component, derived, false);
    // Only the first class is expanded. {"Rigidbody", "Rigidbody2D"} adds Rigidbody2D to the sets
    // of Rigidbody and its derived classes, but does not add classes derived from Rigidbody2D.
    for (const Type* type : derived)
    {
        if (type->GetRuntimeTypeIndex() < table.size())
            InsertSorted(table[type->GetRuntimeTypeIndex()], required);
    }
}

void AddPairs(SetTable& table, const ModuleDescriptor* descriptor)
{
    // A module may have no descriptor or no pairs; it then adds nothing.
    if (!descriptor || !descriptor->pairs)
        return;
    for (uint64_t i = 0; i < descriptor->pairCount; ++i)
        AddPair(table, descriptor->pairs[i]);
}

RequirementTables& GetTables()
{
    if (gTables)
        return *gTables;
    void* memory = AllocateMemory(sizeof(RequirementTables), alignof(RequirementTables), kMemResource, 0, kSourceFile, __LINE__);
    // The pointer is set before the tables are filled, since the steps below write through it.
    // Types registered after this point get no slot of their own.
    gTables = new (memory) RequirementTables(TypeManager::Get()->GetRuntimeTypes().count);

    // The core's pairs hold whether or not the modules are registered yet.
    const ModuleDescriptor* core = GetModuleDescriptor_Core();
    AddPairs(gTables->required, core);
    for (const ModuleDescriptor* descriptor : GetModuleRegistry().GetDescriptors())
    {
        // The core was handled above, so it is not walked a second time.
        if (descriptor != core)
            AddPairs(gTables->required, descriptor);
    }
    // AddPair records one direction only, which is why the list names each conflict both ways; a
    // lookup from either side then finds it.
    for (const ComponentRequirementPair& pair : kConflicts)
        AddPair(gTables->conflicts, pair);
    for (const char* name : kMultipleAllowed)
    {
        // Unlike the pairs, these names are not expanded to derived classes, so a type is matched
        // exactly.
        if (const Type* type = FindTypeByNameGlobal(name))
            InsertSorted(gTables->multipleAllowed, type);
    }
    return *gTables;
}

// Null takes the unassigned index, and an index at or past the table size yields the empty set, so
// callers always get a valid reference. It reads gTables directly, so the tables must exist first;
// the callers ensure that by passing a table obtained from GetTables.
const ComponentTypeSet& Lookup(const SetTable& table, const Type* type)
{
    const uint32_t index = type ? type->GetRuntimeTypeIndex() : kRuntimeTypeIndexUnassigned;
    return index < table.size() ? table[index] : gTables->empty;
}
} // namespace

const ComponentTypeSet& GetRequiredComponents(const Type* type)
{
    return Lookup(GetTables().required, type);
}

const ComponentTypeSet& GetConflictingComponents(const Type* type)
{
    return Lookup(GetTables().conflicts, type);
}

bool CanAddMultipleComponents(const Type* type)
{
    const ComponentTypeSet& set = GetTables().multipleAllowed;
    return std::binary_search(set.begin(), set.end(), type);
}

void CleanupComponentRequirements()
{
    if (!gTables)
        return;
    gTables->~RequirementTables();
    FreeMemory(gTables, kMemResource);
    // Null makes the next query rebuild the tables instead of using freed memory.
    gTables = nullptr;
}

// The tables are built on the first query; shut-down frees them.
static StaticInitCleanupEntry gComponentRequirementStaticInit(nullptr, [](void*) { CleanupComponentRequirements(); }, 0);
