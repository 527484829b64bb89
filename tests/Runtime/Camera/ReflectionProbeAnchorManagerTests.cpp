// Probe anchors: reference counts, anchors resolved once their transform
// is loaded, positions following moves and re-parenting.
#include <gtest/gtest.h>
#include "Runtime/Camera/ReflectionProbeAnchorManager.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"

namespace ReflectionProbeAnchorManagerTests
{
// The manager keeps a reference-counted record for each anchor transform, with a cached position
// that its Update refreshes. An anchor is added by instance ID, so it can be registered before its
// transform exists, and then stays pending until an Update finds the object. Once resolved, the
// transform is registered with two change dispatchers, one for moves and one for hierarchy
// changes. The tests add, move, re-parent and remove anchors, and check the record, the cached
// position and that registration. The manager is created after the transform system and destroyed
// before it.
class ReflectionProbeAnchorManagerTest : public TransformTest
{
protected:
    void SetUp() override
    {
        TransformTest::SetUp();
        ReflectionProbeAnchorManager::Create();
    }
    void TearDown() override
    {
        ReflectionProbeAnchorManager::Destroy();
        TransformTest::TearDown();
    }
    ReflectionProbeAnchorManager& Manager() { return *GetReflectionProbeAnchorManager(); }
    // True only if both dispatchers, for moves and for hierarchy changes, have the manager's
    // systems registered at this transform. The access is fetched anew on each call, because
    // re-parenting can change the hierarchy and the index.
    bool IsTracked(Transform& transform)
    {
        const TransformAccess access = transform.GetTransformAccess();
        return GetTransformChangeDispatch().IsSystemInterested(*access.hierarchy, access.index, Manager().GetChangeSystem()) &&
               GetTransformHierarchyChangeDispatch().IsSystemInterested(*access.hierarchy, access.index, Manager().GetHierarchyChangeSystem());
    }
};

// Two additions need two removals: the count goes 2, 1, and then the record and the tracking
// disappear together.
TEST_F(ReflectionProbeAnchorManagerTest, TheSameAnchorTwiceIsCountedAndOneRemovalKeepsItTracked)
{
    Transform* anchor = Make("Anchor");
    anchor->SetPosition(Vector3f(1, 2, 3));
    Manager().AddAnchor(anchor->GetInstanceID());
    Manager().AddAnchor(anchor->GetInstanceID());
    // ID 0 means no object, so it must not create a record or disturb the count of the other
    // anchor.
    Manager().AddAnchor(0);
    const ReflectionProbeAnchorManager::Anchor* record = Manager().FindAnchor(anchor->GetInstanceID());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->refCount, 2);
    // The transform is already in memory, so it is resolved while being added and its position can
    // be read without an Update.
    EXPECT_EQ(record->needsResolve, 0);
    EXPECT_EQ(Manager().GetAnchorPosition(*anchor), Vector3f(1, 2, 3));
    EXPECT_TRUE(IsTracked(*anchor));

    Manager().RemoveAnchor(anchor->GetInstanceID());
    EXPECT_TRUE(Manager().HasAnchor(*anchor));
    EXPECT_TRUE(IsTracked(*anchor));
    EXPECT_EQ(Manager().FindAnchor(anchor->GetInstanceID())->refCount, 1);
    Manager().RemoveAnchor(anchor->GetInstanceID());
    EXPECT_FALSE(Manager().HasAnchor(*anchor));
    EXPECT_FALSE(IsTracked(*anchor));
    // Removing an anchor that is already gone, and then ID 0, has to pass without effect.
    Manager().RemoveAnchor(anchor->GetInstanceID());
    Manager().RemoveAnchor(0);
}

