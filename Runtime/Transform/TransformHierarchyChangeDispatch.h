/*
 * Declares the dispatcher through which systems subscribe to kinds of hierarchy change and get an
 * index back. That index is passed to the interest calls, which record per slot who wants to hear
 * about it. A dispatch reaches a system only if its kinds mask overlaps the dispatched kinds and a
 * visited slot carries its bit. The interest bits live in the hierarchy and not here, which is why
 * those methods are const.
 */
#pragma once
// Reports structural changes of transform hierarchies to the engine's systems
// at once, through callbacks, while the change happens.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/dynamic_array.h"

struct Type;

// Each value is a separate bit so kinds can be combined. A system registered with 6 hears of both
// child and parent changes. The callback isn't told which kind occurred, so a system that must
// tell them apart needs separate registrations.
enum TransformHierarchyChangeKind : uint32_t
{
    kHierarchyChangeStorageMoved = 1,
    kHierarchyChangeChildren = 2,
    kHierarchyChangeParent = 4,
    kHierarchyChangeDestroyed = 8,
    kHierarchyChangeTransformReplaced = 16,
    kHierarchyChangeCleared = 32,
};

class TransformHierarchyChangeDispatch
{
public:
    // Indices 0 to 30 each map to one bit of a 32-bit mask.
    static constexpr int32_t kMaxSystems = 31;
    // Entries kept on the stack before temporary memory is used.
    static constexpr uint32_t kStackEntries = 124;

    using Callback = void (*)(const TransformAccess* accesses, uint32_t count);

    TransformHierarchyChangeDispatch();
    TransformHierarchyChangeDispatch(const TransformHierarchyChangeDispatch&) = delete;
    TransformHierarchyChangeDispatch& operator=(const TransformHierarchyChangeDispatch&) = delete;

    int32_t RegisterSystem(const char* name, uint32_t kindsMask, Callback callback);
    int32_t RegisterSystemForType(const char* name, const Type* type, uint32_t kindsMask, Callback callback);
    void UnregisterSystem(int32_t& system);
    const char* GetSystemName(int32_t system) const;

    void SetSystemInterested(TransformHierarchy& hierarchy, uint32_t slot, int32_t system, bool interested) const;
    bool IsSystemInterested(const TransformHierarchy& hierarchy, uint32_t slot, int32_t system) const;
    void OnComponentAdded(TransformHierarchy& hierarchy, uint32_t slot, const Type* type) const;
    void OnComponentRemoved(TransformHierarchy& hierarchy, uint32_t slot, const Type* type) const;
    void RecomputeTypeInterest(TransformHierarchy& hierarchy, uint32_t slot) const;

    void DispatchSelfAndParents(TransformHierarchy& hierarchy, int32_t slot, uint32_t kinds) const;
    void DispatchSelfAndAllChildren(TransformHierarchy& hierarchy, int32_t slot, uint32_t kinds) const;
    void DispatchSingle(TransformHierarchy& hierarchy, int32_t slot, uint32_t kinds) const;

    // How many dispatches so far had to take temporary memory (tests).
    uint64_t GetHeapDispatchCount() const { return m_HeapDispatches; }

private:
    struct System
    {
        // Zero means the entry is free.
        uint32_t kinds;
        Callback callback;
        core::string name;
    };
    uint32_t GetTypeInterest(uint32_t runtimeTypeIndex) const;
    bool HasTypeEntry(uint32_t runtimeTypeIndex) const;
    template <class Collect>
    void DispatchCollected(TransformHierarchy& hierarchy, uint32_t maxEntries, uint32_t kinds, Collect collect) const;

    uint32_t m_RegisteredSystems;
    System m_Systems[kMaxSystems];
    // Systems registered for a type; RecomputeTypeInterest rebuilds their slot bits and leaves the
    // others alone.
    uint32_t m_TypeInterestSystems;
    // System bits by runtime type index; always the same length as m_TypeInterestPresent.
    dynamic_array<uint32_t> m_TypeInterestMap;
    dynamic_array<uint8_t> m_TypeInterestPresent;
    // Mutable because the const dispatch methods count here.
    mutable uint64_t m_HeapDispatches;
};

// Null before creation and after destruction, unlike the reference version, which creates the
// instance when needed.
TransformHierarchyChangeDispatch* GetTransformHierarchyChangeDispatchPtr();
TransformHierarchyChangeDispatch& GetTransformHierarchyChangeDispatch();
void CreateTransformHierarchyChangeDispatch();
void DestroyTransformHierarchyChangeDispatch();
void ResetTransformHierarchyChangeDispatchForTests();
