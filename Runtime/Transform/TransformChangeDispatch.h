/*
 * Numbers systems from 0 to 63 and describes any set of them as a 64-bit mask with one bit per
 * number. A system registers for kinds of change, for a component type or both, slots record which
 * systems are interested, and a changed hierarchy has to be queued before a query can see it.
 * Queries take the bits out again.
 */
#pragma once
// Tells the engine's systems which transforms changed since they last asked.
// Setters set per-slot change bits; a system later gathers its changed
// transforms in one parallel pass over the queued hierarchies.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/dynamic_array.h"

struct Type;

// The values are bit positions, so a kindsMask is built with shifts: translation and scale
// together are (1 << 0) | (1 << 2) = 5.
enum TransformChangeKind : uint32_t
{
    kTransformChangeTranslation = 0,
    kTransformChangeRotation = 1,
    kTransformChangeScale = 2,
    kTransformChangeRenderer = 3,
    kTransformChangeParent = 4,
    kTransformChangeSiblingOrder = 5,
    kTransformChangeAnimation = 6,
    kTransformChangeSelf = 7,
    kTransformChangeLight = 8,
    kTransformChangeKindCount = 9,
};

class TransformChangeDispatch
{
public:
    // Tied to the width of the uint64_t masks; a larger number needs wider masks throughout.
    static constexpr int32_t kMaxSystems = 64;
    static constexpr uint32_t kBatchSize = 32;

    using BatchCallback = void (*)(void* userData, uint32_t jobIndex, const TransformAccess* accesses, const uint64_t* changedMasks,
                                   uint32_t count);

    TransformChangeDispatch();
    ~TransformChangeDispatch();
    TransformChangeDispatch(const TransformChangeDispatch&) = delete;
    TransformChangeDispatch& operator=(const TransformChangeDispatch&) = delete;

    int32_t RegisterSystem(const char* name, uint32_t kindsMask);
    int32_t RegisterSystemForType(const char* name, const Type* type, uint32_t kindsMask);
    void UnregisterSystem(int32_t& system);
    const char* GetSystemName(int32_t system) const;
    uint64_t GetSystemsForChangeKinds(uint32_t kindsMask) const;
    uint64_t GetPendingSystems() const { return m_PendingSystems; }
    uint64_t GetHasChangedMask() const { return m_HasChangedSystemMask; }
    // Change bits of these systems alone neither queue a hierarchy nor keep it queued.
    void SetHasChangedMask(uint64_t mask) { m_HasChangedSystemMask = mask; }

    void QueueHierarchy(TransformHierarchy& hierarchy);
    void RemoveHierarchy(TransformHierarchy& hierarchy);
    uint64_t GetQueuedHierarchyCount() const { return m_QueuedHierarchies.size(); }
    // The index is not checked, and it holds only until the next removal or gather, as both can
    // move entries.
    TransformHierarchy* GetQueuedHierarchy(uint64_t index) const { return m_QueuedHierarchies[index]; }
    void CacheSystemMasks(TransformHierarchy& hierarchy) const;

    void SetSystemInterested(TransformHierarchy& hierarchy, uint32_t slot, int32_t system, bool interested) const;
    bool IsSystemInterested(const TransformHierarchy& hierarchy, uint32_t slot, int32_t system) const;
    void OnComponentAdded(TransformHierarchy& hierarchy, uint32_t slot, const Type* type) const;
    void OnComponentRemoved(TransformHierarchy& hierarchy, uint32_t slot, const Type* type) const;
    void RecomputeTypeInterest(TransformHierarchy& hierarchy, uint32_t slot) const;
    uint64_t GetTypeInterest(uint32_t runtimeTypeIndex) const;

    uint64_t CountChangedTransforms(uint64_t systemMask);
    // The callback may run on several threads at once, with the range number as jobIndex. Its
    // arrays are reused for the next batch, so it must copy what it wants to keep.
    void GatherChangedTransforms(uint64_t systemMask, BatchCallback callback, void* userData, void* extra);
    uint64_t GetChangedTransforms(int32_t system, dynamic_array<TransformAccess>& out, void* extra = nullptr);
    uint64_t GetChangedTransformsAndMasks(uint64_t systemMask, dynamic_array<TransformAccess>& out, dynamic_array<uint64_t>& masks,
                                          void* extra = nullptr);
    bool AnyTransformChanged(uint64_t systemMask, void* extra = nullptr);

    // Tests fix the number of gather ranges so the compaction runs with several
    // ranges whatever the worker count; 0 returns to the worker-based split.
    void SetGatherRangeCountForTests(int32_t count) { m_ForcedRangeCount = count; }

private:
    struct TypeInterestEntry
    {
        // Stays true when a system unregisters; only that system's mask bit goes.
        bool present;
        uint64_t mask;
    };
    void EnsureTypeEntries(uint32_t runtimeTypeIndex);

    // May name systems whose changes are already gone, but a system absent here is answered
    // without a look at the queue.
    uint64_t m_PendingSystems;
    // Not owned: a hierarchy must leave through RemoveHierarchy before its memory is freed.
    dynamic_array<TransformHierarchy*> m_QueuedHierarchies;
    uint64_t m_KindSystems[kTransformChangeKindCount];
    uint64_t m_RegisteredSystems;
    core::string m_SystemNames[kMaxSystems];
    uint64_t m_TypeInterestSystems;
    // Indexed by runtime type index: dense, and every type index is small.
    dynamic_array<TypeInterestEntry> m_TypeInterestMap;
    uint64_t m_HasChangedSystemMask;
    int32_t m_ForcedRangeCount;
};

// Null before start-up and after shut-down.
TransformChangeDispatch* GetTransformChangeDispatchPtr();
TransformChangeDispatch& GetTransformChangeDispatch();
void CreateTransformChangeDispatch();
void DestroyTransformChangeDispatch();
// A fresh instance (tests).
void ResetTransformChangeDispatchForTests();
