#pragma once
// The world positions of the transforms renderers name as probe anchors,
// kept current through a transform change system (moves) and a hierarchy
// change system (re-parenting), so that node filling reads a position
// without walking the hierarchy. Anchors named before their transform is in
// memory are resolved by a later Update. Main thread only.
#include <cstdint>
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Containers/hash_set.h"
#include "Runtime/Math/Vector3.h"

class Transform;
struct TransformAccess;

class ReflectionProbeAnchorManager
{
public:
    static constexpr const char* kChangeSystem = "ReflectionProbeAnchorManager::kChangeSystem";
    static constexpr const char* kHierarchyChangeSystem = "ReflectionProbeAnchorManager::kHierarchyChangeSystem";

    struct Anchor
    {
        int32_t needsResolve = 1;
        int32_t refCount = 0;
        Vector3f position{0, 0, 0};
    };

    // Module start-up and shut-down: the one instance and its two systems.
    static void Create();
    static void Destroy();

    // Id 0 is ignored.
    void AddAnchor(int32_t instanceID);
    void RemoveAnchor(int32_t instanceID);
    // Resolves pending anchors, then recomputes the moved ones.
    void Update();

    bool HasAnchor(const Transform& transform) const;
    // (0, 0, 0) for a transform that is no anchor.
    Vector3f GetAnchorPosition(const Transform& transform) const;
    const Anchor* FindAnchor(int32_t instanceID) const;
    uint32_t GetPendingCount() const { return static_cast<uint32_t>(m_Pending.size()); }
    int32_t GetChangeSystem() const { return m_ChangeSystem; }
    int32_t GetHierarchyChangeSystem() const { return m_HierarchySystem; }

private:
    ReflectionProbeAnchorManager();
    ~ReflectionProbeAnchorManager();
    static void OnHierarchyChanged(const TransformAccess* accesses, uint32_t count);
    void SetInterest(Transform& transform, bool interested) const;
    // Stores the position and clears needsResolve when the transform is in memory.
    bool Resolve(int32_t instanceID, Anchor& anchor);

    core::hash_map<int32_t, Anchor> m_Anchors{kMemDefault};
    core::hash_set<int32_t> m_Pending{kMemDefault};
    int32_t m_ChangeSystem = -1;
    int32_t m_HierarchySystem = -1;
};

// Null outside the module's lifetime.
ReflectionProbeAnchorManager* GetReflectionProbeAnchorManager();
