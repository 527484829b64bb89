/*
 * Drives the dynamic tree and the broad phase through their public calls and compares the outcome
 * with hand-worked boxes, brute-force traversals or recorded digests. Small recorder types take
 * the callbacks of ray casts, queries and pair updates and keep what they were given, so a test
 * can look at both the content and the order. The tree tests go from single proxies to long random
 * runs, after which the whole structure is walked and checked. The broad phase tests rely on one
 * cycle: creating, moving or touching a proxy fills the move buffer, and an update turns that
 * buffer into pairs and empties it.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <utility>
#include <vector>
#include "External/Rigid2D/Rigid2D/Collision/r2BroadPhase.h"

namespace
{
r2AABB R2BoxAt(float x, float y, float half = 0.5f)
{
    return {r2Vec2(x - half, y - half), r2Vec2(x + half, y + half)};
}

// Records the pairs the update hands over, by the tags the proxies carry.
struct R2RecordingPairs : r2PairCallback
{
    void AddPair(void* a, void* b) override
    {
        // The pointers are only small integers in disguise and are never dereferenced. Pairs are
        // stored unsorted, as handed over, so a test comparing with (1, 2) pins the order inside
        // the pair as well.
        pairs.emplace_back(static_cast<int>(reinterpret_cast<intptr_t>(a)), static_cast<int>(reinterpret_cast<intptr_t>(b)));
    }
    std::vector<std::pair<int, int>> pairs;
};

void* R2Tag(int tag)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(tag));
}

struct R2RayVisits
{
    // The same answer goes back for each leaf. The tests use 0, which ends the ray at the first
    // leaf, and -1, which lets it go on unshortened.
    float RayCastCallback(const r2RayCastInput&, int32_t proxyId)
    {
        visited.push_back(proxyId);
        return answer;
    }
    float answer;
    std::vector<int32_t> visited;
};

// Records the leaves a tree query reports; stops after `stopAfter` of them.
struct R2QueryRecorder
{
    bool QueryCallback(int32_t id)
    {
        ids.push_back(id);
        // The id is stored before the test, so stopping after one still leaves that one in the
        // list. Returning false is what ends the query.
        return static_cast<int>(ids.size()) != stopAfter;
    }
    // The size is at least 1 when it is compared, so -1 never matches and the query runs to its
    // end.
    int stopAfter = -1;
    std::vector<int32_t> ids;
};

// Checks that every internal node's box holds both children's and that its
// height is one more than the higher child's; returns the subtree's height.
int32_t R2CheckSubtree(const r2DynamicTree& tree, int32_t index, int* leaves)
{
    // The reference points into the tree's node array. It stays valid through the recursion
    // because nothing here creates or destroys a node.
    const r2TreeNode& node = tree.GetNodes()[index];
    if (node.IsLeaf())
    {
        // The count is added to the caller's variable, which must start at zero.
        ++*leaves;
        EXPECT_EQ(node.height, 0);
        return 0;
    }
    const r2TreeNode& c1 = tree.GetNodes()[node.child1];
    const r2TreeNode& c2 = tree.GetNodes()[node.child2];
    // Links are checked in both directions: a child reached from this node has to name it as its
    // parent, or a walk up from a leaf would go astray.
    EXPECT_EQ(c1.parent, index);
    EXPECT_EQ(c2.parent, index);
    EXPECT_TRUE(r2Contains(node.aabb, c1.aabb));
    EXPECT_TRUE(r2Contains(node.aabb, c2.aabb));
    const int32_t h1 = R2CheckSubtree(tree, node.child1, leaves);
    const int32_t h2 = R2CheckSubtree(tree, node.child2, leaves);
    // Sibling subtrees may differ by one level at most, which keeps the depth logarithmic in the
    // number of leaves.
    EXPECT_LE(std::abs(h1 - h2), 1) << "node " << index;
    // The heights returned by the recursion are themselves checked, so a stale stored height shows
    // up at the lowest node that has one.
    EXPECT_EQ(node.height, 1 + std::max(h1, h2));
    return node.height;
}
} // namespace

TEST(R2DynamicTree, ProxiesInsideTheirFatBoxStayAndMovesOutPredictAlongTheMotion)
{
    r2DynamicTree tree;
    const int32_t id = tree.CreateProxy(R2BoxAt(0.0f, 0.0f), nullptr);
    const r2AABB fat = tree.GetFatAABB(id);
    // The stored box is the given one widened by 0.1 on each side: -0.5 - 0.1 = -0.6 and 0.5 + 0.1
    // = 0.6.
    EXPECT_FLOAT_EQ(fat.lowerBound.x, -0.6f);
    EXPECT_FLOAT_EQ(fat.upperBound.y, 0.6f);

    // The new box spans -0.45 to 0.55 in x, still inside -0.6 to 0.6. The move reports false and
    // the leaf is not inserted again, so the count stays at the 1 from its creation.
    EXPECT_FALSE(tree.MoveProxy(id, R2BoxAt(0.05f, 0.0f), r2Vec2(0.05f, 0.0f)));
    EXPECT_EQ(tree.GetInsertionCount(), 1);

    const float d = 1.0f;
    // The box now reaches x = 1.5, past the fat edge at 0.6, so the leaf is inserted anew.
    EXPECT_TRUE(tree.MoveProxy(id, R2BoxAt(d, 0.0f), r2Vec2(d, 0.0f)));
    const r2AABB moved = tree.GetFatAABB(id);
    // The fat box is stretched by twice the displacement on the side the proxy is heading for: 1.5
    // + 2 + 0.1 = 3.6. The trailing side gets the margin alone, 0.5 - 0.1 = 0.4, and y has no
    // displacement, so it keeps ±0.6.
    EXPECT_FLOAT_EQ(moved.upperBound.x, d + 0.5f + 2.0f * d + 0.1f);
    EXPECT_FLOAT_EQ(moved.lowerBound.x, d - 0.5f - 0.1f);
    EXPECT_FLOAT_EQ(moved.lowerBound.y, -0.6f);
    EXPECT_FLOAT_EQ(moved.upperBound.y, 0.6f);
}

TEST(R2DynamicTree, TheNinthProxyGrowsTheNodeArrayFrom16To32)
{
    r2DynamicTree tree;
    for (int i = 0; i < 8; ++i)
        tree.CreateProxy(R2BoxAt(static_cast<float>(i) * 3.0f, 0.0f), nullptr);
    EXPECT_EQ(tree.GetNodeCount(), 15); // 2n − 1
    EXPECT_EQ(tree.GetNodeCapacity(), 16);
    // One more proxy needs a leaf and a parent node, but only one of the 16 slots is free, so the
    // array has to double.
    tree.CreateProxy(R2BoxAt(30.0f, 0.0f), nullptr);
    EXPECT_EQ(tree.GetNodeCount(), 17);
    EXPECT_EQ(tree.GetNodeCapacity(), 32);
}

TEST(R2DynamicTree, StaysBoundedAndBalancedThroughRandomInsertsMovesAndRemovals)
{
    // The seed is fixed, but standard libraries may turn the same engine output into different
    // floats. The checks below are therefore properties that hold for any sequence, not recorded
    // values.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-50.0f, 50.0f);
    std::uniform_real_distribution<float> step(-3.0f, 3.0f);
    r2DynamicTree tree;
    std::vector<int32_t> ids;
    std::vector<r2Vec2> centres;
    for (int round = 0; round < 2000; ++round)
    {
        // About a quarter of the rounds create, a quarter destroy and half move. With fewer than 4
        // proxies the round creates whatever was drawn, so after the first rounds at least 3
        // remain and the modulo by the size never divides by zero.
        const int action = static_cast<int>(random() % 4);
        if (action == 0 || ids.size() < 4)
        {
            centres.emplace_back(position(random), position(random));
            ids.push_back(tree.CreateProxy(R2BoxAt(centres.back().x, centres.back().y), nullptr));
        }
        else if (action == 1)
        {
            const size_t i = random() % ids.size();
            tree.DestroyProxy(ids[i]);
            // The last entry fills the gap in both vectors, since ids[i] and centres[i] must keep
            // describing the same proxy. If i is the last entry, this is a harmless
            // self-assignment before the pop.
            ids[i] = ids.back();
            centres[i] = centres.back();
            ids.pop_back();
            centres.pop_back();
        }
        else
        {
            const size_t i = random() % ids.size();
            const r2Vec2 d(step(random), step(random));
            // The exact centre is tracked here, apart from the tree. The result of the move is
            // ignored, as a short step may leave the proxy inside its fat box.
            centres[i] += d;
            tree.MoveProxy(ids[i], R2BoxAt(centres[i].x, centres[i].y), d);
        }
        // The structure is walked on rounds 99, 199 and so on up to 1999, twenty times in all.
        if (round % 100 != 99)
            continue;
        int leaves = 0;
        // This has to be an ASSERT: the root is used as an array index straight afterwards.
        ASSERT_NE(tree.GetRoot(), r2_nullNode);
        EXPECT_EQ(tree.GetNodes()[tree.GetRoot()].parent, r2_nullNode);
        R2CheckSubtree(tree, tree.GetRoot(), &leaves);
        EXPECT_EQ(leaves, static_cast<int>(ids.size()));
        // n leaves need n - 1 internal nodes, so a larger count would mean that a removal or a
        // reinsertion left a node behind.
        EXPECT_EQ(tree.GetNodeCount(), 2 * leaves - 1);
        // Whether or not a move reinserted the leaf, its fat box has to hold the exact box;
        // otherwise queries could miss the proxy.
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_TRUE(r2Contains(tree.GetFatAABB(ids[i]), R2BoxAt(centres[i].x, centres[i].y)));
    }
}

TEST(R2DynamicTree, ARayEndsOnZeroAndVisitsEveryCrossedLeafOnMinusOne)
{
    r2DynamicTree tree;
    std::vector<int32_t> onTheRay;
    for (int i = 0; i < 10; ++i)
        onTheRay.push_back(tree.CreateProxy(R2BoxAt(static_cast<float>(i) * 2.0f, 0.0f), nullptr));
    // These share their x positions with the first row, so only y tells them apart: their fat
    // boxes start at 4.4 while the ray runs along 0.
    for (int i = 0; i < 5; ++i)
        tree.CreateProxy(R2BoxAt(static_cast<float>(i) * 2.0f, 5.0f), nullptr); // above the ray
    const r2RayCastInput ray{{-5.0f, 0.0f}, {25.0f, 0.0f}, 1.0f};

    R2RayVisits stop{0.0f, {}};
    tree.RayCast(&stop, ray);
    EXPECT_EQ(stop.visited.size(), 1u);

    R2RayVisits all{-1.0f, {}};
    tree.RayCast(&all, ray);
    // Both lists are sorted because the order of visits is not part of this check, only that each
    // crossed leaf comes exactly once.
    std::sort(all.visited.begin(), all.visited.end());
    std::sort(onTheRay.begin(), onTheRay.end());
    EXPECT_EQ(all.visited, onTheRay);

    // With no root to start from, the callback must not be called at all.
    r2DynamicTree empty;
    R2RayVisits none{-1.0f, {}};
    empty.RayCast(&none, ray);
    EXPECT_TRUE(none.visited.empty());
}

TEST(R2BroadPhase, AProxyMovingInsideItsFatBoxMakesNoPair)
{
    r2BroadPhase broadPhase;
    const int32_t a = broadPhase.CreateProxy(R2BoxAt(0.0f, 0.0f), R2Tag(1));
    broadPhase.CreateProxy(R2BoxAt(0.9f, 0.0f), R2Tag(2));
    R2RecordingPairs first;
    // Creation already queued both proxies, so this update reports the overlap (0.4 to 0.5 in x)
    // and empties the move buffer. Without it the second update would still find the pair from the
    // creations.
    broadPhase.UpdatePairs(&first);
    ASSERT_EQ(first.pairs.size(), 1u);

    broadPhase.MoveProxy(a, R2BoxAt(0.05f, 0.0f), r2Vec2(0.05f, 0.0f));
    // The boxes still overlap, yet nothing is queued, because the move stayed within the fat box.
    // An update looks only at queued proxies, so an existing pair is not reported twice.
    EXPECT_TRUE(broadPhase.GetMoveBuffer().empty());
    R2RecordingPairs second;
    broadPhase.UpdatePairs(&second);
    EXPECT_TRUE(second.pairs.empty());
}

TEST(R2BroadPhase, TwoMovedProxiesFindEachOtherTwiceButMakeOnePair)
{
    r2BroadPhase broadPhase;
    broadPhase.CreateProxy(R2BoxAt(0.0f, 0.0f), R2Tag(1));
    broadPhase.CreateProxy(R2BoxAt(0.9f, 0.0f), R2Tag(2));
    broadPhase.CreateProxy(R2BoxAt(10.0f, 0.0f), R2Tag(3));
    R2RecordingPairs pairs;
    broadPhase.UpdatePairs(&pairs);
    // The buffer keeps the raw finds, one from each of the two overlapping proxies. Duplicates are
    // dropped only when pairs are handed to the callback.
    EXPECT_EQ(broadPhase.GetPairBuffer().size(), 2u); // found from each side
    ASSERT_EQ(pairs.pairs.size(), 1u);
    EXPECT_EQ(pairs.pairs[0], std::make_pair(1, 2));
    EXPECT_TRUE(broadPhase.GetMoveBuffer().empty());

    // Touched again, the pair is found again.
    broadPhase.TouchProxy(0);
    // Id 0 is the first proxy created. Touching queues it without any change to its box, which is
    // how a pair can be asked for again when nothing has moved.
    R2RecordingPairs again;
    broadPhase.UpdatePairs(&again);
    EXPECT_EQ(again.pairs.size(), 1u);
}

TEST(R2BroadPhase, AProxyMovedAndDestroyedBeforeTheUpdateMakesNoPair)
{
    r2BroadPhase broadPhase;
    broadPhase.CreateProxy(R2BoxAt(0.0f, 0.0f), R2Tag(1));
    const int32_t b = broadPhase.CreateProxy(R2BoxAt(5.0f, 0.0f), R2Tag(2));
    R2RecordingPairs none;
    broadPhase.UpdatePairs(&none);
    ASSERT_TRUE(none.pairs.empty());

    // The new box at 0.5 overlaps the first proxy and lies outside the old fat box of 4.4 to 5.6,
    // so the move is queued and would make a pair if the proxy lived.
    broadPhase.MoveProxy(b, R2BoxAt(0.5f, 0.0f), r2Vec2(-4.5f, 0.0f));
    broadPhase.TouchProxy(b);
    // The move and the touch each add an entry; the buffer does not merge repeats.
    EXPECT_EQ(broadPhase.GetMoveBuffer().size(), 2u);
    broadPhase.DestroyProxy(b);
    // Destroying has to clear both entries, not just the first. A leftover id would send the next
    // update to a node that is no longer a proxy.
    EXPECT_TRUE(broadPhase.GetMoveBuffer().empty());
    EXPECT_EQ(broadPhase.GetProxyCount(), 1);
    R2RecordingPairs pairs;
    broadPhase.UpdatePairs(&pairs);
    EXPECT_TRUE(pairs.pairs.empty());
}

TEST(R2DynamicTree, AQueryReportsEveryOverlappingLeafInDepthFirstOrderSecondChildFirst)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> position(-30.0f, 30.0f);
    r2DynamicTree tree;
    for (int i = 0; i < 300; ++i)
        tree.CreateProxy(R2BoxAt(position(random), position(random)), nullptr);
    for (int query = 0; query < 50; ++query)
    {
        // The half-size runs from 1 to 8, so the queries range from a few hits to large parts of
        // the tree.
        const r2AABB box = R2BoxAt(position(random), position(random), 1.0f + static_cast<float>(query % 8));
        // The traversal as the tree is laid out: pop a node, skip it unless
        // its box overlaps, report a leaf, push child1 then child2.
        std::vector<int32_t> expected;
        std::vector<int32_t> stack{tree.GetRoot()};
        while (!stack.empty())
        {
            // The reference is to the tree's node, not to the stack entry, so popping the stack
            // below does not invalidate it. The id is copied for the same reason.
            const r2TreeNode& node = tree.GetNodes()[stack.back()];
            const int32_t id = stack.back();
            stack.pop_back();
            if (!r2TestOverlap(node.aabb, box))
                continue;
            if (node.IsLeaf())
                expected.push_back(id);
            else
                stack.insert(stack.end(), {node.child1, node.child2});
        }
        R2QueryRecorder all;
        tree.Query(&all, box);
        // Order counts here, so neither list is sorted. Since child2 is pushed last it is popped
        // first, and its whole subtree is reported before child1's.
        EXPECT_EQ(all.ids, expected) << query;
        // With fewer than two hits, stopping after the first would look the same as simply running
        // out.
        if (expected.size() < 2)
            continue;
        R2QueryRecorder first;
        first.stopAfter = 1;
        tree.Query(&first, box);
        EXPECT_EQ(first.ids, std::vector<int32_t>{expected[0]});
    }
    r2DynamicTree empty;
    R2QueryRecorder none;
    empty.Query(&none, R2BoxAt(0.0f, 0.0f));
    EXPECT_TRUE(none.ids.empty());
}

namespace
{
// `count` boxes of half-size 0.8 at random centres within ±extent; their ids.
std::vector<int32_t> R2FillWithBoxes(r2DynamicTree& tree, unsigned seed, int count, float extent)
{
    // An engine of its own for each call means that a tree depends only on the arguments. The ids
    // come back in creation order.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> position(-extent, extent);
    std::vector<int32_t> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(tree.CreateProxy(R2BoxAt(position(random), position(random), 0.8f), nullptr));
    return ids;
}
} // namespace

TEST(R2DynamicTree, AQueryAroundALeafFindsTheOtherLeavesAQueryWithItsBoxFinds)
{
    r2DynamicTree tree;
    const std::vector<int32_t> ids = R2FillWithBoxes(tree, 5, 200, 12.0f);
    int withNeighbours = 0;
    for (const int32_t id : ids)
    {
        R2QueryRecorder byBox;
        tree.Query(&byBox, tree.GetFatAABB(id));
        // A leaf overlaps its own box, so the plain query reports it too, while the search around
        // the leaf leaves it out.
        std::erase(byBox.ids, id);
        R2QueryRecorder around;
        tree.QueryAroundLeaf(&around, id);
        std::sort(byBox.ids.begin(), byBox.ids.end());
        // A copy is sorted, because the order in around.ids is still needed below to know which
        // leaf comes first.
        std::vector<int32_t> sorted = around.ids;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, byBox.ids) << id;
        withNeighbours += byBox.ids.size() > 1 ? 1 : 0;
        if (around.ids.size() < 2)
            continue;
        R2QueryRecorder first;
        first.stopAfter = 1;
        tree.QueryAroundLeaf(&first, id);
        EXPECT_EQ(first.ids, std::vector<int32_t>{around.ids[0]});
    }
    // Guards against an empty success: if hardly any leaf had two or more neighbours, the
    // comparisons above would prove little.
    EXPECT_GT(withNeighbours, 20);
    r2DynamicTree single;
    R2QueryRecorder alone;
    // The only leaf is also the root, so it has no sibling subtree to search.
    single.QueryAroundLeaf(&alone, single.CreateProxy(R2BoxAt(0.0f, 0.0f), nullptr));
    EXPECT_TRUE(alone.ids.empty());
}

// Leaves searched side by side find, leaf by leaf, what each leaf's own
// search finds: for odd and even counts, the root alone, and a tree's
// every leaf.
TEST(R2DynamicTree, LeavesSearchedTogetherFindWhatEachFindsAlone)
{
    // Each find is stored with the leaf it belongs to, because a joint search may switch between
    // leaves while reporting.
    struct PairsByLeaf
    {
        void FoundAroundLeaf(int32_t leaf, int32_t id) { found.emplace_back(leaf, id); }
        std::vector<std::pair<int32_t, int32_t>> found;
    };
    r2DynamicTree tree;
    const std::vector<int32_t> ids = R2FillWithBoxes(tree, 9, 150, 10.0f);
    // 0 checks that an empty batch reports nothing, 1 and 7 leave an odd leaf over if leaves are
    // taken in twos, and the last count takes every leaf in the tree.
    for (const size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, ids.size()})
    {
        PairsByLeaf expected;
        for (size_t i = 0; i < count; ++i)
        {
            R2QueryRecorder around;
            tree.QueryAroundLeaf(&around, ids[i]);
            for (const int32_t id : around.ids)
                expected.FoundAroundLeaf(ids[i], id);
        }
        PairsByLeaf together;
        tree.QueryAroundLeaves(&together, ids.data(), static_cast<int32_t>(count));
        // Sorting removes the order in which leaves were served but keeps repeats, so a neighbour
        // reported twice would still fail.
        std::sort(expected.found.begin(), expected.found.end());
        std::sort(together.found.begin(), together.found.end());
        EXPECT_EQ(together.found, expected.found) << count;
        if (count == ids.size())
        {
            EXPECT_GT(together.found.size(), 100u);
        }
    }
    r2DynamicTree single;
    const int32_t root = single.CreateProxy(R2BoxAt(0.0f, 0.0f), nullptr);
    PairsByLeaf alone;
    single.QueryAroundLeaves(&alone, &root, 1);
    EXPECT_TRUE(alone.found.empty());
}

namespace
{
// FNV-1a over a tree's structure: root, every live node's links, height and
// box bits, in node order.
uint64_t R2TreeDigest(const r2DynamicTree& tree)
{
    uint64_t hash = 1469598103934665603ull;
    // Each byte is mixed in by xor and then a multiplication. The unsigned product wraps modulo
    // 2^64, which is well defined and part of the result.
    auto add = [&](const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ull;
    };
    const int32_t root = tree.GetRoot();
    add(&root, sizeof root);
    for (int32_t i = 0; i < tree.GetNodeCapacity(); ++i)
    {
        const r2TreeNode& node = tree.GetNodes()[i];
        // The height goes in before the check for a free slot, so the digest also depends on which
        // slots are free. The other fields of a free slot are left out.
        add(&node.height, sizeof node.height);
        if (node.height < 0)
            continue;
        add(&node.parent, sizeof node.parent);
        add(&node.child1, sizeof node.child1);
        add(&node.child2, sizeof node.child2);
        // The box is hashed as raw bytes, which tells -0 from +0 although the two compare equal as
        // floats.
        add(&node.aabb, sizeof node.aabb);
    }
    return hash;
}
} // namespace

// The insertion walk's costs may be computed in any way that gives the same
// choices bit for bit: coordinates on a coarse grid (ties, zeros of both
// signs) and a few NaN boxes among 2,000 moves give the digests this tree
// has always given.
TEST(R2DynamicTree, TiesSignedZerosAndNaNBoxesBuildTheTreeTheyAlwaysBuilt)
{
    // A hand-written generator gives the same numbers everywhere, which the digests need; the
    // standard distributions may differ between libraries. The state wraps modulo 2^32, and the
    // shift drops the low bits, the least random ones in such a generator.
    uint32_t state = 12345u;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    // Halves from -8 to 8, zero as -0 or +0 at random.
    auto coordinate = [&] {
        // A draw that leaves 5 after the modulo gives 5 - 16 = -11 steps, so a coordinate of -5.5.
        const int steps = static_cast<int>(next() % 33u) - 16;
        const float value = 0.5f * static_cast<float>(steps);
        // The extra draw happens only when the value is zero, thanks to the short circuit.
        // Swapping the two conditions would use up a draw each time and shift all later numbers.
        return value == 0.0f && (next() & 1u) != 0 ? -0.0f : value;
    };
    // Each draw in its own statement, so every compiler makes the same boxes:
    // the recorded digests take y before x, and a move's displacement before its proxy.
    auto point = [&] {
        const float y = coordinate();
        const float x = coordinate();
        return r2Vec2(x, y);
    };
    auto box = [&] {
        const r2Vec2 lower = point();
        // The side is 0, 0.5 or 1, measured from the lower corner, so some boxes are single
        // points.
        const float half = 0.5f * static_cast<float>(next() % 3u);
        return r2AABB{lower, lower + r2Vec2(half, half)};
    };
    r2DynamicTree tree;
    std::vector<int32_t> ids;
    for (int i = 0; i < 200; ++i)
        ids.push_back(tree.CreateProxy(box(), nullptr));
    // Taken before any move, so a mismatch shows whether creation or the moves took a different
    // path.
    const uint64_t afterCreation = R2TreeDigest(tree);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int move = 0; move < 2000; ++move)
    {
        r2AABB moved = box();
        if (move % 97 == 0)
            moved.upperBound.x = nan;
        if (move % 89 == 0)
            moved.lowerBound.y = nan;
        // The draws must stay in this order, box, displacement, then proxy, or the recorded
        // digests no longer apply.
        const r2Vec2 displacement = point();
        const int32_t id = ids[next() % ids.size()];
        tree.MoveProxy(id, moved, displacement);
        // Moves 0, 500, 1000 and 1500 also replace a proxy, so freed slots are used again while
        // the sequence runs.
        if (move % 500 == 0)
        {
            const size_t gone = next() % ids.size();
            tree.DestroyProxy(ids[gone]);
            ids[gone] = tree.CreateProxy(box(), nullptr);
        }
    }
    EXPECT_EQ(afterCreation, 0x0b09aa31fb61d83dull);
    EXPECT_EQ(R2TreeDigest(tree), 0xcddf56e5f97006b7ull);
    // 204 insertions come from creations, 200 at the start and 4 replacements. That leaves 1767 of
    // the 2000 moves that put their leaf in again.
    EXPECT_EQ(tree.GetInsertionCount(), 1971);
}
