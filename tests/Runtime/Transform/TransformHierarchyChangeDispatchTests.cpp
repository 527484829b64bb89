/*
 * Tests the dispatch that reports structural changes, such as a new parent or moved storage, by
 * calling the systems at once instead of queueing. Each system registers with a set of change
 * kinds and a callback, and a slot is reported only to systems interested in it. The callback here
 * stores what it receives in a global list, one element per call, so the tests can check both how
 * often it ran and in which order the transforms came. Tests clear that list just before the
 * operation they examine.
 */
#include <gtest/gtest.h>
#include <vector>
#include "tests/Runtime/Transform/TransformTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Global because the callback has no user pointer to carry state. Each inner vector is one call,
// which keeps one call with two transforms apart from two calls with one.
std::vector<std::vector<Transform*>> gCalls;

void Record(const TransformAccess* accesses, uint32_t count)
{
    // The accesses are turned into transforms during the call, while their slots are current,
    // rather than kept for later.
    std::vector<Transform*> call;
    for (uint32_t i = 0; i < count; ++i)
        call.push_back(accesses[i].hierarchy->transforms[accesses[i].index]);
    gCalls.push_back(call);
}

class TransformHierarchyChangeDispatchTest : public TransformTest
{
protected:
    void SetUp() override
    {
        TransformTest::SetUp();
        // The list outlives a test, so calls recorded by the previous one would otherwise still be
        // in it.
        gCalls.clear();
    }
    TransformHierarchyChangeDispatch& Dispatch() { return GetTransformHierarchyChangeDispatch(); }
    void Interest(Transform* t, int32_t system)
    {
        const TransformAccess access = t->GetTransformAccess();
        Dispatch().SetSystemInterested(*access.hierarchy, access.index, system, true);
    }
};

TEST_F(TransformHierarchyChangeDispatchTest, ThirtySecondSystemIsRefusedAndIndicesAreReused)
{
    ScopedLogCapture capture;
    // Whatever the engine's own systems hold, new ones get indices up to 30 and the next one is refused.
    std::vector<int32_t> systems;
    // Ends on the first refusal; the size limit only stops it if none ever comes.
    for (int32_t index = Dispatch().RegisterSystem("s", 4, &Record); index != -1 && systems.size() < 32;
         index = Dispatch().RegisterSystem("s", 4, &Record))
        systems.push_back(index);
    // Also guards the use of systems[5] below, which needs at least six registered entries.
    ASSERT_GT(systems.size(), 5u);
    EXPECT_EQ(systems.back(), 30);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "TransformHierarchyChangeDispatch only supports up to 31 systems");
    // Saved because unregistering writes -1 into the vector element it is given.
    const int32_t freed = systems[5];
    Dispatch().UnregisterSystem(systems[5]);
    EXPECT_EQ(systems[5], -1);
    EXPECT_EQ(Dispatch().RegisterSystem("again", 4, &Record), freed);
}

TEST_F(TransformHierarchyChangeDispatchTest, ReparentingReportsParentBeforeChildInOneCall)
{
    const int32_t system = Dispatch().RegisterSystem("gParent", kHierarchyChangeParent, &Record);
    Transform* root = Make("root");
    Transform* moved = Make("moved");
    Transform* child = Make("child", moved);
    Interest(moved, system);
    Interest(child, system);
    gCalls.clear();
    ASSERT_TRUE(moved->SetParent(root));
    // Both transforms change blocks, but the system gets one call with both accesses, the parent
    // ahead of its child.
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0], (std::vector<Transform*>{moved, child}));
}

TEST_F(TransformHierarchyChangeDispatchTest, DestroyedGrandchildReportsTheRootOnce)
{
    const int32_t system = Dispatch().RegisterSystem("gChildren", kHierarchyChangeChildren, &Record);
    Transform* root = Make("root");
    Transform* child = Make("child", root);
    Transform* grandchild = Make("grandchild", child);
    Interest(root, system);
    gCalls.clear();
    // The change lies two levels below the root. The child between them has no interest, so only
    // the root is reported, and just once.
    grandchild->DetachForDestroy();
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0], std::vector<Transform*>{root});
}

TEST_F(TransformHierarchyChangeDispatchTest, LargeSubtreesUseTemporaryMemory)
{
    const int32_t system = Dispatch().RegisterSystem("gMoved", kHierarchyChangeStorageMoved, &Record);
    struct Case
    {
        int count;
        bool heap;
    };
    // The two sizes lie on either side of the point where dispatch turns to heap memory: 124
    // transforms must do without it, 200 must use it.
    for (const Case c : {Case{124, false}, Case{200, true}})
    {
        Transform* root = Make("root");
        for (int i = 1; i < c.count; ++i)
            Make("child", root);
        // Fetched after the children are added, because growing the tree can replace its block.
        TransformHierarchy& block = *root->GetTransformAccess().hierarchy;
        // Addresses slots by number, relying on a freshly built tree filling slots 0 to count - 1
        // without gaps.
        for (int32_t s = 0; s < c.count; ++s)
            Dispatch().SetSystemInterested(block, static_cast<uint32_t>(s), system, true);
        gCalls.clear();
        const uint64_t heapBefore = Dispatch().GetHeapDispatchCount();
        Dispatch().DispatchSelfAndAllChildren(block, 0, kHierarchyChangeStorageMoved);
        ASSERT_EQ(gCalls.size(), 1u);
        EXPECT_EQ(gCalls[0].size(), static_cast<size_t>(c.count));
        // The counter accumulates over dispatches, so only the difference across this one counts.
        EXPECT_EQ(Dispatch().GetHeapDispatchCount() - heapBefore, c.heap ? 1u : 0u) << c.count;
    }
}

TEST_F(TransformHierarchyChangeDispatchTest, SingleDispatchReachesOnlyInterestedSystems)
{
    const int32_t a = Dispatch().RegisterSystem("gA", kHierarchyChangeTransformReplaced, &Record);
    Dispatch().RegisterSystem("gB", kHierarchyChangeTransformReplaced, &Record);
    Transform* t = Make("t");
    Interest(t, a);
    gCalls.clear();
    Dispatch().DispatchSingle(*t->GetHierarchyUnchecked(), static_cast<int32_t>(t->GetSlotUnchecked()), kHierarchyChangeTransformReplaced);
    // Both systems record into the same list, so a call to the uninterested one would show up as a
    // second element.
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0], std::vector<Transform*>{t});
}
}
