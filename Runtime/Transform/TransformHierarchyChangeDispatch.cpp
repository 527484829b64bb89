/*
 * Keeps a table of callback systems and calls them synchronously when slots of a transform
 * hierarchy change. A system's table index is also its bit number, both in the type interest map
 * here and in each slot's hierarchySystemInterested mask. Registration fills the table, component
 * add and remove calls keep the slot masks in step with the types, and a dispatch picks the slots
 * whose mask has a system's bit and passes them to its callback. One global instance serves the
 * lookup functions at the end and is created on first use if nothing created it earlier.
 */
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
const char* const kSourceFile = "Runtime/Transform/TransformHierarchyChangeDispatch";
TransformHierarchyChangeDispatch* gHierarchyDispatch = nullptr;
}

TransformHierarchyChangeDispatch::TransformHierarchyChangeDispatch()
    : m_RegisteredSystems(0), m_TypeInterestSystems(0), m_TypeInterestMap(kMemTransform), m_TypeInterestPresent(kMemTransform),
      m_HeapDispatches(0)
{
    // A kinds mask of 0 marks an entry as free, and RegisterSystem searches for exactly that, so
    // the masks must be cleared before the first registration.
    for (System& system : m_Systems)
    {
        system.kinds = 0;
        system.callback = nullptr;
    }
}

// Takes the lowest free index, so an index given back by UnregisterSystem is handed out again.
// Returns -1 when the table is full or the mask is 0; only the full table is logged.
int32_t TransformHierarchyChangeDispatch::RegisterSystem(const char* name, uint32_t kindsMask, Callback callback)
{
    int32_t index = 0;
    while (index < kMaxSystems && m_Systems[index].kinds != 0)
        ++index;
    // An entry stored with a mask of 0 would still look free and the next registration would
    // overwrite it, so such a request is refused.
    if (index == kMaxSystems || kindsMask == 0)
    {
        if (index == kMaxSystems)
            SubmitLogEntry(MakeLogEntry("TransformHierarchyChangeDispatch only supports up to 31 systems", kLogModeError, kSourceFile, __LINE__));
        return -1;
    }
    m_Systems[index].kinds = kindsMask;
    m_Systems[index].callback = callback;
    m_Systems[index].name.assign(name ? name : "");
    m_RegisteredSystems |= 1u << index;
    return index;
}

// Registers the system and adds its bit to a run of runtime type indices that starts at the type's
// own. With index 10 and a descendant count of 3, entries 10, 11 and 12 get the bit. This relies
// on derived types being numbered directly after their base.
int32_t TransformHierarchyChangeDispatch::RegisterSystemForType(const char* name, const Type* type, uint32_t kindsMask, Callback callback)
{
    const int32_t index = RegisterSystem(name, kindsMask, callback);
    // With a null type the system stays registered but gets no type interest, so its slot bits
    // have to be set through SetSystemInterested.
    if (index < 0 || !type)
        return index;
    const uint32_t bit = 1u << index;
    m_TypeInterestSystems |= bit;
    const uint32_t first = type->GetRuntimeTypeIndex();
    // A count of 0 still has to cover the type itself, so it becomes 1.
    const uint32_t count = type->GetDescendantCount() == 0 ? 1 : type->GetDescendantCount();
    if (m_TypeInterestMap.size() < first + count)
    {
        // The old size is taken before the resize so that just the new tail is zeroed and masks of
        // earlier registrations survive. Both arrays grow together because they share one index.
        const uint64_t old = m_TypeInterestMap.size();
        m_TypeInterestMap.resize(first + count);
        m_TypeInterestPresent.resize(first + count);
        for (uint64_t i = old; i < m_TypeInterestMap.size(); ++i)
        {
            m_TypeInterestMap[i] = 0;
            m_TypeInterestPresent[i] = 0;
        }
    }
    for (uint32_t i = first; i < first + count; ++i)
    {
        // Several systems can want the same type, so the bit is added to the mask and not
        // assigned.
        m_TypeInterestMap[i] |= bit;
        m_TypeInterestPresent[i] = 1;
    }
    return index;
}

// Frees the entry and sets the caller's variable to -1, which makes a second call with the same
// variable do nothing.
void TransformHierarchyChangeDispatch::UnregisterSystem(int32_t& system)
{
    if (system < 0 || system >= kMaxSystems)
    {
        system = -1;
        return;
    }
    const uint32_t bit = 1u << system;
    m_RegisteredSystems &= ~bit;
    m_Systems[system].kinds = 0;
    m_Systems[system].callback = nullptr;
    m_Systems[system].name.assign("");
    // The bit has to leave every type mask, or a later system given the same index would inherit
    // this one's types.
    if (m_TypeInterestSystems & bit)
    {
        for (uint32_t& mask : m_TypeInterestMap)
            mask &= ~bit;
        m_TypeInterestSystems &= ~bit;
    }
    system = -1;
}

