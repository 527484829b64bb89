/*
 * Checks how anchors, size delta, pivot and anchored position give a rect and a local position,
 * and how writes to the local position find their way back into the anchored position. That
 * folding is lazy: a later read or the update hook settles what is pending. Several tests
 * therefore call GetRect first and then clear the shared probe list, so that the messages left
 * come from the step under test. Derived values are compared with a tolerance, stored ones mostly
 * exactly.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "tests/Runtime/Transform/RectTransformTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
// An absolute tolerance that suits coordinates up to a few hundred, where neighbouring floats are
// about 3e-5 apart.
constexpr float kEpsilon = 1e-4f;

void ExpectRect(const Rectf& actual, const Rectf& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kEpsilon);
    EXPECT_NEAR(actual.y, expected.y, kEpsilon);
    EXPECT_NEAR(actual.width, expected.width, kEpsilon);
    EXPECT_NEAR(actual.height, expected.height, kEpsilon);
}

void ExpectClose(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, kEpsilon);
    EXPECT_NEAR(a.y, b.y, kEpsilon);
    EXPECT_NEAR(a.z, b.z, kEpsilon);
}

void ExpectClose(const Vector2f& a, const Vector2f& b)
{
    EXPECT_NEAR(a.x, b.x, kEpsilon);
    EXPECT_NEAR(a.y, b.y, kEpsilon);
}

// Steps upwards towards 1e30, so a negative start moves closer to zero: from -1 the result has a
// magnitude just below 1. Zero steps return the value unchanged.
float StepUlps(float value, int steps)
{
    for (int i = 0; i < steps; ++i)
        value = std::nextafter(value, 1e30f);
    return value;
}
}

TEST_F(RectTransformTest, DefaultChildOfDefaultParentSitsOnTheParentsCentre)
{
    RectTransform* parent = MakeRect("parent");
    ExpectRect(parent->GetRect(), Rectf(-50, -50, 100, 100));
    RectTransform* child = MakeRect("child", parent);

    Vector2f cornerMin, cornerMax;
    // Both default anchors are (0.5, 0.5), so each corner is -50 + 0.5 * 100 = 0 on both axes.
    child->GetAnchorCorners(cornerMin, cornerMax);
    ExpectClose(cornerMin, Vector2f(0, 0));
    ExpectClose(cornerMax, Vector2f(0, 0));
    ExpectRect(child->GetRect(), Rectf(-50, -50, 100, 100));
    ExpectClose(child->GetLocalPosition(), Vector3f(0, 0, 0));
}

// The size is the anchor span plus the size delta, and the local position is the pivot's point
// between the anchor corners plus the anchored position. For "top right corner" both corners are
// (100, 50), so an offset of (5, 5) gives (105, 55). For "bottom half" the corners are (-100, -50)
// and (100, 0); pivot (0.5, 0) picks (0, -50) between them.
TEST_F(RectTransformTest, RectFollowsAnchorsSizeDeltaAndPivotOfTheParentRect)
{
    struct Case
    {
        const char* name;
        Vector2f anchorMin, anchorMax, sizeDelta, pivot, anchored;
        Rectf rect;
        Vector3f local;
    };
    // Parent rect (-100, -50, 200, 100).
    const Case cases[] = {
        {"stretched", {0, 0}, {1, 1}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {-100, -50, 200, 100}, {0, 0, 0}},
        {"stretched and padded", {0, 0}, {1, 1}, {-20, -10}, {0.5f, 0.5f}, {0, 0}, {-90, -45, 180, 90}, {0, 0, 0}},
        {"top right corner", {1, 1}, {1, 1}, {10, 10}, {0, 0}, {5, 5}, {0, 0, 10, 10}, {105, 55, 0}},
        {"bottom half", {0, 0}, {1, 0.5f}, {0, 0}, {0.5f, 0}, {0, 0}, {-100, 0, 200, 50}, {0, -50, 0}},
    };
    RectTransform* parent = MakeRect("parent");
    ASSERT_TRUE(parent->SetSizeDelta(Vector2f(200, 100)));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new child for each case, so no value carries over from the one before.
        RectTransform* child = MakeRect(c.name, parent);
        child->SetAnchorMin(c.anchorMin);
        child->SetAnchorMax(c.anchorMax);
        child->SetSizeDelta(c.sizeDelta);
        child->SetPivot(c.pivot);
        child->SetAnchoredPosition(c.anchored);
        ExpectRect(child->GetRect(), c.rect);
        ExpectClose(child->GetLocalPosition(), c.local);
    }
}

// With an empty parent rect the anchor span is zero whatever the anchors are, so the size is the
// size delta alone and the anchored position is the local position. The parent's own place at (30,
// 40) must not leak into either.
TEST_F(RectTransformTest, PlainTransformParentCountsAsAnEmptyRect)
{
    Transform* parent = Make("plain");
    parent->SetLocalPosition(Vector3f(30, 40, 0));
    RectTransform* child = MakeRect("child", parent);
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    child->SetSizeDelta(Vector2f(10, 20));
    child->SetAnchoredPosition(Vector2f(3, 4));
    ExpectRect(child->GetRect(), Rectf(-5, -10, 10, 20));
    ExpectClose(child->GetLocalPosition(), Vector3f(3, 4, 0));
}

TEST_F(RectTransformTest, SettersReportChangesAndMessageOnlyWhenTheRectChanges)
{
    RectTransform* parent = MakeRect("parent");
    RectTransform* child = MakeRect("child", parent);
    // Settles what the creation left pending, so that none of it is announced after the list is
    // cleared.
    child->GetRect();
    RectProbe::Messages().clear();

    // Zero is the default already, so this write must report no change.
    EXPECT_FALSE(child->SetAnchoredPosition(Vector2f(0, 0)));
    EXPECT_TRUE(RectProbe::Messages().empty());

    // A pure move changes the local position, not the rect.
    EXPECT_TRUE(child->SetAnchoredPosition(Vector2f(7, 8)));
    ExpectClose(child->GetLocalPosition(), Vector3f(7, 8, 0));
    EXPECT_TRUE(RectProbe::Messages().empty());

    EXPECT_TRUE(child->SetSizeDelta(Vector2f(40, 30)));
    EXPECT_EQ(RectProbe::Messages(), std::vector<std::string>{"OnRectTransformDimensionsChange:child"});
    ExpectRect(child->GetRect(), Rectf(-20, -15, 40, 30));
}

// The stretched child spans the whole parent and takes its new size of 300 by 200. The fixed one
// has both anchors at the centre, so its span stays zero and it gets no message. The stretched
// child's message has to come before the parent's, so a parent reacting to its own message finds
// the child updated.
TEST_F(RectTransformTest, ParentSizeChangeUpdatesStretchedChildrenFirst)
{
    RectTransform* parent = MakeRect("parent");
    RectTransform* stretched = MakeRect("stretched", parent);
    stretched->SetAnchorMin(Vector2f(0, 0));
    stretched->SetAnchorMax(Vector2f(1, 1));
    stretched->SetSizeDelta(Vector2f(0, 0));
    RectTransform* fixed = MakeRect("fixed", parent);
    fixed->GetRect();
    RectProbe::Messages().clear();

    EXPECT_TRUE(parent->SetSizeDelta(Vector2f(300, 200)));
    ExpectRect(stretched->GetRect(), Rectf(-150, -100, 300, 200));
    ExpectRect(fixed->GetRect(), Rectf(-50, -50, 100, 100));
    const std::vector<std::string> expected = {"OnRectTransformDimensionsChange:stretched", "OnRectTransformDimensionsChange:parent"};
    EXPECT_EQ(RectProbe::Messages(), expected);
}

// The tolerance counts representable floats, not a distance: 10 steps from 1.0 still count as
// equal and 11 do not. Zero and negative zero are equal, but the tiniest values on either side of
// zero differ in sign and count as a change although they are almost the same number.
TEST_F(RectTransformTest, SettersCompareWithinTenUnitsInTheLastPlace)
{
    struct Case
    {
        float stored;
        float written;
        bool changes;
    };
    const Case cases[] = {
        {1.0f, StepUlps(1.0f, 10), false},
        {1.0f, StepUlps(1.0f, 11), true},
        {-1.0f, StepUlps(-1.0f, 10), false},
        {0.0f, -0.0f, false},
        {1e-45f, -1e-45f, true},
        {100.0f, 100.5f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.written);
        // Checks the comparison on its own first, so a failure shows whether it or the setter is
        // at fault.
        EXPECT_EQ(!CompareApproximatelyUlps(c.stored, c.written, 10), c.changes);
        RectTransform* t = MakeRect("t");
        t->SetPivot(Vector2f(c.stored, 0.5f));
        EXPECT_EQ(t->SetPivot(Vector2f(c.written, 0.5f)), c.changes);
        // Compared exactly, since ten steps at 1.0 are only about 1.2e-6 and would vanish in
        // kEpsilon. A write taken as equal must leave the old value, not store the new one.
        EXPECT_EQ(t->GetPivot().x, c.changes ? c.written : c.stored);
    }
}

TEST_F(RectTransformTest, LocalWritesAreFoldedIntoTheAnchoredPositionOnTheNextRead)
{
    RectTransform* parent = MakeRect("parent");
    RectTransform* child = MakeRect("child", parent);
    child->SetAnchorMin(Vector2f(1, 1));
    child->SetAnchorMax(Vector2f(1, 1));
    // Reading the rect here settles the anchor changes, so the local write below is the one change
    // pending.
    const Rectf before = child->GetRect();
    RectProbe::Messages().clear();

    child->SetLocalPosition(Vector3f(10, 20, 5));
    // The anchor reference point is the parent's top right corner (50, 50).
    ExpectClose(child->GetAnchoredPosition(), Vector2f(-40, -30));
    // A move shifts the rect's origin along with it, so the rect itself stays the same and no
    // dimension message is due.
    ExpectRect(child->GetRect(), before);
    ExpectClose(child->GetLocalPosition(), Vector3f(10, 20, 5));
    EXPECT_TRUE(RectProbe::Messages().empty());

    // Moving the parent folds its own move and leaves the child where it is in it.
    child->SetLocalPosition(Vector3f(0, 0, 0));
    parent->SetLocalPosition(Vector3f(100, 0, 0));
    ExpectClose(child->GetAnchoredPosition(), Vector2f(-50, -50));
    ExpectClose(parent->GetAnchoredPosition(), Vector2f(100, 0));
}

TEST_F(RectTransformTest, UpdateHookFoldsEveryPendingChange)
{
    ASSERT_EQ(GetRectTransformUpdateHook(), &UpdateAllRectTransforms);
    RectTransform* a = MakeRect("a");
    RectTransform* b = MakeRect("b");
    // Both start settled, so the hook has just the two local writes to fold.
    a->GetRect();
    b->GetRect();
    a->SetLocalPosition(Vector3f(1, 2, 0));
    b->SetLocalPosition(Vector3f(3, 4, 0));
    GetRectTransformUpdateHook()();
    // Nothing is pending any more: the change bits are consumed.
    const uint64_t own = 1ull << GetRectTransformChangeSystem();
    // The bits are checked before the anchored positions are read, because that read would fold a
    // pending change itself and hide a hook that did nothing.
    for (RectTransform* t : {a, b})
    {
        const TransformAccess access = t->GetTransformAccess();
        // The word holds one bit for each change system; the mask leaves out those that belong to
        // others.
        EXPECT_EQ(access.hierarchy->systemChanged[access.index] & own, 0u);
    }
    ExpectClose(a->GetAnchoredPosition(), Vector2f(1, 2));
    ExpectClose(b->GetAnchoredPosition(), Vector2f(3, 4));
}

TEST_F(RectTransformTest, ReadingTheRootFoldsTheWholeBlockAndLaterWritesStillFold)
{
    RectTransform* root = MakeRect("root");
    RectTransform* a = MakeRect("a", root);
    RectTransform* b = MakeRect("b", root);
    root->GetRect();
    a->SetLocalPosition(Vector3f(1, 2, 0));
    b->SetLocalPosition(Vector3f(3, 4, 0));
    const uint64_t own = 1ull << GetRectTransformChangeSystem();
    // Taken once the children are attached: their writes have to show up in the root's block for
    // the checks below to mean anything.
    TransformHierarchy& block = *root->GetTransformAccess().hierarchy;
    // Proves that something is pending, without which the cleared bit further down would show
    // nothing.
    ASSERT_NE(block.combinedSystemChanged & own, 0u);

    // The root's walk covers the block: its summary says nothing is pending.
    root->GetRect();
    EXPECT_EQ(block.combinedSystemChanged & own, 0u);
    ExpectClose(a->GetAnchoredPosition(), Vector2f(1, 2));
    ExpectClose(b->GetAnchoredPosition(), Vector2f(3, 4));

    b->SetLocalPosition(Vector3f(5, 6, 0));
    // A write after the walk must set the summary bit again; if it stayed clear, the next read
    // could take the block for settled and return the old position.
    EXPECT_NE(block.combinedSystemChanged & own, 0u);
    ExpectClose(b->GetAnchoredPosition(), Vector2f(5, 6));
}

// The child starts as 200 - 20 = 180 by 100 - 20 = 80. With its values left alone, the second
// parent would stretch it to 380 by 30, so keeping the size means that the move has to adjust
// them. The second parent is also offset and scaled by 2, which makes the world position check
// count.
TEST_F(RectTransformTest, KeepWorldReparentingKeepsSizeAndWorldPosition)
{
    RectTransform* first = MakeRect("first");
    first->SetSizeDelta(Vector2f(200, 100));
    RectTransform* second = MakeRect("second");
    second->SetSizeDelta(Vector2f(400, 50));
    second->SetLocalPosition(Vector3f(25, -10, 0));
    second->SetLocalScale(Vector3f(2, 2, 1));

    RectTransform* child = MakeRect("child", first);
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    child->SetSizeDelta(Vector2f(-20, -20));
    child->SetAnchoredPosition(Vector2f(15, 5));
    const Rectf rectBefore = child->GetRect();
    const Vector3f worldBefore = child->GetPosition();

    ASSERT_TRUE(child->SetParent(second, Transform::kWorldPositionStays));
    const Rectf rectAfter = child->GetRect();
    EXPECT_NEAR(rectAfter.width, rectBefore.width, kEpsilon);
    EXPECT_NEAR(rectAfter.height, rectBefore.height, kEpsilon);
    ExpectClose(child->GetPosition(), worldBefore);
    EXPECT_EQ(CheckTree(child), "");

    // Keeping the local values instead lets the new parent decide the size,
    // announced during the move.
    RectProbe::Messages().clear();
    // The values adjusted for the second parent are now applied to the first one, so the width
    // does not come back to 180.
    ASSERT_TRUE(child->SetParent(first, Transform::kLocalPositionStays));
    EXPECT_EQ(CountMessages("OnRectTransformDimensionsChange:child"), 1u);
    EXPECT_NE(child->GetRect().width, rectBefore.width);
}

TEST_F(RectTransformTest, ReplacingATransformKeepsItsPositionAndResetsTheRest)
{
    Transform* old = Make("go");
    old->SetLocalPosition(Vector3f(3, 4, 5));
    Transform* kid = Make("kid", old);
    GameObject& go = old->GetGameObject();
    RectTransform* rect = NewRegisteredObject<RectTransform>();
    go.ReplaceTransform(*rect);
    // The replacement has to take over both the old transform's component slot and its children.
    ASSERT_EQ(go.GetComponentPairAtIndex(0).component, rect);
    ASSERT_EQ(kid->GetParent(), rect);

    // Whatever the replacement held besides the position gives way to the defaults.
    rect->SetAnchorMin(Vector2f(0.1f, 0.2f));
    rect->SetAnchorMax(Vector2f(0.9f, 0.8f));
    rect->SetSizeDelta(Vector2f(7, 9));
    rect->SetPivot(Vector2f(0, 1));
    rect->ResetReplacement();
    // Checked ahead of the getters, since a read may settle the rect and clear the flag.
    EXPECT_TRUE(rect->IsRectDirty());
    EXPECT_EQ(rect->GetAnchorMin(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect->GetAnchorMax(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(100, 100));
    EXPECT_EQ(rect->GetPivot(), Vector2f(0.5f, 0.5f));
    // The x and y of the old local position return as the anchored position, because the default
    // anchors without a parent refer to the origin; the z of 5 stays in the local position.
    ExpectClose(rect->GetAnchoredPosition(), Vector2f(3, 4));
    ExpectRect(rect->GetRect(), Rectf(-50, -50, 100, 100));
    ExpectClose(rect->GetLocalPosition(), Vector3f(3, 4, 5));
    EXPECT_EQ(CheckTree(rect), "");
}

TEST_F(RectTransformTest, AReplacementUsedBeforehandLeavesNoBlockBehind)
{
    Transform* old = Make("go");
    RectTransform* rect = NewRegisteredObject<RectTransform>();
    // Using the rect before it is attached gives it a hierarchy block of its own, and the count
    // below is taken with that block included.
    rect->GetRect();
    const uint64_t blocks = GetLiveTransformHierarchyCount();
    old->GetGameObject().ReplaceTransform(*rect);
    // Two separate transforms become one, so exactly one block has to be freed; an unchanged count
    // would be a leak.
    EXPECT_EQ(GetLiveTransformHierarchyCount(), blocks - 1);
    EXPECT_EQ(CheckTree(rect), "");
}

TEST_F(RectTransformTest, ResetGivesTheDefaults)
{
    RectTransform* t = MakeRect("t");
    t->SetAnchoredPosition(Vector2f(1, 1));
    t->SetSizeDelta(Vector2f(1, 1));
    // Settles the rect, so the dirty flag checked below has to come from Reset.
    t->GetRect();
    t->Reset();
    EXPECT_TRUE(t->IsRectDirty());
    EXPECT_EQ(t->GetSizeDelta(), Vector2f(100, 100));
    EXPECT_EQ(t->GetAnchoredPosition(), Vector2f(0, 0));
}

// Writes a rect, checks the tail of the stream, then reads it into a second rect and, cut short,
// into a third. The expected anchored position is (7, 8) - (-25, 50) = (32, -42).
TEST_F(RectTransformTest, TransferWritesTheTransformThenTenFloats)
{
    RectTransform* parent = MakeRect("parent");
    RectTransform* source = MakeRect("source", parent);
    source->SetAnchorMin(Vector2f(0.25f, 0.5f));
    source->SetAnchorMax(Vector2f(0.75f, 1));
    source->SetSizeDelta(Vector2f(11, 12));
    source->SetPivot(Vector2f(0, 1));
    source->GetRect();
    // A local write not yet read back is stored folded in.
    source->SetLocalPosition(Vector3f(7, 8, 0));
    // Corners (-25, 0) and (25, 50), pivot (0, 1): the reference point is (-25, 50).
    const Vector2f anchored = Vector2f(7, 8) - Vector2f(-25, 50);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(kDuplicatingObject, bytes);
    source->VirtualTransfer(writer);
    writer.CompleteWriting();
    float floats[10];
    // Guards the pointer arithmetic on the next line, which would start before the buffer if the
    // stream were shorter than 40 bytes.
    ASSERT_GE(bytes.size(), sizeof(floats));
    // The ten floats are the last thing written, so they are taken from the end and the length of
    // the transform's own data does not matter. Copying avoids reading floats from a byte address
    // that may not be aligned.
    std::memcpy(floats, bytes.data() + bytes.size() - sizeof(floats), sizeof(floats));
    // The stream order: anchor min, anchor max, anchored position, size delta, pivot.
    const float expected[10] = {0.25f, 0.5f, 0.75f, 1, anchored.x, anchored.y, 11, 12, 0, 1};
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(floats[i], expected[i], kEpsilon) << i;

    // The clone's option keeps the links the copy already has.
    RectTransform* copy = MakeRect("copy", parent);
    BinaryReadTransfer reader(kDuplicatingObject, bytes.data(), bytes.size());
    copy->VirtualTransfer(reader);
    EXPECT_FALSE(reader.HasFailed());
    // Loading replaces the inputs of the rect, so it has to be worked out again on the next read.
    EXPECT_TRUE(copy->IsRectDirty());
    EXPECT_EQ(copy->GetParent(), parent);
    EXPECT_EQ(copy->GetAnchorMax(), Vector2f(0.75f, 1));
    EXPECT_EQ(copy->GetSizeDelta(), Vector2f(11, 12));
    EXPECT_EQ(copy->GetPivot(), Vector2f(0, 1));

    // A cut stream fails cleanly and leaves no links behind.
    RectTransform* broken = NewRegisteredObject<RectTransform>();
    // Six bytes fewer remove the last float and half of the one before it.
    BinaryReadTransfer cut(0, bytes.data(), bytes.size() - 6);
    {
        // Holds the expected error so that it can be counted; the block ends the capture before
        // the remaining checks.
        ScopedLogCapture capture;
        broken->VirtualTransfer(cut);
        EXPECT_GE(capture.Count(), 1u);
    }
    EXPECT_TRUE(cut.HasFailed());
    EXPECT_EQ(broken->GetParent(), nullptr);
    EXPECT_EQ(broken->GetChildrenCount(), 0);
}

// Looks at the conversion table alone, without reading a stream. Dropping the entry would make
// data stored under the old name lose its position.
TEST_F(RectTransformTest, OldPositionFieldNameReadsAsTheAnchoredPosition)
{
    const TransferNameConversions::NameSet* oldNames =
        TransferNameConversions::Find(GetTransferNameConversions(), "RectTransform", "m_AnchoredPosition");
    ASSERT_NE(oldNames, nullptr);
    EXPECT_TRUE(TransferNameConversions::Contains(oldNames, "m_Position"));
}

TEST_F(RectTransformTest, LocalZGoesThroughTheLoadPathAndAsksForDrivenProperties)
{
    RectTransform* t = MakeRect("t");
    t->SetAnchoredPosition(Vector2f(2, 3));
    // Counted after the anchored position is set, because that write raises a request of its own.
    const uint64_t before = GetReapplyDrivenPropertiesRequestCount();
    t->SetLocalPositionZ(-4);
    EXPECT_EQ(t->GetLocalPositionZ(), -4);
    ExpectClose(t->GetAnchoredPosition(), Vector2f(2, 3));
    EXPECT_EQ(GetReapplyDrivenPropertiesRequestCount(), before + 1);
    // The same value again must not raise a second request.
    t->SetLocalPositionZ(-4);
    EXPECT_EQ(GetReapplyDrivenPropertiesRequestCount(), before + 1);
}

// The removal message goes from the parent down, the opposite of the order for dimension changes.
// Deactivating with 0 sends none.
TEST_F(RectTransformTest, DeactivationForRemovalTellsTheSubtree)
{
    RectTransform* parent = MakeRect("parent");
    MakeRect("child", parent);
    RectProbe::Messages().clear();
    parent->Deactivate(1);
    const std::vector<std::string> expected = {"OnRectTransformRemoved:parent", "OnRectTransformRemoved:child"};
    EXPECT_EQ(RectProbe::Messages(), expected);
    RectProbe::Messages().clear();
    parent->Deactivate(0);
    EXPECT_TRUE(RectProbe::Messages().empty());
}

// Mixes a pending local write, a parent resize, a read and a detach, which can enter the update in
// different ways. A path that raised the depth without lowering it would leave the counter above
// zero.
TEST_F(RectTransformTest, UpdateDepthReturnsToZero)
{
    RectTransform* parent = MakeRect("parent");
    RectTransform* child = MakeRect("child", parent);
    child->SetLocalPosition(Vector3f(1, 1, 1));
    parent->SetSizeDelta(Vector2f(5, 5));
    child->GetRect();
    child->SetParent(nullptr, Transform::kWorldPositionStays);
    EXPECT_EQ(GetRectTransformUpdateDepth(), 0);
}
