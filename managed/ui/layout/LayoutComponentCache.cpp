// The layout components of game objects: one engine query per object and
// scope, kept in a managed list and found by the transform through an
// open-addressing table that a scope empties by moving to its next generation.
#include "managed/ui/layout/LayoutComponentCache.h"
#include <vector>
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/layout/LayoutCalls.h"

namespace QuarnEngine::UI
{
namespace
{
// Where one transform's components start in the list, and how many there are.
struct CachedRun
{
    const KavexObject* transform;
    uint32_t generation;
    int32_t begin;
    int32_t count;
};

constexpr size_t kInitialRuns = 64;

std::vector<CachedRun> gRuns;
uint32_t gGeneration = 1;
size_t gRunCount = 0;
int32_t gScopeDepth = 0;
// Globals the collector scans with the program's data: the kept components,
// and the list the engine fills for one object.
ObjectList* gComponents = nullptr;
ObjectList* gQueried = nullptr;
// The LayoutKind bits of each kept component, by its index in gComponents.
std::vector<uint32_t> gKinds;

ObjectList* ManagedList(ObjectList** slot)
{
    if (!*slot)
        KavexGCWriteBarrier(slot, KavexObjectNew(gKavexClassSlot<ObjectList>));
    return *slot;
}

void Forget()
{
    if (++gGeneration == 0)
    {
        // After four billion scopes the stamps start again from a clean table.
        for (CachedRun& run : gRuns)
            run.generation = 0;
        gGeneration = 1;
    }
    gRunCount = 0;
    gKinds.clear();
    if (gComponents)
        gComponents->Clear();
}

size_t SlotOf(const KavexObject* transform, size_t mask)
{
    // Fibonacci hashing of the address: objects are 16-byte aligned.
    return size_t((uint64_t(reinterpret_cast<uintptr_t>(transform) >> 4) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

CachedRun* Find(const KavexObject* transform)
{
    if (gRuns.empty())
        return nullptr;
    const size_t mask = gRuns.size() - 1;
    for (size_t slot = SlotOf(transform, mask);; slot = (slot + 1) & mask)
    {
        CachedRun& run = gRuns[slot];
        if (run.generation != gGeneration)
            return nullptr;
        if (run.transform == transform)
            return &run;
    }
}

void Place(const CachedRun& entry)
{
    const size_t mask = gRuns.size() - 1;
    size_t slot = SlotOf(entry.transform, mask);
    while (gRuns[slot].generation == gGeneration)
        slot = (slot + 1) & mask;
    gRuns[slot] = entry;
}

// Keeps the table at most half full.
void Remember(const CachedRun& entry)
{
    if ((gRunCount + 1) * 2 > gRuns.size())
    {
        std::vector<CachedRun> old;
        old.swap(gRuns);
        gRuns.assign(old.empty() ? kInitialRuns : old.size() * 2, CachedRun{nullptr, 0, 0, 0});
        for (const CachedRun& run : old)
        {
            if (run.generation == gGeneration)
                Place(run);
        }
    }
    Place(entry);
    ++gRunCount;
}

// Appends the object's layout components to the kept list.
CachedRun Query(Transform* transform)
{
    if (!IsPresentObject(transform))
        return CachedRun{transform, gGeneration, 0, 0};
    static const KavexInternalCallSite<void(Component*, KavexTypeObject*, KavexObject*)> site(
        &gKavexClassSlot<Component>, "GetComponentsForListInternal", 2);
    ObjectList* components = ManagedList(&gComponents);
    ObjectList* queried = ManagedList(&gQueried);
    site(transform, static_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<Component>)), queried);
    CachedRun run{transform, gGeneration, components->m_Size, 0};
    for (int32_t i = 0; i < queried->m_Size; ++i)
    {
        KavexObject* component = queried->get_Item(i);
        const uint32_t kinds = component ? LayoutKindsOf(component) : 0;
        if (kinds != 0)
        {
            components->Add(component);
            gKinds.push_back(kinds);
            ++run.count;
        }
    }
    queried->Clear();
    return run;
}
} // namespace

uint32_t LayoutComponents::KindsAt(int32_t index) const
{
    return gKinds[size_t(begin + index)];
}

LayoutComponentScope::LayoutComponentScope()
{
    ++gScopeDepth;
}

LayoutComponentScope::~LayoutComponentScope()
{
    // The references go with the scope, so the collector may take the objects.
    if (--gScopeDepth == 0)
        Forget();
}

namespace
{
// Out of line, so that finding a kept answer costs no more than the lookup.
__attribute__((noinline)) LayoutComponents QueryAndRemember(Transform* transform)
{
    if (gScopeDepth == 0)
        Forget();
    const CachedRun run = Query(transform);
    if (gScopeDepth > 0)
        Remember(run);
    return LayoutComponents{gComponents, run.begin, run.count};
}
} // namespace

LayoutComponents LayoutComponentsOf(Transform* transform)
{
    if (gScopeDepth > 0)
    {
        if (const CachedRun* run = Find(transform))
            return LayoutComponents{gComponents, run->begin, run->count};
    }
    return QueryAndRemember(transform);
}
} // namespace QuarnEngine::UI
