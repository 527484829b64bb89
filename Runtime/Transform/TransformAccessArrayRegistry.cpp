/*
 * Keeps the accesses stored in transform access arrays in step with hierarchy changes. A registry
 * sorted by instance ID records which array cells hold each transform's access, and three systems
 * registered with the change dispatch report moved storage, destruction and clearing. Their
 * callbacks all end in UpdateTransformAccessEntries, which rewrites the cells and marks the arrays
 * dirty. The registry and the system handles are shared file-level state, used here without
 * locking.
 */
#include "Runtime/Transform/TransformAccessArrayRegistry.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/hash_set.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char* const kSourceFile = "Runtime/Transform/TransformAccessArrayRegistry";
const char* const kChangeName = "kTransformAccessArrayChangeHandle";
const char* const kDestroyName = "kTransformAccessArrayDestroyHandle";
const char* const kClearName = "kTransformAccessArrayClearHandle";

// Refers to an array it does not own. The pointer must stay valid while the entry is stored,
// because updates dereference it.
struct RegistryEntry
{
    int32_t instanceID;
    TransformAccessArrayData* array;
    // Indexes the array's entryPositions, which in turn gives the position in accesses, so it must
    // not be used on accesses directly.
    uint32_t index;
};

// An ordered multimap: entries sorted by id, equal ids in insertion order.
struct Registry
{
    dynamic_array<RegistryEntry> entries{kMemTransform};
    // IDs stay here until the whole registry is destroyed.
    core::hash_set<int32_t> cleared{kMemTransform};
};

Registry* gRegistry = nullptr;
int32_t gChangeHandle = -1;
int32_t gDestroyHandle = -1;
int32_t gClearHandle = -1;

// Created on first use, so lookups test gRegistry themselves and do not allocate just to find
// nothing.
Registry& GetRegistry()
{
    if (!gRegistry)
    {
        void* memory = AllocateMemory(sizeof(Registry), alignof(Registry), kMemTransform, 0, kSourceFile, __LINE__);
        gRegistry = new (memory) Registry();
    }
    return *gRegistry;
}

void DestroyRegistry()
{
    if (!gRegistry)
        return;
    gRegistry->~Registry();
    FreeMemory(gRegistry, kMemTransform);
    gRegistry = nullptr;
}

bool LessByID(const RegistryEntry& entry, int32_t id) { return entry.instanceID < id; }
bool IDLess(int32_t id, const RegistryEntry& entry) { return id < entry.instanceID; }

// Gives 0 when the access has no hierarchy or its slot holds no transform.
int32_t InstanceIDAt(const TransformAccess& access)
{
    const Transform* transform = access.hierarchy ? access.hierarchy->transforms[access.index] : nullptr;
    return transform ? transform->GetInstanceID() : 0;
}

// The transform lives on in a new place, so its entries and interest bits are kept and only the
// stored access changes.
void OnStorageMoved(const TransformAccess* accesses, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        UpdateTransformAccessEntries(InstanceIDAt(accesses[i]), accesses[i], false, false);
}

void OnDestroyed(const TransformAccess* accesses, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        UpdateTransformAccessEntries(InstanceIDAt(accesses[i]), TransformAccess{nullptr, 0}, true, true);
}

// Unlike destruction, clearing keeps the entries, now holding a null access, and remembers the ID
// for WasTransformAccessCleared.
void OnCleared(const TransformAccess* accesses, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t id = InstanceIDAt(accesses[i]);
        UpdateTransformAccessEntries(id, TransformAccess{nullptr, 0}, true, false);
        GetRegistry().cleared.insert(id);
    }
}

void InitSystems(void*) { RegisterTransformAccessArraySystems(); }
void CleanupSystems(void*) { UnregisterTransformAccessArraySystems(); }
}

// Handles that are already set are skipped, so repeated calls do not register a system twice.
void RegisterTransformAccessArraySystems()
{
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    if (gChangeHandle < 0)
        gChangeHandle = dispatch.RegisterSystem(kChangeName, kHierarchyChangeStorageMoved, &OnStorageMoved);
    if (gDestroyHandle < 0)
        gDestroyHandle = dispatch.RegisterSystem(kDestroyName, kHierarchyChangeDestroyed, &OnDestroyed);
    if (gClearHandle < 0)
        gClearHandle = dispatch.RegisterSystem(kClearName, kHierarchyChangeCleared, &OnCleared);
}

