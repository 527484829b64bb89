/*
 * Feeds hand-built result lists, one per simulated worker, to FinishMovedProxyResults and
 * FinishNewContactResults, and checks the calls that arrive at recording targets. With consistency
 * sorting on, the calls must come in proxy id order however the results were split; with it off,
 * they follow the worker lists as they stand. The fixture supplies proxies whose ids run against
 * their index order and a job runner that counts sorts. Runner and options are global settings, so
 * they are set per test and reset in TearDown.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <memory>
#include <tuple>
#include <vector>
#include "Runtime/Jobs/Physics2DResultMerge.h"

namespace
{
// SetUp zeroes this, so a test reads only the sorts it caused itself.
std::atomic<int> gSortJobsRun{0};

// Runs the job on the calling thread before returning, so the tests using it need no job queue and
// the count is already final when they read it.
void CountingRunner(JobFunc job, void* userData)
{
    ++gSortJobsRun;
    job(userData);
}

struct MoveRecord
{
    int32_t proxyId;
    r2FixtureProxy* proxy;
    Vector2f displacement;

    // Exact float comparison is enough here: the displacements are small whole numbers that are
    // passed along, not computed.
    bool operator==(const MoveRecord& o) const
    {
        return proxyId == o.proxyId && proxy == o.proxy && displacement.x == o.displacement.x &&
               displacement.y == o.displacement.y;
    }
};

class RecordingBroadPhase : public IBroadPhaseMoveTarget
{
public:
    void BroadPhaseMoveProxy(int32_t proxyId, r2FixtureProxy* proxy, const Vector2f& displacement) override
    {
        moves.push_back({proxyId, proxy, displacement});
    }
    std::vector<MoveRecord> moves;
};

// Hands out contacts from its own storage; fixtures listed in `refused` never touch.
class RecordingContacts : public INewContactTarget
{
public:
    using Created = std::tuple<r2Fixture*, int32_t, r2Fixture*, int32_t>;

    // The call is recorded before the refusal check, so a refused pair still shows up in created.
    // Only the first fixture is looked up in refused.
    r2Contact* CreateContactForPair(r2Fixture* a, int32_t childA, r2Fixture* b, int32_t childB) override
    {
        created.emplace_back(a, childA, b, childB);
        if (std::find(refused.begin(), refused.end(), a) != refused.end())
            return nullptr;
        // Each contact is the address of its own heap char, so it is unique and stays put when the
        // vector grows. It serves as an identity only and must never be dereferenced as a contact.
        storage.push_back(std::make_unique<char>());
        return reinterpret_cast<r2Contact*>(storage.back().get());
    }
    void ContactManagerAddContact(r2Contact* contact) override { added.push_back(contact); }

    std::vector<Created> created;
    std::vector<r2Contact*> added;
    std::vector<r2Fixture*> refused;

private:
    std::vector<std::unique_ptr<char>> storage;
};

// A fake task: proxies with broad-phase ids and one result list per worker.
template <class T>
class FakeTask
{
public:
    explicit FakeTask(int workers) : m_Lists(workers)
    {
        for (auto& list : m_Lists)
            list = std::make_unique<dynamic_array<T>>(kMemTempJobAlloc);
        // The raw pointers are gathered once and stay valid because m_Lists is not resized after
        // construction.
        for (auto& list : m_Lists)
            m_Pointers.push_back(list.get());
    }
    void Report(int worker, const T& element) { m_Lists[worker]->push_back(element); }
    dynamic_array<T>& List(int worker) { return *m_Lists[worker]; }
    // The view points into m_Pointers, so it must not outlive the task. Zero workers give a count
    // of 0.
    r2WorkerResults<T> Results() const { return {m_Pointers.data(), static_cast<int>(m_Pointers.size())}; }

private:
    std::vector<std::unique_ptr<dynamic_array<T>>> m_Lists;
    std::vector<dynamic_array<T>*> m_Pointers;
};

// Turns an index below 64 into a distinct fake fixture pointer. The array is static, so the same
// index gives the same address on each call and expected values can be compared by pointer.
r2Fixture* FixtureTag(int i)
{
    static char tags[64];
    return reinterpret_cast<r2Fixture*>(&tags[i]);
}

class Physics2DResultMerge : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Ids fall by 7 per index: proxy 0 has 100, proxy 1 has 93 and proxy 9 has 37. Ascending
        // id order is therefore descending index order, and a result left in index order can't
        // pass for a sorted one.
        for (int i = 0; i < kProxyCount; ++i)
            proxies[i] = {.aabb = {}, .fixture = FixtureTag(i), .childIndex = i % 3, .proxyId = 100 - 7 * i}; // ids not in index order
        gSortJobsRun = 0;
        SetResultSortJobRunner(CountingRunner);
    }
    void TearDown() override
    {
        ResetResultSortJobRunner();
        ResetPhysics2DJobOptions();
    }
    // Byte 1 carries the switch. Byte 0 is 1 in both cases and the remaining bytes stay zero.
    static void SetConsistencySorting(bool on)
    {
        uint8_t options[kPhysics2DJobOptionsSize] = {};
        options[0] = 1;
        options[1] = on ? 1 : 0;
        SetPhysics2DJobOptions(options);
    }
    // The x displacement repeats the index, so a recorded move can be matched to its proxy:
    // Moved(9) carries x = 9.
    r2MovedProxy Moved(int i) { return {&proxies[i], Vector2f(static_cast<float>(i), -1.0f)}; }
    r2ProxyPair Pair(int a, int b) { return {&proxies[a], &proxies[b]}; }

    static constexpr int kProxyCount = 10;
    r2FixtureProxy proxies[kProxyCount];
};

// The same ten moves, split over workers in two different ways.
std::vector<MoveRecord> RunMoves(Physics2DResultMerge* self, const std::vector<std::vector<int>>& split)
{
    // An empty entry in the split still gets a list, which stands for a worker that found nothing.
    FakeTask<r2MovedProxy> task(static_cast<int>(split.size()));
    for (size_t w = 0; w < split.size(); ++w)
        for (int i : split[w])
            task.Report(static_cast<int>(w), self->Moved(i));
    RecordingBroadPhase broadPhase;
    FinishMovedProxyResults(task.Results(), broadPhase);
    return broadPhase.moves;
}
} // namespace

TEST_F(Physics2DResultMerge, SortedMovesDoNotDependOnTheSplit)
{
    SetConsistencySorting(true);
    const auto one = RunMoves(this, {{3, 1, 4, 0, 5, 9, 2, 6, 8, 7}});
    const auto three = RunMoves(this, {{9, 8}, {}, {0, 2, 4, 6}, {7, 5, 3, 1}});
    // One sort per RunMoves call: a single worker's list is sorted as well, though there is
    // nothing to merge.
    EXPECT_EQ(gSortJobsRun.load(), 2);
    ASSERT_EQ(one.size(), 10u);
    EXPECT_EQ(one, three);
    // Strictly less, so a move applied twice would fail here too.
    for (size_t i = 1; i < one.size(); ++i)
        EXPECT_LT(one[i - 1].proxyId, one[i].proxyId);
    // Proxy 9 has the lowest id, 100 - 63 = 37.
    EXPECT_EQ(one[0].proxy, &proxies[9]);
    EXPECT_EQ(one[0].displacement.x, 9.0f);
}

TEST_F(Physics2DResultMerge, MergeLandsInTheFirstWorkersList)
{
    SetConsistencySorting(true);
    FakeTask<r2MovedProxy> task(3);
    task.Report(0, Moved(0));
    task.Report(1, Moved(1));
    task.Report(2, Moved(2));
    task.Report(2, Moved(3));
    RecordingBroadPhase broadPhase;
    FinishMovedProxyResults(task.Results(), broadPhase);
    // Worker 0's list grows to 1 + 1 + 2 = 4 elements, while worker 1's own list keeps its single
    // one.
    ASSERT_EQ(task.List(0).size(), 4u);
    EXPECT_EQ(task.List(1).size(), 1u);
    // Proxies 0 to 3 have ids 100, 93, 86 and 79, so the sorted list reads 3, 2, 1, 0.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(task.List(0)[i].proxy, &proxies[3 - i]);
}

TEST_F(Physics2DResultMerge, SwitchOffAppliesInWorkerOrder)
{
    SetConsistencySorting(false);
    // Sorting by id would give 3, 2, 1, 0, so the expected 3, 1, 0, 2 can only come from walking
    // the workers in order.
    const auto moves = RunMoves(this, {{3, 1}, {}, {0, 2}});
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_EQ(moves[0].proxy, &proxies[3]);
    EXPECT_EQ(moves[1].proxy, &proxies[1]);
    EXPECT_EQ(moves[2].proxy, &proxies[0]);
    EXPECT_EQ(moves[3].proxy, &proxies[2]);
    EXPECT_EQ(gSortJobsRun.load(), 0);
}

TEST_F(Physics2DResultMerge, PairFoundByTwoWorkersMakesOneContact)
{
    SetConsistencySorting(true);
    FakeTask<r2ProxyPair> task(2);
    task.Report(0, Pair(1, 2));
    task.Report(0, Pair(4, 5));
    task.Report(1, Pair(3, 6));
    // Repeats the pair worker 0 reported. Sorting brings the two equal entries together, and four
    // reports end as three contacts.
    task.Report(1, Pair(1, 2));
    RecordingContacts contacts;
    FinishNewContactResults(task.Results(), contacts);
    ASSERT_EQ(contacts.created.size(), 3u);
    EXPECT_EQ(contacts.added.size(), 3u);
    // Ascending by proxy A's id: proxy 4 (72), proxy 3 (79), proxy 1 (93).
    EXPECT_EQ(contacts.created[0], RecordingContacts::Created(FixtureTag(4), 1, FixtureTag(5), 2));
    // The child indices are the proxy index modulo 3, so proxies 3 and 6 both give 0.
    EXPECT_EQ(contacts.created[1], RecordingContacts::Created(FixtureTag(3), 0, FixtureTag(6), 0));
    EXPECT_EQ(contacts.created[2], RecordingContacts::Created(FixtureTag(1), 1, FixtureTag(2), 2));
    EXPECT_EQ(gSortJobsRun.load(), 1);
}

TEST_F(Physics2DResultMerge, PairsSortBySecondIdWithinTheFirst)
{
    SetConsistencySorting(true);
    FakeTask<r2ProxyPair> one(1);
    FakeTask<r2ProxyPair> two(2);
    const std::pair<int, int> pairs[] = {{1, 2}, {1, 5}, {1, 3}, {0, 9}, {0, 4}};
    // The second task gets the same pairs backwards, dealt out in turn: worker 0 receives (0,4),
    // (1,3), (1,2) and worker 1 receives (0,9), (1,5).
    for (size_t i = 0; i < 5; ++i)
    {
        one.Report(0, Pair(pairs[i].first, pairs[i].second));
        two.Report(static_cast<int>(i % 2), Pair(pairs[4 - i].first, pairs[4 - i].second));
    }
    RecordingContacts a;
    RecordingContacts b;
    FinishNewContactResults(one.Results(), a);
    FinishNewContactResults(two.Results(), b);
    ASSERT_EQ(a.created.size(), 5u);
    EXPECT_EQ(a.created, b.created);
    // Proxy 1 (id 93) before proxy 0 (id 100); within proxy 1, B ids 65 (5), 79 (3), 86 (2).
    EXPECT_EQ(std::get<2>(a.created[0]), FixtureTag(5));
    EXPECT_EQ(std::get<2>(a.created[1]), FixtureTag(3));
    EXPECT_EQ(std::get<2>(a.created[2]), FixtureTag(2));
    // Within proxy 0 the B ids are 37 (9) and 72 (4).
    EXPECT_EQ(std::get<2>(a.created[3]), FixtureTag(9));
    EXPECT_EQ(std::get<2>(a.created[4]), FixtureTag(4));
}

TEST_F(Physics2DResultMerge, SwitchOffSkipsRepeatsWithinOneWorkerOnly)
{
    SetConsistencySorting(false);
    FakeTask<r2ProxyPair> task(2);
    task.Report(0, Pair(1, 2));
    task.Report(0, Pair(1, 2));
    task.Report(1, Pair(3, 4));
    task.Report(1, Pair(1, 2));
    RecordingContacts contacts;
    // Makes pair (3,4) yield no contact, so created and added differ in length.
    contacts.refused.push_back(FixtureTag(3));
    FinishNewContactResults(task.Results(), contacts);
    // Worker 0's second (1,2) is dropped but worker 1's is kept, so four reports lead to three
    // create calls.
    ASSERT_EQ(contacts.created.size(), 3u);
    EXPECT_EQ(contacts.created[0], RecordingContacts::Created(FixtureTag(1), 1, FixtureTag(2), 2));
    EXPECT_EQ(contacts.created[1], RecordingContacts::Created(FixtureTag(3), 0, FixtureTag(4), 1));
    EXPECT_EQ(contacts.created[2], contacts.created[0]);
    // The refused pair made no contact to add.
    EXPECT_EQ(contacts.added.size(), 2u);
    EXPECT_EQ(gSortJobsRun.load(), 0);
}

TEST_F(Physics2DResultMerge, EmptyResultsTouchNothing)
{
    for (const bool on : {false, true})
    {
        SetConsistencySorting(on);
        FakeTask<r2MovedProxy> moves(3);
        FakeTask<r2ProxyPair> pairs(3);
        RecordingBroadPhase broadPhase;
        RecordingContacts contacts;
        FinishMovedProxyResults(moves.Results(), broadPhase);
        FinishNewContactResults(pairs.Results(), contacts);
        // A null list array is acceptable input as long as the count is 0.
        FinishMovedProxyResults({nullptr, 0}, broadPhase);
        FakeTask<r2MovedProxy> noSlots(0);
        FinishMovedProxyResults(noSlots.Results(), broadPhase);
        EXPECT_TRUE(broadPhase.moves.empty());
        EXPECT_TRUE(contacts.created.empty());
        EXPECT_EQ(moves.List(0).size(), 0u);
        // Zero capacity shows that the merge didn't even reserve memory in the first worker's
        // list.
        EXPECT_EQ(moves.List(0).capacity(), 0u);
    }
    // Holds for the pass with sorting on too: an empty result starts no sort.
    EXPECT_EQ(gSortJobsRun.load(), 0);
}

TEST_F(Physics2DResultMerge, SortRunsAsARealJob)
{
    // Takes out the counting runner that SetUp installed, so the sort goes through the default
    // one. The count would stay 0 here, and only the order is checked.
    ResetResultSortJobRunner();
    SetConsistencySorting(true);
    const auto moves = RunMoves(this, {{5, 0}, {9, 1, 7}, {2, 8, 3, 6, 4}});
    ASSERT_EQ(moves.size(), 10u);
    for (size_t i = 1; i < moves.size(); ++i)
        EXPECT_LT(moves[i - 1].proxyId, moves[i].proxyId);
}
