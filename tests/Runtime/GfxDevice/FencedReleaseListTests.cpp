/*
 * Checks lists of nodes that are released once the GPU fence they carry has passed, and the queue
 * that polls such lists. ReleaseUpTo looks for the newest node whose fence has passed, keeps it as
 * an anchor and releases the older ones below it. It returns true when nothing is left waiting,
 * and the anchor itself goes when the list is destroyed.
 */
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/FencedReleaseList.h"

namespace FencedReleaseListTests
{
// Writes its fence into a vector on release and does not delete itself, so the tests can keep
// nodes in local storage. The nodes and the vector must outlive the list.
class RecordingReleaseNode : public FencedReleaseNode
{
public:
    RecordingReleaseNode(std::vector<uint64_t>& released, uint64_t fenceValue) : m_Released(released) { fence = fenceValue; }
    void Release() override { m_Released.push_back(fence); }

private:
    std::vector<uint64_t>& m_Released;
};

TEST(FencedReleaseList, ReleasesTheNodesBelowTheNewestPassedOneAndDestructionReleasesTheRest)
{
    std::vector<uint64_t> released;
    RecordingReleaseNode n5(released, 5), n7(released, 7), n9(released, 9);
    {
        FencedReleaseList list;
        EXPECT_TRUE(list.ReleaseUpTo(100)) << "empty";
        list.Push(&n5);
        list.Push(&n7);
        list.Push(&n9);
        // Node 7 has passed and becomes the anchor, so only 5 is released; 9 still waits, hence
        // false.
        EXPECT_FALSE(list.ReleaseUpTo(7));
        EXPECT_EQ(released, std::vector<uint64_t>{5});
        EXPECT_EQ(list.GetNodeCount(), 2);
        EXPECT_FALSE(list.ReleaseUpTo(3)) << "nothing passed: the last node is the anchor";
        EXPECT_EQ(released.size(), 1u);
        EXPECT_TRUE(list.ReleaseUpTo(9));
        EXPECT_EQ(released, (std::vector<uint64_t>{5, 7}));
        // A released node is unlinked, so it no longer leads into the list.
        EXPECT_EQ(n7.next, nullptr);
    }
    EXPECT_EQ(released, (std::vector<uint64_t>{5, 7, 9}));
}

TEST(FencedReleaseList, TheQueueKeepsListsThatAreNotDoneAndDropsTheOthers)
{
    FencedReleaseQueue* queue = GetFencedReleaseQueue();
    ASSERT_NE(queue, nullptr);
    std::vector<uint64_t> released;
    RecordingReleaseNode a1(released, 1), a2(released, 2), a3(released, 3);
    FencedReleaseList* pending = NewFencedReleaseList();
    pending->Push(&a1);
    pending->Push(&a2);
    pending->Push(&a3);
    FencedReleaseList* empty = NewFencedReleaseList();
    queue->Enqueue(pending);
    queue->Enqueue(empty);
    ReleaseFencedReleaseList(pending);
    ReleaseFencedReleaseList(empty); // the queue's reference keeps both alive

    queue->Process(1);
    EXPECT_EQ(released, std::vector<uint64_t>{}) << "fence 1: node 1 is the anchor, nodes 3 and 2 wait";
    queue->Process(2);
    EXPECT_EQ(released, std::vector<uint64_t>{1});
    queue->Process(3); // done: the list goes, its last node with it
    EXPECT_EQ(released, (std::vector<uint64_t>{1, 2, 3}));
    queue->Process(4);
    EXPECT_EQ(released.size(), 3u);
}

TEST(FencedReleaseList, ConcurrentPushesAndReleasesLoseNoNode)
{
    constexpr int kNodesPerThread = 2000;
    std::vector<uint64_t> releasedA, releasedB;
    std::vector<RecordingReleaseNode> nodes;
    nodes.reserve(kNodesPerThread);
    // Odd values record into one vector and even values into the other; their sizes are added up
    // at the end.
    for (int i = 0; i < kNodesPerThread; ++i)
        nodes.emplace_back(i % 2 ? releasedA : releasedB, static_cast<uint64_t>(i));
    {
        FencedReleaseList list;
        std::thread pusher([&] {
            for (RecordingReleaseNode& node : nodes)
                list.Push(&node);
        });
        // Only the pusher's thread pushes; this one releases as fences pass.
        for (uint64_t fence = 0; fence < kNodesPerThread; fence += 7)
            list.ReleaseUpTo(fence);
        // The pusher must be finished before the list goes out of scope, since the destructor
        // releases whatever the polling loop left behind.
        pusher.join();
    }
    EXPECT_EQ(releasedA.size() + releasedB.size(), static_cast<size_t>(kNodesPerThread));
}
} // namespace FencedReleaseListTests
