/*
 * Tests the storage blocks that hold transform trees and the maths computed from them. The first
 * tests work on a bare block and on scale kinds; the middle ones compare world values from
 * separate routes, such as points, matrices and the batch call, with each other or with products
 * composed by hand. The last ones move transforms within and between blocks and check the links,
 * capacities, scene roots and number of live blocks. Comparisons are mostly approximate, but exact
 * where two routes must agree to the last bit or where a zero is expected.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include "Runtime/Transform/TransformMath.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"

namespace
{
TEST(TransformHierarchyStorage, CreateLaysOutOneBlockWithTheFreeListInSlotOrder)
{
    // No transform owns this block, so the test must destroy it itself at the end.
    TransformHierarchy* block = TransformHierarchy::Create(5, kMemTransform);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->firstFree, 0);
    EXPECT_EQ(block->dispatchIndex, -1);
    for (int32_t i = 0; i < 5; ++i)
    {
        // The free list is doubly linked: for five slots the previous links run -1, 0, 1, 2, 3 and
        // the next links 1, 2, 3, 4, -1.
        EXPECT_EQ(block->prevIndices[i], i - 1);
        EXPECT_EQ(block->nextIndices[i], i < 4 ? i + 1 : -1);
    }
    // Every array lies inside the one allocation that starts at the record.
    const uintptr_t begin = reinterpret_cast<uintptr_t>(block);
    // The end is taken from prevIndices, so the check on nextIndices below relies on prevIndices
    // lying behind it in the block.
    const uintptr_t end = reinterpret_cast<uintptr_t>(block->prevIndices + 5);
    EXPECT_GT(reinterpret_cast<uintptr_t>(block->localTransforms), begin);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block->localTransforms) % 16, 0u);
    EXPECT_LT(reinterpret_cast<uintptr_t>(block->nextIndices), end);
    // The second argument is the last slot taken, not a count: slots 0 and 1 leave together, the
    // free list starts at 2, and the taken chain is cut after 1.
    TakeFreeSlots(*block, 1);
    EXPECT_EQ(block->firstFree, 2);
    EXPECT_EQ(block->prevIndices[2], -1);
    EXPECT_EQ(block->nextIndices[1], -1);
    TransformHierarchy::Destroy(block);
    // Destroying null must do nothing.
    TransformHierarchy::Destroy(nullptr);
}

TEST(TransformHierarchyStorage, ScaleKinds)
{
    struct Case
    {
        Vector3f scale;
        int kind;
    };
    // One or three negative axes give 6, while two give plain kNonUniformScale because an even
    // number of mirrorings cancels. Equal negative axes do not count as uniform, and 1.00005 is
    // close enough to 1 to count as no scale.
    const Case cases[] = {
        {Vector3f(2, 2, 2), kUniformScale},      {Vector3f(1, 1, 1.00005f), kNoScale}, {Vector3f(1, 2, 1), kNonUniformScale},
        {Vector3f(-1, 1, 1), 6},                 {Vector3f(1, 1, 1), kNoScale},        {Vector3f(2, 1, 1), kNonUniformScale},
        {Vector3f(-1, -1, 1), kNonUniformScale}, {Vector3f(-2, -2, -2), 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeScaleKind(c.scale), c.kind) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
}

class TransformHierarchyTest : public TransformTest
{
};

TEST_F(TransformHierarchyTest, RootWorldValuesEqualLocalValues)
{
    Transform* root = Make("root");
    root->SetLocalPosition(Vector3f(1, 2, 3));
    root->SetLocalRotation(AxisAngle(Vector3f::yAxis, 0.5f));
    root->SetLocalScale(Vector3f(2, 3, 4));
    ExpectNear(root->GetPosition(), Vector3f(1, 2, 3));
    EXPECT_TRUE(CompareApproximately(root->GetRotation(), AxisAngle(Vector3f::yAxis, 0.5f), kTransformEpsilon));
    ExpectNear(root->GetWorldScaleLossy(), Vector3f(2, 3, 4));
}

TEST_F(TransformHierarchyTest, WorldValuesMatchTheComposedMatrices)
{
    Transform* a = Make("a");
    Transform* b = Make("b", a);
    Transform* c = Make("c", b);
    a->SetLocalPosition(Vector3f(1, 0, 0));
    a->SetLocalRotation(AxisAngle(Vector3f::zAxis, 1.0f));
    a->SetLocalScale(Vector3f(2, 2, 2));
    b->SetLocalPosition(Vector3f(0, 3, 0));
    b->SetLocalRotation(AxisAngle(Vector3f::xAxis, 0.3f));
    c->SetLocalPosition(Vector3f(0, 0, 1));
    // Each check pairs two routes to the same value: the matrix with the point functions, or a
    // transform with its inverse.
    const Matrix4x4f m = c->GetLocalToWorldMatrix();
    ExpectNear(m.GetPosition(), c->GetPosition());
    ExpectNear(m.MultiplyPoint3(Vector3f(1, 2, 3)), c->TransformPoint(Vector3f(1, 2, 3)));
    const Matrix4x4f inverse = c->GetWorldToLocalMatrix();
    ExpectNear(inverse.MultiplyPoint3(c->TransformPoint(Vector3f(1, 2, 3))), Vector3f(1, 2, 3));
    ExpectNear(c->InverseTransformPoint(c->TransformPoint(Vector3f(4, 5, 6))), Vector3f(4, 5, 6));
    ExpectNear(c->InverseTransformDirection(c->TransformDirection(Vector3f(0, 1, 0))), Vector3f(0, 1, 0));
    // Only the topmost transform is scaled, so its 2, 2, 2 reaches the grandchild unchanged and
    // the combined kind stays uniform.
    ExpectNear(c->GetWorldScaleLossy(), Vector3f(2, 2, 2));
    EXPECT_EQ(c->GetCombinedScaleKind(), kUniformScale);
    Vector3f p;
    Quaternionf q;
    c->GetPositionAndRotation(p, q);
    ExpectNear(p, c->GetPosition());
    // The pair without scale has to be inverse to each other on its own, independently of the
    // scaled matrices.
    const Matrix4x4f noScale = c->GetLocalToWorldMatrixNoScale();
    const Matrix4x4f noScaleInverse = c->GetWorldToLocalMatrixNoScale();
    ExpectNear(noScaleInverse.MultiplyPoint3(noScale.MultiplyPoint3(Vector3f(1, 2, 3))), Vector3f(1, 2, 3));
}

TEST_F(TransformHierarchyTest, LocalToWorldEqualsTheProductOfLocalMatrices)
{
    Transform* a = Make("a");
    Transform* b = Make("b", a);
    Transform* c = Make("c", b);
    b->SetLocalPosition(Vector3f(0, 3, 1));
    b->SetLocalRotation(AxisAngle(Vector3f::xAxis, 0.3f));
    c->SetLocalPosition(Vector3f(1, 0, 2));
    c->SetLocalScale(Vector3f(1, 2, 3));
    a->SetLocalRotation(AxisAngle(Vector3f::zAxis, 1.0f));
    // Uniform ancestors take the shear-free path, the others the matrix path.
    for (const Vector3f& scale : {Vector3f(2, 2, 2), Vector3f(1, 3, 0.5f), Vector3f(-2, -2, -2)})
    {
        // Only the top scale changes between passes, so the same children run under uniform,
        // non-uniform and mirrored ancestors.
        a->SetLocalScale(scale);
        Matrix4x4f expected;
        expected.SetTRS(a->GetLocalPosition(), a->GetLocalRotation(), a->GetLocalScale());
        // Builds the expected matrix from the top down, a times b and then times c, so the order
        // of this list matters.
        for (Transform* t : {b, c})
        {
            Matrix4x4f local;
            local.SetTRS(t->GetLocalPosition(), t->GetLocalRotation(), t->GetLocalScale());
            Matrix4x4f product;
            // The result goes into a separate matrix, so the multiplication does not overwrite an
            // operand that it is still reading.
            MultiplyMatrices3x4(expected, local, product);
            expected = product;
        }
        EXPECT_TRUE(CompareApproximately(c->GetLocalToWorldMatrix(), expected, 1e-4f)) << scale.y;
        // The batch form reuses parents listed before their children, and stands alone otherwise.
        const TransformAccess accesses[] = {a->GetTransformAccess(), b->GetTransformAccess(), c->GetTransformAccess(),
                                            c->GetTransformAccess(), b->GetTransformAccess()};
        // The list names c and b a second time, child before parent, so repeated entries must each
        // get a full result in their own place.
        Matrix4x4f batch[5];
        CalculateLocalToWorldMatrices(accesses, 5, batch);
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(CompareApproximately(batch[i], CalculateLocalToWorldMatrix(accesses[i]), 1e-4f)) << i;
    }
}

TEST_F(TransformHierarchyTest, BatchComposesChildrenExactlyAsTheScalarProduct)
{
    // The batch composes a listed child with four-lane maths: every element
    // must come out as the scalar SetTRS and MultiplyMatrices3x4 give it.
    Transform* root = Make("root");
    Transform* child = Make("child", root);
    Transform* grandchild = Make("grandchild", child);
    // The values mix signs, a zero scale axis and magnitudes from 1e-6 to 1e3, so that a different
    // order of operations would show up as different rounding.
    root->SetLocalPosition(Vector3f(3, -1, 2));
    root->SetLocalRotation(AxisAngle(Normalize(Vector3f(1, 2, 3)), 0.9f));
    root->SetLocalScale(Vector3f(1, -2, 0.5f));
    child->SetLocalPosition(Vector3f(-0.25f, 7, 1e3f));
    child->SetLocalRotation(AxisAngle(Vector3f::yAxis, -2.1f));
    child->SetLocalScale(Vector3f(0, 4, 1e-3f));
    grandchild->SetLocalPosition(Vector3f(1e-6f, 2, -3));
    grandchild->SetLocalRotation(AxisAngle(Normalize(Vector3f(-1, 0.5f, 2)), 3.0f));
    grandchild->SetLocalScale(Vector3f(2, 2, -7));
    const TransformAccess accesses[] = {root->GetTransformAccess(), child->GetTransformAccess(), grandchild->GetTransformAccess()};
    Matrix4x4f batch[3];
    CalculateLocalToWorldMatrices(accesses, 3, batch);
    // Starts at 1 because the root has no listed parent to be composed with.
    for (int i = 1; i < 3; ++i)
    {
        Transform* t = i == 1 ? child : grandchild;
        Matrix4x4f local;
        local.SetTRS(t->GetLocalPosition(), t->GetLocalRotation(), t->GetLocalScale());
        Matrix4x4f expected;
        // Uses the batch's own parent result as the left operand, so each level tests a single
        // composition and earlier rounding cannot blur the exact comparison.
        MultiplyMatrices3x4(batch[i - 1], local, expected);
        for (int e = 0; e < 16; ++e)
            EXPECT_EQ(batch[i].m_Data[e], expected.m_Data[e]) << i << " element " << e;
    }
}

TEST_F(TransformHierarchyTest, MirroringParentKeepsWorldRotationPure)
{
    Transform* parent = Make("parent");
    Transform* child = Make("child", parent);
    parent->SetLocalScale(Vector3f(-1, 1, 1));
    const Quaternionf local = AxisAngle(Normalize(Vector3f(1, 1, 1)), 0.7f);
    child->SetLocalRotation(local);
    // A rotation cannot hold a mirroring, so the parent's flip on x is carried into the quaternion
    // instead: y and z change sign while x and w stay.
    const Quaternionf world = child->GetRotation();
    EXPECT_NEAR(world.x, local.x, kTransformEpsilon);
    EXPECT_NEAR(world.y, -local.y, kTransformEpsilon);
    EXPECT_NEAR(world.z, -local.z, kTransformEpsilon);
    EXPECT_NEAR(world.w, local.w, kTransformEpsilon);
    child->SetLocalRotation(Quaternionf::identity);
    // With the child's rotation at identity, only the parent's mirroring is left, and it turns the
    // x direction around.
    ExpectNear(child->TransformDirection(Vector3f(1, 0, 0)), Vector3f(-1, 0, 0));
    EXPECT_EQ(child->GetCombinedScaleKind(), kNonUniformScale | kOddNegativeScale);
    // Two odd-negative levels cancel.
    child->SetLocalScale(Vector3f(1, -1, 1));
    // The parent mirrors x and the child mirrors y. Two mirrorings restore the handedness, so the
    // odd flag must be off again.
    EXPECT_EQ(child->GetCombinedScaleKind() & kOddNegativeScale, 0);
}

TEST_F(TransformHierarchyTest, ZeroScaleInvertsToZeroNotInfinity)
{
    Transform* parent = Make("parent");
    Transform* child = Make("child", parent);
    // The tiny scale must be treated like zero. Plain division would turn the x value 5 into 5e10,
    // which is finite but useless.
    for (const float tiny : {0.0f, 1e-10f})
    {
        parent->SetLocalScale(Vector3f(tiny, 1, 1));
        const Vector3f local = child->InverseTransformPoint(Vector3f(5, 2, 3));
        EXPECT_EQ(local.x, 0.0f);
        // The collapsed axis must not affect the others, which have scale 1 and pass through.
        EXPECT_NEAR(local.y, 2.0f, kTransformEpsilon);
        const Matrix4x4f m = child->GetWorldToLocalMatrix();
        for (const float v : m.m_Data)
            EXPECT_TRUE(std::isfinite(v));
        EXPECT_EQ(m.MultiplyPoint3(Vector3f(5, 2, 3)).x, 0.0f);
    }
}

// Every storage move keeps every invariant.
TEST_F(TransformHierarchyTest, InvariantsHoldAfterEveryMove)
{
    Transform* a = Make("a");
    Transform* a1 = Make("a1", a);
    Transform* a2 = Make("a2", a);
    Transform* a11 = Make("a11", a1);
    Transform* b = Make("b");
    Transform* b1 = Make("b1", b);
    Transform* c = Make("c");
    // One step of the sequence: what to run and the roots whose trees are checked after it.
    struct Move
    {
        const char* name;
        std::function<void()> run;
        std::vector<Transform*> roots;
    };
    // The steps build on each other, so reordering or removing one changes the start of the next.
    // For example, once a2 has moved to c, it has taken a11 and b along, which is why b can become
    // a root in the step after that.
    const std::vector<Move> moves = {
        {"root gets a parent", [&] { EXPECT_TRUE(b->SetParent(a2, Transform::kLocalPositionStays)); }, {a, c}},
        {"child moves inside its block", [&] { EXPECT_TRUE(a11->SetParent(a2, Transform::kLocalPositionStays)); }, {a, c}},
        {"child moves to another block", [&] { EXPECT_TRUE(a2->SetParent(c, Transform::kLocalPositionStays)); }, {a, c}},
        {"child becomes a root", [&] { EXPECT_TRUE(b->SetParent(nullptr, Transform::kLocalPositionStays)); }, {a, b, c}},
        {"child to another block keeping its world pose", [&] { EXPECT_TRUE(a11->SetParent(c, Transform::kWorldPositionStays)); }, {a, b, c}},
        {"sibling index", [&] { a11->SetSiblingIndex(0); }, {a, b, c}},
        {"sibling index past the end", [&] { a11->SetSiblingIndex(10); }, {a, b, c}},
        {"resize", [&] { a->Resize(9); }, {a, b, c}},
        {"rebuild", [&] { c->DissolveHierarchy(); c->RebuildHierarchy(); }, {a, b, c}},
        {"detach for destroy", [&] { b1->DetachForDestroy(); }, {a, c}},
    };
    for (const Move& move : moves)
    {
        move.run();
        // Compared with an empty text instead of a flag, so a failure prints what CheckTree
        // returned along with the name of the step.
        for (Transform* root : move.roots)
            EXPECT_EQ(CheckTree(root), "") << move.name << " (tree of " << root->GetName() << ")";
    }
    EXPECT_EQ(a11->GetParent(), c);
    // The children of c are a2 and a11. Index 0 put a11 first, then index 10 was cut back to the
    // last place, which is 1, and the rebuild kept that order.
    EXPECT_EQ(c->GetChild(1), a11);
    // The capacity set by the resize step must survive the later ones, although the tree of a
    // holds far fewer than nine transforms by then.
    EXPECT_EQ(a->GetHierarchyUnchecked()->capacity, 9u);
}

TEST_F(TransformHierarchyTest, AttachingToAFullBlockGrowsToTwiceTheNeededCount)
{
    Transform* a = Make("a");
    Make("a1", a);
    Make("a2", a);
    // Leaves one free slot beside the three in use, too few for the three that arrive below.
    a->Resize(4);
    Transform* b = Make("b");
    Make("b1", b);
    Make("b2", b);
    ASSERT_EQ(a->GetHierarchyTransformCount(), 3u);
    ASSERT_TRUE(b->SetParent(a, Transform::kLocalPositionStays));
    // Three present plus three arriving make 6, and the new block gets twice that, so 12.
    EXPECT_EQ(a->GetHierarchyUnchecked()->capacity, 12u);
    EXPECT_EQ(a->GetHierarchyTransformCount(), 6u);
    EXPECT_EQ(CheckTree(a), "");
}

TEST_F(TransformHierarchyTest, DetachedChildGetsABlockOfItsSubtreeSizeAndASceneRootEntry)
{
    Transform* a = Make("a");
    Transform* a1 = Make("a1", a);
    Make("a11", a1);
    Make("a12", a1);
    // Only a counts as a scene root; its descendants are not in the list.
    EXPECT_EQ(m_Scene->GetRootCount(), 1u);
    ASSERT_TRUE(a1->SetParent(nullptr));
    // The new block fits the detached subtree exactly: a1, a11 and a12, with no spare slot.
    EXPECT_EQ(a1->GetHierarchyUnchecked()->capacity, 3u);
    EXPECT_NE(a1->GetHierarchyUnchecked(), a->GetHierarchyUnchecked());
    EXPECT_TRUE(a1->IsSceneRoot());
    // A new root joins at the end of the list.
    EXPECT_EQ(m_Scene->GetRootAt(1), a1);
    EXPECT_EQ(m_Scene->GetRootCount(), 2u);
    EXPECT_EQ(CheckTree(a), "");
    EXPECT_EQ(CheckTree(a1), "");
}

TEST_F(TransformHierarchyTest, BlocksAreFreedWithTheirTrees)
{
    // The count covers the whole process, so the test compares against this starting value.
    const uint64_t before = GetLiveTransformHierarchyCount();
    Transform* a = Make("a");
    Transform* b = Make("b");
    EXPECT_EQ(GetLiveTransformHierarchyCount(), before + 2);
    // Joining trees frees the block of the former root, and detaching below allocates a new one,
    // so the count follows the number of trees.
    ASSERT_TRUE(b->SetParent(a));
    EXPECT_EQ(GetLiveTransformHierarchyCount(), before + 1);
    ASSERT_TRUE(b->SetParent(nullptr));
    EXPECT_EQ(GetLiveTransformHierarchyCount(), before + 2);
    // With b detached, a is alone in its block, so destroying it must free that block and leave
    // only b's.
    DestroySingleObject(a->GetGameObjectPtr());
    DestroySingleObject(a);
    EXPECT_EQ(GetLiveTransformHierarchyCount(), before + 1);
}
}
