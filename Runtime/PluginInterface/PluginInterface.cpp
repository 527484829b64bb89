/*
 * Keeps the engine's table of plug-in interfaces: a sorted array of identifier and pointer pairs,
 * reached through a struct of function pointers. The start-up entry creates the array and fills in
 * those pointers; lookups and additions then share one binary search. The pointer forms check for
 * a null identifier and pass its two halves to the by-parts forms, which do the work.
 */
#include "Runtime/PluginInterface/PluginInterface.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char* const kSourceFile = "Runtime/PluginInterface/PluginInterface";

struct RegisteredInterface
{
    PluginInterfaceGUID guid;
    void* pluginInterface;
};

// Kept sorted by identifier. Every registration in the engine happens on the
// main thread during start-up, so the map has no lock.
using InterfaceMap = dynamic_array<RegisteredInterface>;

InterfaceMap* gInterfaces = nullptr;
PluginInterfaceRegistry gRegistry = {};

// The first entry not ordered before the identifier.
RegisteredInterface* LowerBound(InterfaceMap& map, const PluginInterfaceGUID& guid)
{
    RegisteredInterface* first = map.begin();
    uint64_t count = map.size();
    // With three entries and an identifier above the middle one, half is 1, so the search moves to
    // index 2 with one entry left; if that one is not smaller, index 2 is the answer. An
    // identifier above all entries gives end().
    while (count > 0)
    {
        const uint64_t half = count / 2;
        RegisteredInterface* middle = first + half;
        if (middle->guid < guid)
        {
            first = middle + 1;
            count -= half + 1;
        }
        else
            count = half;
    }
    return first;
}

void* FindByParts(uint64_t high, uint64_t low)
{
    if (!gInterfaces)
        return nullptr;
    const PluginInterfaceGUID guid{high, low};
    RegisteredInterface* found = LowerBound(*gInterfaces, guid);
    // The end check comes first, since end() must not be dereferenced.
    return found != gInterfaces->end() && found->guid == guid ? found->pluginInterface : nullptr;
}

void AddByParts(uint64_t high, uint64_t low, void* pluginInterface)
{
    if (!gInterfaces)
        return;
    const PluginInterfaceGUID guid{high, low};
    RegisteredInterface* at = LowerBound(*gInterfaces, guid);
    if (at != gInterfaces->end() && at->guid == guid)
        return;
    // Inserting at the lower bound keeps the order that the binary search relies on.
    gInterfaces->insert(at, RegisteredInterface{guid, pluginInterface});
}

void* Find(const PluginInterfaceGUID* guid)
{
    return guid ? FindByParts(guid->high, guid->low) : nullptr;
}

void Add(const PluginInterfaceGUID* guid, void* pluginInterface)
{
    if (guid)
        AddByParts(guid->high, guid->low, pluginInterface);
}

void CreateRegistry(void*)
{
    if (gInterfaces)
        return;
    void* memory = AllocateMemory(sizeof(InterfaceMap), alignof(InterfaceMap), kMemPermanent, 0, kSourceFile, __LINE__);
    if (!memory)
        return;
    gInterfaces = new (memory) InterfaceMap(kMemPermanent);
    // Filled only once the map exists, so after a failed allocation the pointers stay null and
    // callers must test them.
    gRegistry.FindInterface = &Find;
    gRegistry.AddInterface = &Add;
    gRegistry.FindInterfaceByParts = &FindByParts;
    gRegistry.AddInterfaceByParts = &AddByParts;
}

void DestroyRegistry(void*)
{
    InterfaceMap* map = gInterfaces;
    if (!map)
        return;
    // The registry's function pointers stay set after this, so the null map is what makes later
    // lookups return null and later additions do nothing.
    gInterfaces = nullptr;
    map->~InterfaceMap();
    FreeMemory(map, kMemPermanent);
}
}

PluginInterfaceRegistry* GetPluginInterfaces()
{
    return &gRegistry;
}

uint64_t GetPluginInterfaceCount()
{
    return gInterfaces ? gInterfaces->size() : 0;
}

static StaticInitCleanupEntry gPluginInterfaceStaticInit(&CreateRegistry, &DestroyRegistry, -10);