const char* TransformHierarchyChangeDispatch::GetSystemName(int32_t system) const
{
    return system < 0 || system >= kMaxSystems ? "" : m_Systems[system].name.c_str();
}

void TransformHierarchyChangeDispatch::SetSystemInterested(TransformHierarchy& hierarchy, uint32_t slot, int32_t system, bool interested) const
{
    // A handle of -1 from a failed registration ends here; shifting by a negative amount would be
    // undefined.
    if (system < 0 || system >= kMaxSystems)
        return;
    if (interested)
        hierarchy.hierarchySystemInterested[slot] |= 1u << system;
    else
        hierarchy.hierarchySystemInterested[slot] &= ~(1u << system);
}

bool TransformHierarchyChangeDispatch::IsSystemInterested(const TransformHierarchy& hierarchy, uint32_t slot, int32_t system) const
{
    return system >= 0 && system < kMaxSystems && (hierarchy.hierarchySystemInterested[slot] & (1u << system)) != 0;
}

uint32_t TransformHierarchyChangeDispatch::GetTypeInterest(uint32_t runtimeTypeIndex) const
{
    // The map reaches only as far as the registered types required, so an index past its end means
    // no system asked for that type.
    return runtimeTypeIndex < m_TypeInterestMap.size() ? m_TypeInterestMap[runtimeTypeIndex] : 0;
}

// The flag stays set after a system unregisters, so true can go together with an interest mask of
// 0.
bool TransformHierarchyChangeDispatch::HasTypeEntry(uint32_t runtimeTypeIndex) const
{
    return runtimeTypeIndex < m_TypeInterestPresent.size() && m_TypeInterestPresent[runtimeTypeIndex] != 0;
}

// Adding a component can only add interest, so its bits are merged without looking at the other
// components.
void TransformHierarchyChangeDispatch::OnComponentAdded(TransformHierarchy& hierarchy, uint32_t slot, const Type* type) const
{
    if (HasTypeEntry(type->GetRuntimeTypeIndex()))
        hierarchy.hierarchySystemInterested[slot] |= GetTypeInterest(type->GetRuntimeTypeIndex());
}

// Removal can't just clear the type's bits, since another component on the object may want the
// same system; the mask is rebuilt. The rebuild reads the current component list, so a component
// still held there keeps its interest.
void TransformHierarchyChangeDispatch::OnComponentRemoved(TransformHierarchy& hierarchy, uint32_t slot, const Type* type) const
{
    if (HasTypeEntry(type->GetRuntimeTypeIndex()))
        RecomputeTypeInterest(hierarchy, slot);
}

void TransformHierarchyChangeDispatch::RecomputeTypeInterest(TransformHierarchy& hierarchy, uint32_t slot) const
{
    const Transform* transform = hierarchy.transforms[slot];
    // Bits of systems registered without a type are kept, and type-driven bits start again from
    // zero. With a slot mask of 0b0111 and type systems 0b0110, 0b0001 is carried over. A bit set
    // by hand for a type-driven system is lost here unless a type on the object brings it back.
    uint32_t interest = hierarchy.hierarchySystemInterested[slot] & ~m_TypeInterestSystems;
    if (transform)
    {
        interest |= GetTypeInterest(transform->GetRuntimeTypeIndex());
        if (const GameObject* go = transform->GetGameObjectPtr())
        {
            for (int32_t i = 0; i < go->GetComponentCount(); ++i)
            {
                const ComponentPair& pair = go->GetComponentPairAtIndex(i);
                // The transform's own type was counted above, so its pair is skipped, as are pairs
                // without a component.
                if (pair.component && !Type::IsDerivedFromRuntimeIndex(pair.typeIndex, Transform::GetClassType()))
                    interest |= GetTypeInterest(pair.typeIndex);
            }
        }
    }
    hierarchy.hierarchySystemInterested[slot] = interest;
}

template <class Collect>
void TransformHierarchyChangeDispatch::DispatchCollected(TransformHierarchy& /*hierarchy*/, uint32_t maxEntries, uint32_t kinds,
                                                         Collect collect) const
{
    // If no system listens to these kinds, the dispatch ends before any memory is taken or any
    // slot is visited.
    bool any = false;
    for (const System& system : m_Systems)
        any |= (system.kinds & kinds) != 0;
    if (!any)
        return;
    TransformAccess stackEntries[kStackEntries];
    TransformAccess* entries = stackEntries;
    // maxEntries is an upper bound for one system's list. Up to 124 entries fit on the stack; 125
    // or more use temporary memory.
    if (maxEntries > kStackEntries)
    {
        entries = static_cast<TransformAccess*>(
            AllocateMemory(sizeof(TransformAccess) * maxEntries, alignof(TransformAccess), kMemTempAlloc, 0, kSourceFile, __LINE__));
        if (!entries)
            return;
        ++m_HeapDispatches;
    }
    // One buffer serves the systems in turn, so a callback must not keep the pointer after it
    // returns. The slots are collected anew right before each callback, so interest bits changed
    // by an earlier callback count for the later ones.
    for (int32_t i = 0; i < kMaxSystems; ++i)
    {
        const System& system = m_Systems[i];
        if ((system.kinds & kinds) == 0 || !system.callback)
            continue;
        const uint32_t count = collect(1u << i, entries);
        if (count)
            system.callback(entries, count);
    }
    if (entries != stackEntries)
        FreeMemory(entries, kMemTempAlloc);
}