void UnregisterTransformAccessArraySystems()
{
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr();
    struct Registration
    {
        int32_t* handle;
        const char* name;
    };
    const Registration registrations[] = {{&gClearHandle, kClearName}, {&gDestroyHandle, kDestroyName}, {&gChangeHandle, kChangeName}};
    for (const Registration& registration : registrations)
    {
        // A dispatch rebuilt since registration no longer holds our systems at these indices.
        if (dispatch && *registration.handle >= 0 && std::strcmp(dispatch->GetSystemName(*registration.handle), registration.name) == 0)
            dispatch->UnregisterSystem(*registration.handle);
        *registration.handle = -1;
    }
    DestroyRegistry();
}

int32_t GetTransformAccessArrayChangeHandle() { return gChangeHandle; }
int32_t GetTransformAccessArrayDestroyHandle() { return gDestroyHandle; }
int32_t GetTransformAccessArrayClearHandle() { return gClearHandle; }

void UpdateTransformAccessEntries(int32_t instanceID, TransformAccess newAccess, bool clearInterest, bool erase)
{
    if (!gRegistry)
        return;
    dynamic_array<RegistryEntry>& entries = gRegistry->entries;
    // The two searches bracket the equal IDs: with IDs 5, 7, 7, 9 and a request for 7, first is at
    // position 1 and last at 3.
    RegistryEntry* first = std::lower_bound(entries.begin(), entries.end(), instanceID, &LessByID);
    RegistryEntry* last = std::upper_bound(first, entries.end(), instanceID, &IDLess);
    if (first == last)
        return;

    if (clearInterest)
    {
        // Must be read before the loop below overwrites it, as the old access is what locates the
        // slot whose bits are cleared. Only the first entry is consulted.
        const TransformAccess stored = first->array->accesses[first->array->entryPositions[first->index]];
        if (stored.hierarchy)
        {
            uint32_t bits = 0;
            // A handle is the system's bit number, so handles 3, 4 and 5 give 0x38. Unregistered
            // handles are negative and must not reach the shift.
            for (int32_t handle : {gChangeHandle, gDestroyHandle, gClearHandle})
                bits |= handle >= 0 ? 1u << handle : 0u;
            stored.hierarchy->hierarchySystemInterested[stored.index] &= ~bits;
        }
    }
    for (RegistryEntry* entry = first; entry != last; ++entry)
    {
        entry->array->accesses[entry->array->entryPositions[entry->index]] = newAccess;
        entry->array->dirty = 1;
    }
    if (erase)
        entries.erase(first, last);
}

void AddTransformAccessEntry(int32_t instanceID, TransformAccessArrayData* array, uint32_t index)
{
    if (!array)
        return;
    dynamic_array<RegistryEntry>& entries = GetRegistry().entries;
    // Inserting at the upper bound keeps the order both searches depend on and puts a new entry
    // after those with the same ID. Duplicates are not filtered out.
    RegistryEntry* at = std::upper_bound(entries.begin(), entries.end(), instanceID, &IDLess);
    entries.insert(at, RegistryEntry{instanceID, array, index});
}

uint64_t CountTransformAccessEntries(int32_t instanceID)
{
    if (!gRegistry)
        return 0;
    const RegistryEntry* first = std::lower_bound(gRegistry->entries.begin(), gRegistry->entries.end(), instanceID, &LessByID);
    const RegistryEntry* last = std::upper_bound(first, static_cast<const RegistryEntry*>(gRegistry->entries.end()), instanceID, &IDLess);
    return static_cast<uint64_t>(last - first);
}

bool WasTransformAccessCleared(int32_t instanceID)
{
    return gRegistry && gRegistry->cleared.find(instanceID) != gRegistry->cleared.end();
}

// Also drops the entries and cleared IDs; the systems must be registered again before changes are
// reported here.
void ResetTransformAccessArrayRegistryForTests()
{
    UnregisterTransformAccessArraySystems();
}

static StaticInitCleanupEntry gTransformAccessArrayRegistryStaticInit(&InitSystems, &CleanupSystems, 0);