// The record exists from the start but has no transform behind it. An Update that finds nothing
// leaves it pending, to be tried again by the next one.
TEST_F(ReflectionProbeAnchorManagerTest, AnAnchorNotYetInMemoryIsResolvedByTheFirstUpdateAfterLoading)
{
    // Reserves an ID for which no object exists yet, as for a transform that is still to be
    // loaded.
    const int32_t id = AllocateNextLowestInstanceID();
    Manager().AddAnchor(id);
    EXPECT_EQ(Manager().FindAnchor(id)->needsResolve, 1);
    EXPECT_EQ(Manager().GetPendingCount(), 1u);
    Manager().Update();
    EXPECT_EQ(Manager().FindAnchor(id)->needsResolve, 1) << "still not loaded";

    const Type* type = Transform::GetClassType();
    // The transform is created under the reserved ID, which is the only link between it and the
    // waiting record.
    Transform* loaded = static_cast<Transform*>(Object::Produce(type, type, id, kMemBaseObject, kCreateRegistered));
    ASSERT_NE(loaded, nullptr);
    GameObject* go = NewRegisteredObject<GameObject>();
    go->AddComponentInternal(loaded);
    go->SetSelfActive(true);
    // Set before the Update, which reads the position when it resolves the anchor.
    loaded->SetPosition(Vector3f(4, 0, 0));
    Manager().Update();
    EXPECT_EQ(Manager().FindAnchor(id)->needsResolve, 0);
    EXPECT_EQ(Manager().GetPendingCount(), 0u);
    EXPECT_EQ(Manager().GetAnchorPosition(*loaded), Vector3f(4, 0, 0));
    EXPECT_TRUE(IsTracked(*loaded));

    // Removing an anchor that was never resolved forgets it.
    const int32_t never = AllocateNextLowestInstanceID();
    Manager().AddAnchor(never);
    Manager().RemoveAnchor(never);
    // The pending count has to drop along with the record, although no Update ever ran for this
    // anchor.
    EXPECT_EQ(Manager().GetPendingCount(), 0u);
    EXPECT_EQ(Manager().FindAnchor(never), nullptr);
}

// Positions are cached, so a move is visible only after the next Update. Re-parenting is noticed
// at once, but only as a mark that the anchor must be resolved again.
TEST_F(ReflectionProbeAnchorManagerTest, MovesAndReparentingReachTheNextUpdate)
{
    Transform* parent = Make("Parent");
    parent->SetPosition(Vector3f(10, 0, 0));
    Transform* anchor = Make("Anchor");
    anchor->SetPosition(Vector3f(1, 0, 0));
    Manager().AddAnchor(anchor->GetInstanceID());
    Manager().Update();

    anchor->SetPosition(Vector3f(2, 0, 0));
    EXPECT_EQ(Manager().GetAnchorPosition(*anchor), Vector3f(1, 0, 0)) << "until the update";
    Manager().Update();
    EXPECT_EQ(Manager().GetAnchorPosition(*anchor), Vector3f(2, 0, 0));

    // The local position (2, 0, 0) is kept, so under a parent at x = 10 the anchor ends up at x =
    // 12.
    ASSERT_TRUE(anchor->SetParent(parent, Transform::kLocalPositionStays));
    // Marked during SetParent itself, before any Update, because the record's place in the old
    // hierarchy no longer holds.
    EXPECT_EQ(Manager().FindAnchor(anchor->GetInstanceID())->needsResolve, 1);
    Manager().Update();
    EXPECT_EQ(Manager().FindAnchor(anchor->GetInstanceID())->needsResolve, 0);
    EXPECT_EQ(Manager().GetAnchorPosition(*anchor), Vector3f(12, 0, 0));
    EXPECT_TRUE(IsTracked(*anchor));

    // Only the parent is moved. The anchor's local x of 2 now gives 20 + 2 = 22.
    parent->SetPosition(Vector3f(20, 0, 0));
    Manager().Update();
    EXPECT_EQ(Manager().GetAnchorPosition(*anchor), Vector3f(22, 0, 0)) << "a parent's move moves the anchor";
    Manager().RemoveAnchor(anchor->GetInstanceID());
}
} // namespace ReflectionProbeAnchorManagerTests
