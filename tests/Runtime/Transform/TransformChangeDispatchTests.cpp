/*
 * Tests how changes to transforms are collected per system and handed out on request. Setting a
 * local value marks a bit for the interested systems and puts the hierarchy in a queue; gathering
 * for a system consumes its bits, and the hierarchy leaves the queue once no queued system still
 * waits for it. The tests register systems, set interest on slots, change transforms and then
 * compare the gathered transforms with the queue length. Interest has to be in place before the
 * change that a test wants to see reported.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>
#include "tests/Runtime/Transform/TransformTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Set of change kinds that the tests register with; position, rotation and scale changes each
// reach a system that uses it.
constexpr uint32_t kTRS = 7;

class TransformChangeDispatchTest : public TransformTest
{
protected:
    TransformChangeDispatch& Dispatch() { return GetTransformChangeDispatch(); }

    // Interest belongs to the slot, so the current hierarchy and index are looked up on each call.
    void Interest(Transform* t, int32_t system)
    {
        const TransformAccess access = t->GetTransformAccess();
        Dispatch().SetSystemInterested(*access.hierarchy, access.index, system, true);
    }

    // Transforms gathered for the system, in order.
    std::vector<Transform*> Gather(int32_t system)
    {
        // Gathering is not a plain read: it takes the system's pending bits, so a second call
        // without a new change returns nothing.
        dynamic_array<TransformAccess> out(kMemTempAlloc);
        Dispatch().GetChangedTransforms(system, out);
        std::vector<Transform*> result;
        for (const TransformAccess& access : out)
            result.push_back(access.hierarchy->transforms[access.index]);
        return result;
    }
};

TEST_F(TransformChangeDispatchTest, SixtyFifthSystemIsRefused)
{
    ScopedLogCapture capture;
    std::vector<int32_t> systems;
    // Engine classes (the has-changed and rect transform systems among them)
    // hold some indices already; the rest are taken up to the last one.
    while (systems.empty() || systems.back() < TransformChangeDispatch::kMaxSystems - 1)
    {
        // The assertion below also ends the loop on a refusal; without it, a returned -1 would
        // stay below the limit and the loop would run forever.
        systems.push_back(Dispatch().RegisterSystem("s", kTRS));
        ASSERT_GE(systems.back(), 0);
    }
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(Dispatch().RegisterSystem("one too many", kTRS), -1);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Only up to 64 systems are supported in TransformChangeDispatch");
    EXPECT_EQ(capture.Entry(0).file, "Runtime/Transform/TransformChangeDispatch");
    // Unregistering takes its argument by reference and accepts the -1 of a refused registration,
    // leaving it as it is.
    int32_t none = -1;
    Dispatch().UnregisterSystem(none);
    EXPECT_EQ(none, -1);
}

TEST_F(TransformChangeDispatchTest, UnregisteredNameIsKeptAsOldAndTheIndexReused)
{
    int32_t foo = Dispatch().RegisterSystem("gFoo", kTRS);
    ASSERT_GE(foo, 0);
    // Copied because unregistering overwrites foo with -1, while the index is still needed for the
    // lookups below.
    const int32_t index = foo;
    EXPECT_STREQ(Dispatch().GetSystemName(index), "gFoo");
    // Needs index 50 to be unused while the test runs; an index that was used and released would
    // give its old name instead.
    EXPECT_STREQ(Dispatch().GetSystemName(50), "(unknown 50)");
    Dispatch().UnregisterSystem(foo);
    EXPECT_EQ(foo, -1);
    EXPECT_STREQ(Dispatch().GetSystemName(index), "(old gFoo)");
    // The shifted constant is 64 bits wide because indices go up to 63, which a shift of a plain
    // int could not reach.
    EXPECT_EQ(Dispatch().GetSystemsForChangeKinds(kTRS) & (1ull << index), 0u);
    EXPECT_EQ(Dispatch().RegisterSystem("gBar", 1), index);
}

TEST_F(TransformChangeDispatchTest, HasChangedSystemIsEverywhereButNeverQueued)
{
    ASSERT_GE(GetHasChangedDeprecatedSystem(), 0);
    EXPECT_STREQ(Dispatch().GetSystemName(GetHasChangedDeprecatedSystem()), "gHasChangedDeprecatedSystem");
    Transform* t = Make("t");
    const TransformAccess access = t->GetTransformAccess();
    // No interest was requested for this transform, so the bit must come from the creation of the
    // slot itself.
    EXPECT_EQ(access.hierarchy->systemInterested[access.index] & Dispatch().GetHasChangedMask(), Dispatch().GetHasChangedMask());
    t->SetLocalPosition(Vector3f(1, 2, 3));
    // The change is recorded in the slot like for other systems, but it must not queue the
    // hierarchy, since nothing gathers for this system and the entry would stay there.
    EXPECT_NE(access.hierarchy->systemChanged[access.index] & Dispatch().GetHasChangedMask(), 0u);
    EXPECT_EQ(access.hierarchy->dispatchIndex, -1);
    EXPECT_EQ(Dispatch().GetQueuedHierarchyCount(), 0u);
}

TEST_F(TransformChangeDispatchTest, GatherWithoutPendingBitsCallsNothing)
{
    const int32_t system = Dispatch().RegisterSystem("gIdle", kTRS);
    const int32_t other = Dispatch().RegisterSystem("gOther", kTRS);
    Transform* t = Make("t");
    Interest(t, other);
    t->SetLocalPosition(Vector3f(1, 0, 0));
    ASSERT_EQ(Dispatch().GetQueuedHierarchyCount(), 1u);
    // The hierarchy is queued only because of the other system. Asking for the idle one must
    // answer false and leave the queue untouched.
    EXPECT_FALSE(Dispatch().AnyTransformChanged(1ull << system));
    EXPECT_EQ(Dispatch().GetQueuedHierarchyCount(), 1u);
}

TEST_F(TransformChangeDispatchTest, FortyChangesArriveAsThirtyTwoAndEight)
{
    const int32_t system = Dispatch().RegisterSystem("gBatch", kTRS);
    Transform* root = Make("root");
    Interest(root, system);
    // The root plus 39 children make 40 interested slots in one hierarchy.
    for (int i = 0; i < 39; ++i)
        Interest(Make("child", root), system);
    // One change at the root is enough, since moving it changes the world position of each of its
    // children too.
    root->SetLocalPosition(Vector3f(1, 0, 0));
    struct Batches
    {
        std::mutex mutex;
        std::vector<uint32_t> sizes;
    } batches;
    // The callback captures nothing and reaches the results through the user pointer. It takes the
    // lock before adding a size, so the vector stays intact even if calls come from several
    // threads.
    Dispatch().GatherChangedTransforms(
        1ull << system,
        [](void* user, uint32_t, const TransformAccess*, const uint64_t*, uint32_t count) {
            Batches& b = *static_cast<Batches*>(user);
            std::lock_guard<std::mutex> lock(b.mutex);
            b.sizes.push_back(count);
        },
        &batches, nullptr);
    // Forty changes are cut into batches of at most 32, which leaves 8 for the second call.
    EXPECT_EQ(batches.sizes, (std::vector<uint32_t>{32, 8}));
    EXPECT_EQ(Dispatch().GetQueuedHierarchyCount(), 0u);
    EXPECT_TRUE(Gather(system).empty());
}

TEST_F(TransformChangeDispatchTest, TwoSystemsKeepTheHierarchyQueuedUntilBothGathered)
{
    const int32_t first = Dispatch().RegisterSystem("gFirst", kTRS);
    const int32_t second = Dispatch().RegisterSystem("gSecond", kTRS);
    Transform* t = Make("t");
    Interest(t, first);
    Interest(t, second);
    t->SetLocalRotation(Quaternionf(0, 1, 0, 1));
    // Taking the first system's bit leaves the second one's pending, so the queue length stays at
    // 1 and falls to 0 only after the second gather.
    EXPECT_EQ(Gather(first), std::vector<Transform*>{t});
    EXPECT_EQ(Dispatch().GetQueuedHierarchyCount(), 1u);
    EXPECT_TRUE(Gather(first).empty());
    EXPECT_EQ(Gather(second), std::vector<Transform*>{t});
    EXPECT_EQ(Dispatch().GetQueuedHierarchyCount(), 0u);
}

TEST_F(TransformChangeDispatchTest, KeptHierarchiesCloseUpAcrossRanges)
{
    const int32_t first = Dispatch().RegisterSystem("gFirst", kTRS);
    const int32_t second = Dispatch().RegisterSystem("gSecond", kTRS);
    std::vector<Transform*> roots;
    for (int i = 0; i < 12; ++i)
    {
        Transform* t = Make("root");
        Interest(t, first);
        // Every third hierarchy also waits for the second system.
        if (i % 3 == 0)
            Interest(t, second);
        // Using i + 1 gives the first root a position away from the origin as well, so each of the
        // twelve is given a real change.
        t->SetLocalPosition(Vector3f(static_cast<float>(i + 1), 0, 0));
        roots.push_back(t);
    }
    ASSERT_EQ(Dispatch().GetQueuedHierarchyCount(), 12u);
    // Twelve hierarchies are gathered in four ranges. Those made at i = 0, 3, 6 and 9 still wait
    // for the second system, so four must stay and the other eight must go.
    Dispatch().SetGatherRangeCountForTests(4);
    EXPECT_EQ(Gather(first).size(), 12u);
    ASSERT_EQ(Dispatch().GetQueuedHierarchyCount(), 4u);
    for (uint64_t i = 0; i < 4; ++i)
    {
        TransformHierarchy* h = Dispatch().GetQueuedHierarchy(i);
        // A queued hierarchy stores its own position in the queue, so closing the gaps has to
        // renumber the kept ones to 0 through 3.
        EXPECT_EQ(h->dispatchIndex, static_cast<int32_t>(i));
        EXPECT_NE(h->combinedSystemChanged & (1ull << second), 0u);
    }
    for (int i = 0; i < 12; ++i)
    {
        if (i % 3 != 0)
        {
            // A hierarchy outside the queue carries -1; an old position left here would make it
            // look queued.
            EXPECT_EQ(roots[i]->GetHierarchyUnchecked()->dispatchIndex, -1);
        }
    }
    EXPECT_EQ(Gather(second).size(), 4u);
    EXPECT_EQ(Dispatch().GetQueuedHierarchyCount(), 0u);
}

TEST_F(TransformChangeDispatchTest, DestroyedHierarchyLeavesTheQueue)
{
    const int32_t system = Dispatch().RegisterSystem("gGone", kTRS);
    Transform* kept = Make("kept");
    Transform* gone = Make("gone");
    Interest(kept, system);
    Interest(gone, system);
    // Changed first so that it queues ahead of the kept one, whose position then has to drop to 0
    // when this one disappears.
    gone->SetLocalPosition(Vector3f(1, 0, 0));
    kept->SetLocalPosition(Vector3f(1, 0, 0));
    ASSERT_EQ(Dispatch().GetQueuedHierarchyCount(), 2u);
    // The game object goes first because its pointer is read through the transform, which is
    // destroyed on the next line.
    DestroySingleObject(gone->GetGameObjectPtr());
    DestroySingleObject(gone);
    EXPECT_EQ(Dispatch().GetQueuedHierarchyCount(), 1u);
    EXPECT_EQ(Dispatch().GetQueuedHierarchy(0)->dispatchIndex, 0);
    EXPECT_EQ(Gather(system), std::vector<Transform*>{kept});
}

TEST_F(TransformChangeDispatchTest, TypeInterestFollowsComponents)
{
    // Registering for a type replaces the calls to Interest: a transform made afterwards has the
    // bit from the start.
    const int32_t system = Dispatch().RegisterSystemForType("gTransforms", Transform::GetClassType(), kTRS);
    Transform* t = Make("t");
    EXPECT_TRUE(Dispatch().IsSystemInterested(*t->GetHierarchyUnchecked(), t->GetSlotUnchecked(), system));
    t->SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(Gather(system), std::vector<Transform*>{t});
}
}
