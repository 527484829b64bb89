// The batched update's job passes: block sizing, items grouped by
// hierarchy, and Animators sharing a hierarchy updated with and without
// workers.
#include <array>
#include <atomic>
#include <thread>
#include "Runtime/Jobs/Jobs.h"
#include "tests/Modules/Animation/AnimatorUpdateFixture.h"

namespace
{
// A row gives the items, the workers besides the calling thread, and the two expected results. The
// minimum is the square root rounded up, and the block count fits the smallest of three limits:
// 16, the items divided by the minimum and rounded up, and twice the workers plus one. Without
// workers it is one block, and without items none.
TEST(AnimatorJobPasses, BlocksHoldAtLeastTheSquareRootOfTheItemsAndAreAtMostSixteen)
{
    struct Case
    {
        uint32_t items;
        int32_t workers;
        uint32_t minimum;
        int32_t blocks;
    };
    // For 101 items and 15 workers the minimum is 11, and 101 / 11 rounds up to 10 blocks. For 100
    // items and one worker the threads are the limit: 2 * (1 + 1) = 4, although the items would
    // fill 10.
    const Case cases[] = {
        {0, 3, 0, 0},     {1, 3, 1, 1},      {2, 3, 2, 1},    {4, 0, 2, 1},        {4, 1, 2, 2},
        {100, 1, 10, 4},  {100, 3, 10, 8},   {101, 15, 11, 10}, {1000, 15, 32, 16}, {200, 7, 15, 14},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AnimatorMinimumItemsPerBlock(c.items), c.minimum) << c.items;
        EXPECT_EQ(AnimatorJobPassBlockCount(c.items, c.workers), c.blocks) << c.items << " items, " << c.workers << " workers";
    }
}

TEST(AnimatorJobPasses, ItemsAreGroupedByHierarchyInAscendingOrder)
{
    // Elements of one array have ascending addresses, so the expected position of a group is
    // simply its index here.
    std::array<TransformHierarchy, 3> hierarchies{};
    // Neither sorted nor free of repeats: hierarchies 0 and 1 occur twice and 2 once, which gives
    // group sizes 2, 2 and 1.
    TransformHierarchy* order[] = {&hierarchies[1], &hierarchies[0], &hierarchies[1], &hierarchies[2], &hierarchies[0]};
    std::vector<AnimatorWorkItem> items(std::size(order));
    for (size_t i = 0; i < items.size(); ++i)
    {
        items[i].m_Access = TransformAccess{order[i], uint32_t(i)};
        items[i].m_AnimatorID = int32_t(i);
    }
    std::vector<AnimatorWorkItemGroup> groups;
    GroupWorkItemsByHierarchy(items, groups);
    ASSERT_EQ(groups.size(), 3u);
    for (size_t g = 0; g < groups.size(); ++g)
    {
        ASSERT_EQ(groups[g].size(), g == 2 ? 1u : 2u) << g;
        for (const AnimatorWorkItem* item : groups[g])
            EXPECT_EQ(item->m_Access.hierarchy, &hierarchies[g]) << g;
    }
    // The vector still holds the first result. Appending to it would give 6 groups.
    GroupWorkItemsByHierarchy(items, groups);
    EXPECT_EQ(groups.size(), 3u) << "the groups are made anew";
}

// Written before a pass starts and only read by its steps, so it needs no lock.
std::thread::id gCallingThread;
// Atomic because several workers may count at the same moment.
std::atomic<int32_t> gStepsElsewhere{0};

void CountStepElsewhere(AnimatorWorkItem&)
{
    if (std::this_thread::get_id() != gCallingThread)
        gStepsElsewhere.fetch_add(1, std::memory_order_relaxed);
}

