// The kept runs of components: one engine query per object and scope, kept
// in a managed list and found by the transform through an open-addressing
// table that a scope empties by moving to its next generation.
#include "managed/ui/core/ComponentRunCache.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui/events/UIEngineCalls.h"

namespace QuarnEngine::UI
{
namespace
{
constexpr size_t kInitialRuns = 64;

ObjectList* ManagedList(ObjectList** slot)
{
    if (!*slot)
        KavexGCWriteBarrier(slot, KavexObjectNew(gKavexClassSlot<ObjectList>));
    return *slot;
}
} // namespace

void ComponentRunCache::CloseScope()
{
    // The references go with the scope, so the collector may take the objects.
    if (--m_ScopeDepth == 0)
        Forget();
}

void ComponentRunCache::Forget()
{
    if (++m_Generation == 0)
    {
        // After four billion scopes the stamps start again from a clean table.
        for (CachedRun& run : m_Runs)
            run.generation = 0;
        for (ClassKinds& known : m_ClassKinds)
            known = ClassKinds{};
        m_QueriedTypeGeneration = 0;
        m_Generation = 1;
    }
    m_RunCount = 0;
    m_Kinds.clear();
    if (m_Components)
        m_Components->Clear();
}

void ComponentRunCache::Place(const CachedRun& entry)
{
    const size_t mask = m_RunMask;
    size_t slot = SlotOf(entry.transform, mask);
    while (m_Runs[slot].generation == m_Generation)
        slot = (slot + 1) & mask;
    m_Runs[slot] = entry;
}

// Doubles the table, keeping this scope's entries.
__attribute__((noinline)) void ComponentRunCache::Grow()
{
    std::vector<CachedRun> old;
    old.swap(m_Runs);
    m_Runs.assign(old.empty() ? kInitialRuns : old.size() * 2, CachedRun{nullptr, 0, 0, 0});
    m_RunMask = m_Runs.size() - 1;
    for (const CachedRun& run : old)
    {
        if (run.generation == m_Generation)
            Place(run);
    }
}

// Keeps the table at most half full. freeSlot, when given, is where the
// find's probe ended in the table as it still is.
[[gnu::always_inline]] inline void ComponentRunCache::Remember(const CachedRun& entry, size_t freeSlot)
{
    if (m_RunMask == 0 || (m_RunCount + 1) * 2 > m_RunMask + 1) [[unlikely]]
    {
        Grow();
        Place(entry);
    }
    else if (freeSlot != kNoSlot)
        m_Runs[freeSlot] = entry;
    else
        Place(entry);
    ++m_RunCount;
}

uint32_t ComponentRunCache::KindsOf(KavexObject* component)
{
    const KavexClass* klass = KavexObjectGetClass(component);
    ClassKinds& known = m_ClassKinds[(reinterpret_cast<uintptr_t>(klass) >> 4) % kClassSlots];
    if (known.klass != klass || known.generation != m_Generation)
        known = ClassKinds{klass, m_Generation, m_Classifier(component)};
    return known.kinds;
}

// Appends the object's components of some kind to the kept list.
[[gnu::always_inline]] inline ComponentRunCache::CachedRun ComponentRunCache::Query(Transform* transform)
{
    if (!IsPresentObject(transform))
        return CachedRun{transform, m_Generation, 0, 0};
    static const KavexInternalCallSite<void(Component*, KavexTypeObject*, KavexObject*)> site(
        &gKavexClassSlot<Component>, "GetComponentsForListInternal", 2);
    ObjectList* components = ManagedList(&m_Components);
    ObjectList* queried = ManagedList(&m_Queried);
    // The queried class's type object, looked up once a scope.
    if (m_QueriedTypeGeneration != m_Generation)
    {
        KavexClass* const queriedClass = m_QueriedClass ? *m_QueriedClass : gKavexClassSlot<Component>;
        m_QueriedType = static_cast<KavexTypeObject*>(KavexClassGetSystemType(queriedClass));
        m_QueriedTypeGeneration = m_Generation;
    }
    site(transform, m_QueriedType, queried);
    CachedRun run{transform, m_Generation, components->m_Size, 0};
    for (int32_t i = 0; i < queried->m_Size; ++i)
    {
        KavexObject* component = queried->get_Item(i);
        const uint32_t kinds = component ? KindsOf(component) : 0;
        if (kinds != 0)
        {
            components->Add(component);
            m_Kinds.push_back(kinds);
            ++run.count;
        }
    }
    queried->Clear();
    return run;
}

// Out of line, so that finding a kept answer costs no more than the lookup.
__attribute__((noinline)) ComponentRun ComponentRunCache::QueryAndRemember(Transform* transform, size_t freeSlot)
{
    if (m_ScopeDepth == 0)
        Forget();
    const size_t runCount = m_RunCount;
    const uint32_t generation = m_Generation;
    const CachedRun run = Query(transform);
    // A query that reached this cache again leaves the slot to a fresh probe.
    if (runCount != m_RunCount || generation != m_Generation)
        freeSlot = kNoSlot;
    if (m_ScopeDepth > 0)
        Remember(run, freeSlot);
    return ComponentRun{this, run.begin, run.count};
}
} // namespace QuarnEngine::UI