void TransformHierarchyChangeDispatch::DispatchSelfAndAllChildren(TransformHierarchy& hierarchy, int32_t slot, uint32_t kinds) const
{
    if (slot < 0)
        return;
    // The count includes the slot itself, and its subtree follows it directly in the next links. A
    // count of 3 therefore visits the slot and the two after it.
    const uint32_t n = hierarchy.deepChildCount[slot];
    DispatchCollected(hierarchy, n, kinds, [&](uint32_t bit, TransformAccess* out) {
        uint32_t count = 0;
        int32_t s = slot;
        for (uint32_t i = 0; i < n && s != -1; ++i, s = hierarchy.nextIndices[s])
        {
            if (hierarchy.hierarchySystemInterested[s] & bit)
                out[count++] = TransformAccess{&hierarchy, static_cast<uint32_t>(s)};
        }
        return count;
    });
}

void TransformHierarchyChangeDispatch::DispatchSelfAndParents(TransformHierarchy& hierarchy, int32_t slot, uint32_t kinds) const
{
    if (slot < 0)
        return;
    // A first walk counts the slot and its ancestors to size the buffer; a slot two levels below
    // the root gives 3. The capacity bound ends the loop even if the parent links never reach -1.
    uint32_t depth = 0;
    for (int32_t s = slot; s != -1 && depth <= hierarchy.capacity; s = hierarchy.parentIndices[s])
        ++depth;
    DispatchCollected(hierarchy, depth, kinds, [&](uint32_t bit, TransformAccess* out) {
        uint32_t count = 0;
        int32_t s = slot;
        for (uint32_t i = 0; i < depth && s != -1; ++i, s = hierarchy.parentIndices[s])
        {
            if (hierarchy.hierarchySystemInterested[s] & bit)
                out[count++] = TransformAccess{&hierarchy, static_cast<uint32_t>(s)};
        }
        return count;
    });
}

// At most one entry is reported per system, so no buffer is needed. The entry lives on the stack
// and is gone once the callback returns.
void TransformHierarchyChangeDispatch::DispatchSingle(TransformHierarchy& hierarchy, int32_t slot, uint32_t kinds) const
{
    if (slot < 0)
        return;
    for (int32_t i = 0; i < kMaxSystems; ++i)
    {
        const System& system = m_Systems[i];
        if ((system.kinds & kinds) == 0 || !system.callback || (hierarchy.hierarchySystemInterested[slot] & (1u << i)) == 0)
            continue;
        const TransformAccess entry{&hierarchy, static_cast<uint32_t>(slot)};
        system.callback(&entry, 1);
    }
}

TransformHierarchyChangeDispatch* GetTransformHierarchyChangeDispatchPtr()
{
    return gHierarchyDispatch;
}

TransformHierarchyChangeDispatch& GetTransformHierarchyChangeDispatch()
{
    if (!gHierarchyDispatch)
        CreateTransformHierarchyChangeDispatch();
    return *gHierarchyDispatch;
}

void CreateTransformHierarchyChangeDispatch()
{
    if (gHierarchyDispatch)
        return;
    void* memory = AllocateMemory(sizeof(TransformHierarchyChangeDispatch), alignof(TransformHierarchyChangeDispatch), kMemTransform, 0,
                                  kSourceFile, __LINE__);
    // Built with placement new in labelled memory, which is why destruction calls the destructor
    // by hand and then frees with the same label.
    gHierarchyDispatch = new (memory) TransformHierarchyChangeDispatch();
}

void DestroyTransformHierarchyChangeDispatch()
{
    if (!gHierarchyDispatch)
        return;
    gHierarchyDispatch->~TransformHierarchyChangeDispatch();
    FreeMemory(gHierarchyDispatch, kMemTransform);
    gHierarchyDispatch = nullptr;
}

// Drops every registration and the heap dispatch count, so indices obtained before the reset no
// longer stand for a registered system.
void ResetTransformHierarchyChangeDispatchForTests()
{
    DestroyTransformHierarchyChangeDispatch();
    CreateTransformHierarchyChangeDispatch();
}

namespace
{
void InitHierarchyDispatch(void*) { CreateTransformHierarchyChangeDispatch(); }
void CleanupHierarchyDispatch(void*) { DestroyTransformHierarchyChangeDispatch(); }
}

static StaticInitCleanupEntry gTransformHierarchyChangeDispatchStaticInit(&InitHierarchyDispatch, &CleanupHierarchyDispatch, -2);