TEST(AnimatorJobPasses, APassOnTheQueuesWorkersSlowerThanItsWorkSendsTheNextPassesToTheCallingThread)
{
    ASSERT_GT(GetJobQueueThreadCount(), 0);
    std::vector<AnimatorWorkItem> items(100);
    // A pass of a single block has nothing to hand to a worker, so the checks below would hold
    // without proving anything.
    ASSERT_GT(AnimatorJobPassBlockCount(uint32_t(items.size()), GetJobQueueThreadCount()), 1);
    gCallingThread = std::this_thread::get_id();
    // Setting the count drops what an earlier slow pass left.
    NoteAnimatorJobPassTicks(2, 1);
    SetAnimatorJobPassWorkerCount(-1);
    EXPECT_EQ(GetAnimatorCallingThreadPassesLeft(), 0) << "a new count starts afresh";
    // The first argument is the time the pass took and the second the time its work took; 1
    // against 2 means that splitting paid off.
    NoteAnimatorJobPassTicks(1, 2);
    EXPECT_EQ(GetAnimatorCallingThreadPassesLeft(), 0) << "a pass faster than its work";
    NoteAnimatorJobPassTicks(2, 1);
    ASSERT_EQ(GetAnimatorCallingThreadPassesLeft(), kAnimatorCallingThreadPassesAfterSlowPass);

    gStepsElsewhere = 0;
    // Each pass run on the calling thread uses up one of those left, so this loop ends exactly at
    // 0.
    for (int32_t i = 0; i < kAnimatorCallingThreadPassesAfterSlowPass; ++i)
        RunAnimatorJobPass(&CountStepElsewhere, items);
    EXPECT_EQ(gStepsElsewhere.load(), 0) << "every step of those passes ran here";
    EXPECT_EQ(GetAnimatorCallingThreadPassesLeft(), 0) << "then workers are tried again";

    // A count the caller sets splits for its workers and takes none of them.
    SetAnimatorJobPassWorkerCount(1);
    NoteAnimatorJobPassTicks(2, 1);
    RunAnimatorJobPass(&CountStepElsewhere, items);
    EXPECT_EQ(GetAnimatorCallingThreadPassesLeft(), kAnimatorCallingThreadPassesAfterSlowPass);
    // The worker count outlives the test, so the default is put back for those that follow.
    SetAnimatorJobPassWorkerCount(-1);
}

class AnimatorJobPassesTest : public AnimatorUpdateTest
{
protected:
    // An Animator on a child of the root, with its own child "Body".
    Transform* NewAnimatorUnder(Transform& root, Animator*& animator)
    {
        GameObject* object = MakeGameObject(&root);
        GameObject* body = MakeGameObject(object->GetTransformPtr());
        body->SetName("Body");
        animator = NewRegisteredObject<Animator>();
        animator->SetController(m_Controller);
        object->AddComponentInternal(animator);
        return body->GetTransformPtr();
    }
    // Must be set before NewAnimatorUnder is called, which hands it to each new Animator.
    AnimatorController* m_Controller = nullptr;
};

TEST_P(AnimatorJobPassesTest, AnimatorsSharingHierarchiesAreUpdatedAlikeWithAndWithoutWorkers)
{
    m_Controller = NewController(1);
    std::vector<PlayableOutput*> outputs;
    std::vector<Transform*> bodies;
    // Enough hierarchies that the write pass, too, splits into several blocks.
    for (int root = 0; root < 4; ++root)
    {
        Transform* shared = MakeGameObject()->GetTransformPtr();
        for (int i = 0; i < 3; ++i)
        {
            Animator* animator = nullptr;
            bodies.push_back(NewAnimatorUnder(*shared, animator));
            outputs.push_back(animator->GetOwnOutput());
        }
    }
    std::vector<AnimatorWorkItem> items;
    BuildAnimatorWorkItems(outputs.data(), uint32_t(outputs.size()), false, false, items);
    std::vector<AnimatorWorkItemGroup> groups;
    GroupWorkItemsByHierarchy(items, groups);
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].size(), 3u);
    // Four groups have a minimum of 2 per block, so even one worker gives 2 blocks.
    ASSERT_GT(AnimatorJobPassBlockCount(uint32_t(groups.size()), 1), 1);

    // -1: the job queue's workers, as the player runs.
    for (const int32_t workers : {0, 1, -1})
    {
        SCOPED_TRACE(workers);
        SetAnimatorJobPassWorkerCount(workers);
        // Start each round from a value the clip does not produce, so that a skipped write, or a
        // result left by the previous worker count, shows up as 7 instead of 1.
        for (Transform* body : bodies)
            body->SetLocalPosition(Vector3f(0, 7, 0));
        Animator::UpdateAnimators(outputs.data(), uint32_t(outputs.size()), true, false, false);
        // The positions are checked only after both calls, which differ in the two flags that
        // select their part of the update.
        Animator::UpdateAnimators(outputs.data(), uint32_t(outputs.size()), false, true, false);
        for (Transform* body : bodies)
            EXPECT_FLOAT_EQ(body->GetLocalPosition().y, 1.0f);
    }
}

// The case picks its worker counts itself.
INSTANTIATE_TEST_SUITE_P(Workers, AnimatorJobPassesTest, ::testing::Values(-1));
} // namespace
