#pragma once
// The components of game objects that one job cares about, asked of the
// engine once per object while a scope is open. A walk that meets an object
// several times (a layout rebuild, a raycast over many graphics under one
// canvas) then pays one component query per object; components added or
// removed while a scope is open are seen by the next scope. Main thread only.
#include <cstddef>
#include <vector>
#include "managed/ui/events/UIEventTypes.h"

namespace QuarnEngine::UI
{
class ComponentRunCache;

// The kept components of one object, in component order, with the kind bits
// the cache's classifier gave each.
struct ComponentRun
{
    const ComponentRunCache* cache;
    int32_t begin;
    int32_t count;

    KavexObject* At(int32_t index) const;
    uint32_t KindsAt(int32_t index) const;
};

class ComponentRunCache
{
public:
    // The kind bits of a component, which its class decides; components of
    // no kind are not kept.
    using Classifier = uint32_t (*)(KavexObject* component);
    // The engine is asked for the components of the class in the slot
    // (Component when null): a job whose kinds all derive from a narrower
    // class names it, so that the engine hands over no others.
    explicit ComponentRunCache(Classifier classifier, KavexClass* const* queriedClass = nullptr)
        : m_Classifier(classifier), m_QueriedClass(queriedClass)
    {
    }
    ComponentRunCache(const ComponentRunCache&) = delete;
    ComponentRunCache& operator=(const ComponentRunCache&) = delete;

    // Scopes nest; the outermost one keeps what is asked.
    void OpenScope() { ++m_ScopeDepth; }
    void CloseScope();

    // The components of the transform's game object that are of some kind;
    // they hold until the scope closes. Outside a scope the answer is asked
    // anew and holds only until the next call.
    ComponentRun RunOf(Transform* transform)
    {
        size_t freeSlot = kNoSlot;
        if (m_ScopeDepth > 0)
        {
            if (const CachedRun* run = Find(transform, freeSlot))
                return ComponentRun{this, run->begin, run->count};
        }
        return QueryAndRemember(transform, freeSlot);
    }

private:
    friend struct ComponentRun;

    // Where one transform's components start in the list, and how many there are.
    struct CachedRun
    {
        const KavexObject* transform;
        uint32_t generation;
        int32_t begin;
        int32_t count;
    };

    static constexpr size_t kNoSlot = ~size_t(0);

    static size_t SlotOf(const KavexObject* transform, size_t mask)
    {
        // Fibonacci hashing of the address: objects are 16-byte aligned.
        return size_t((uint64_t(reinterpret_cast<uintptr_t>(transform) >> 4) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    }
    // On a miss, freeSlot is where the probe ended: the transform's entry
    // goes there while the table is unchanged.
    const CachedRun* Find(const KavexObject* transform, size_t& freeSlot) const
    {
        if (m_RunMask == 0)
            return nullptr;
        const size_t mask = m_RunMask;
        for (size_t slot = SlotOf(transform, mask);; slot = (slot + 1) & mask)
        {
            const CachedRun& run = m_Runs[slot];
            if (run.generation != m_Generation)
            {
                freeSlot = slot;
                return nullptr;
            }
            if (run.transform == transform)
                return &run;
        }
    }
    uint32_t KindsOf(KavexObject* component);
    ComponentRun QueryAndRemember(Transform* transform, size_t freeSlot);
    CachedRun Query(Transform* transform);
    void Remember(const CachedRun& entry, size_t freeSlot);
    void Grow();
    void Place(const CachedRun& entry);
    void Forget();

    Classifier m_Classifier;
    KavexClass* const* m_QueriedClass;
    std::vector<CachedRun> m_Runs;
    // The table's size less one (its sizes are powers of two); 0 while it is empty.
    size_t m_RunMask = 0;
    uint32_t m_Generation = 1;
    size_t m_RunCount = 0;
    int32_t m_ScopeDepth = 0;
    // The kept components and the list the engine fills for one object: the
    // caches live in static storage, which the collector scans.
    ObjectList* m_Components = nullptr;
    ObjectList* m_Queried = nullptr;
    KavexTypeObject* m_QueriedType = nullptr;
    uint32_t m_QueriedTypeGeneration = 0;
    // The kind bits of each kept component, by its index in m_Components.
    std::vector<uint32_t> m_Kinds;
    // The kind bits of the classes met in this scope: the objects of a walk
    // mostly hold components of a few classes.
    struct ClassKinds
    {
        const KavexClass* klass;
        uint32_t generation;
        uint32_t kinds;
    };
    static constexpr size_t kClassSlots = 16;
    ClassKinds m_ClassKinds[kClassSlots] = {};
};

inline KavexObject* ComponentRun::At(int32_t index) const
{
    return cache->m_Components->get_Item(begin + index);
}

inline uint32_t ComponentRun::KindsAt(int32_t index) const
{
    return cache->m_Kinds[size_t(begin + index)];
}
} // namespace QuarnEngine::UI
