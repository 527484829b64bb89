/*
 * Checks how world-space poses are written into a transform hierarchy and read back through the
 * local values. Poses arrive through SetWorldTRS directly, through SetParent with the world
 * position kept, and through rotation about an axis or moving a point. Every test builds a small
 * tree with the fixture's Make. The last one also registers two callbacks, which log into one
 * shared vector, to see which change reports a reparent sends and in what order.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Transform/TransformMath.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"

namespace
{
// Both callbacks append here in call order, so one comparison covers which reports came and their
// sequence. It outlives each step, hence the clear before every measured SetParent.
std::vector<uint32_t> gKinds;

void RecordMoved(const TransformAccess*, uint32_t) { gKinds.push_back(kHierarchyChangeStorageMoved); }
void RecordParent(const TransformAccess*, uint32_t) { gKinds.push_back(kHierarchyChangeParent); }

class TransformWorldPoseTest : public TransformTest
{
};

TEST_F(TransformWorldPoseTest, RootTakesTheWorldValuesAndTheScaleDiagonal)
{
    Transform* root = Make("root");
    TransformAccess access = root->GetTransformAccess();
    Matrix3x3f scale = Matrix3x3f::identity;
    scale.Get(0, 0) = 2;
    scale.Get(1, 1) = 3;
    scale.Get(2, 2) = 4;
    const Quaternionf rotation = AxisAngle(Vector3f::yAxis, 0.4f);
    // The rotation is passed at twice unit length, yet the stored one must match the unit
    // rotation, so the length has to be divided out.
    EXPECT_TRUE(SetWorldTRS(*access.hierarchy, 0, Vector3f(1, 2, 3), rotation * 2.0f, scale));
    ExpectNear(root->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_TRUE(CompareApproximately(root->GetLocalRotation(), rotation, kTransformEpsilon));
    ExpectNear(root->GetLocalScale(), Vector3f(2, 3, 4));
    // The same pose again changes nothing.
    EXPECT_FALSE(SetWorldTRS(*access.hierarchy, 0, Vector3f(1, 2, 3), root->GetLocalRotation(), root->GetWorldScale()));
    // A rotation of (almost) no length is stored as the identity.
    SetWorldTRS(*access.hierarchy, 0, Vector3f(1, 2, 3), Quaternionf(1e-16f, 0, 0, 0), scale);
    EXPECT_EQ(root->GetLocalRotation(), Quaternionf::identity);
}

TEST_F(TransformWorldPoseTest, ZeroParentScaleGivesZeroOnThatAxis)
{
    Transform* parent = Make("parent");
    // Only x is zero. Dividing the world value by the parent scale would give infinity there,
    // while y stays 6 / 1 = 6.
    parent->SetLocalScale(Vector3f(0, 1, 1));
    Transform* child = Make("child", parent);
    const TransformAccess access = child->GetTransformAccess();
    // The child lives in its parent's hierarchy, so its own index is passed, where the root test
    // could pass 0.
    SetWorldTRS(*access.hierarchy, static_cast<int32_t>(access.index), Vector3f(5, 6, 7), Quaternionf::identity, Matrix3x3f::identity);
    const Vector3f position = child->GetLocalPosition();
    const Vector3f scale = child->GetLocalScale();
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_NEAR(position.y, 6.0f, kTransformEpsilon);
    EXPECT_EQ(scale.x, 0.0f);
    EXPECT_NEAR(scale.y, 1.0f, kTransformEpsilon);
}

TEST_F(TransformWorldPoseTest, WorldPoseSurvivesReparentingUnderRotatedScaledParents)
{
    Transform* a = Make("a");
    a->SetLocalPosition(Vector3f(3, -1, 2));
    a->SetLocalRotation(AxisAngle(Normalize(Vector3f(1, 2, 3)), 0.8f));
    // The scale is uniform, so the rotations below it add no skew and the world scale of 1 can be
    // met exactly by a local 1 / 2 = 0.5.
    a->SetLocalScale(Vector3f(2, 2, 2));
    Transform* b = Make("b", a);
    b->SetLocalRotation(AxisAngle(Vector3f::xAxis, -0.5f));
    Transform* moved = Make("moved");
    moved->SetLocalPosition(Vector3f(1, 2, 3));
    moved->SetLocalRotation(AxisAngle(Vector3f::zAxis, 0.3f));
    moved->SetLocalScale(Vector3f(1, 1, 1));
    const Vector3f position = moved->GetPosition();
    const Quaternionf rotation = moved->GetRotation();
    ASSERT_TRUE(moved->SetParent(b, Transform::kWorldPositionStays));
    ExpectNear(moved->GetPosition(), position);
    EXPECT_TRUE(CompareApproximately(moved->GetRotation(), rotation, 1e-4f));
    ExpectNear(moved->GetWorldScaleLossy(), Vector3f(1, 1, 1));
    ExpectNear(moved->GetLocalScale(), Vector3f(0.5f, 0.5f, 0.5f));
}

TEST_F(TransformWorldPoseTest, RotateAroundAndMovePointTo)
{
    Transform* parent = Make("parent");
    parent->SetLocalRotation(AxisAngle(Vector3f::yAxis, 1.0f));
    Transform* t = Make("t", parent);
    const Quaternionf before = t->GetRotation();
    // The axis has length 5 but turns like the unit z axis. The turn is applied in world space, to
    // the left of the old rotation; the parent's own rotation makes a local-space turn come out
    // differently.
    t->RotateAroundInternal(Vector3f(0, 0, 5), 0.5f);
    EXPECT_TRUE(CompareApproximately(t->GetRotation(), AxisAngle(Vector3f::zAxis, 0.5f) * before, 1e-4f));
    const Quaternionf now = t->GetRotation();
    // A zero axis has no direction to normalise, so the call must leave the rotation as it was.
    t->RotateAroundInternal(Vector3f::zero, 1.0f);
    EXPECT_TRUE(CompareApproximately(t->GetRotation(), now, 1e-5f));
    // The first argument is the world target, the second a point in local space that must land on
    // it.
    t->MovePointTo(Vector3f(10, 0, 0), Vector3f(0, 1, 0));
    ExpectNear(t->TransformPoint(Vector3f(0, 1, 0)), Vector3f(10, 0, 0));
}

TEST_F(TransformWorldPoseTest, StorageMovedIsReportedOnlyWhenSlotsChangeBlocks)
{
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    const int32_t moved = dispatch.RegisterSystem("gMoved", kHierarchyChangeStorageMoved, &RecordMoved);
    const int32_t parented = dispatch.RegisterSystem("gParent", kHierarchyChangeParent, &RecordParent);
    Transform* a = Make("a");
    Transform* b = Make("b", a);
    Transform* c = Make("c", a);
    TransformHierarchy& block = *c->GetTransformAccess().hierarchy;
    // Interest is set per slot and per system; only this slot is marked for the two callbacks.
    dispatch.SetSystemInterested(block, c->GetSlotUnchecked(), moved, true);
    dispatch.SetSystemInterested(block, c->GetSlotUnchecked(), parented, true);
    gKinds.clear();
    // The new parent sits in the same block as c, so the slot stays and only the parent report is
    // due.
    ASSERT_TRUE(c->SetParent(b));
    EXPECT_EQ(gKinds, std::vector<uint32_t>{kHierarchyChangeParent});
    gKinds.clear();
    // As a root, c needs a block of its own. The storage report must come before the parent
    // report.
    ASSERT_TRUE(c->SetParent(nullptr));
    EXPECT_EQ(gKinds, (std::vector<uint32_t>{kHierarchyChangeStorageMoved, kHierarchyChangeParent}));
}
}
