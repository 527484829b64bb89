// Lock-free stack, queue, tagged cell and circular buffer: the edge cases as
// one table of scenarios, then bounded stress loops with four threads.
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/MultiWriterSingleReaderAtomicCircularBuffer.h"
#include "Runtime/Threads/TaggedAtomicCell.h"

namespace
{
// Small integers travel as pointer values. They are compared or cast back, never dereferenced, so
// no memory has to stand behind them.
void* Payload(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

// The name goes into a trace around the call, so a failure inside run reports which scenario it
// belongs to.
struct EdgeCase
{
    const char* name;
    std::function<void()> run;
};

void StackPopAllOnEmpty()
{
    AtomicStack* const stack = CreateAtomicStack();
    EXPECT_EQ(stack->PopAll(), nullptr);
    EXPECT_TRUE(stack->IsEmpty());
    // A created stack must start on a 64-byte boundary, so the remainder of its address is 0.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stack) % 64, 0u);
    DestroyAtomicStack(stack);
}

void StackOrderAndPushAll()
{
    AtomicStack stack;
    AtomicNode* a = AllocAtomicNode();
    AtomicNode* b = AllocAtomicNode();
    AtomicNode* c = AllocAtomicNode();
    stack.Push(a);
    b->m_Next = c; // chain b -> c in front
    // PushAll gets the first and last node of a chain the caller has already linked. The link from
    // c to the old top is the stack's work: the third pop returns a only if that link was made.
    stack.PushAll(b, c);
    EXPECT_EQ(stack.Pop(), b);
    EXPECT_EQ(stack.Pop(), c);
    EXPECT_EQ(stack.Pop(), a);
    EXPECT_EQ(stack.Pop(), nullptr);
    FreeAtomicNode(a);
    FreeAtomicNode(b);
    FreeAtomicNode(c);
}

// The queue always keeps one dummy node. Dequeue copies the payload of the next node into the
// dummy, returns the dummy and leaves the next node as the new one. With dummy D and nodes a, b:
// the first call returns D carrying 1 and 11, the second returns a carrying 2, and b stays behind.
void QueueHandsBackFormerDummy()
{
    AtomicQueue* const queue = CreateAtomicQueue(kMemThread);
    EXPECT_TRUE(queue->IsEmpty());
    AtomicNode* a = AllocAtomicNode();
    AtomicNode* b = AllocAtomicNode();
    a->SetData(0, Payload(1));
    a->SetData(1, Payload(11));
    b->SetData(0, Payload(2));
    queue->Enqueue(a);
    queue->Enqueue(b);
    AtomicNode* const first = queue->Dequeue();
    // The assertion leaves this function on null, before the lines below read through the pointer.
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, a) << "the former dummy comes back, not the node that carried A";
    EXPECT_EQ(first->m_Data[0], Payload(1));
    EXPECT_EQ(first->m_Data[1], Payload(11));
    AtomicNode* const second = queue->Dequeue();
    EXPECT_EQ(second, a) << "A's node was the dummy";
    EXPECT_EQ(second->m_Data[0], Payload(2));
    EXPECT_EQ(queue->Dequeue(), nullptr);
    EXPECT_TRUE(queue->IsEmpty());
    // b is the dummy now and goes with the queue.
    FreeMemory(first, kMemThread);
    // second is the same pointer as a, so this is the one release of a. Freeing a by its own name
    // as well would release it twice.
    FreeAtomicNode(second);
    DestroyAtomicQueue(queue, kMemThread);
}

// Checks payloads and not addresses, because each node comes back one place late: the payload of
// nodes[0] arrives in the queue's first dummy.
void QueueEnqueueAllKeepsOrder()
{
    AtomicQueue* const queue = CreateAtomicQueue(kMemThread);
    AtomicNode* nodes[3];
    for (uintptr_t i = 0; i < 3; ++i)
    {
        nodes[i] = AllocAtomicNode();
        nodes[i]->SetData(0, Payload(i + 1));
    }
    nodes[0]->m_Next = nodes[1];
    nodes[1]->m_Next = nodes[2];
    // Only the links inside the chain are set by the caller. The call names both ends, so the
    // queue need not walk the chain to find its tail.
    queue->EnqueueAll(nodes[0], nodes[2]);
    for (uintptr_t i = 0; i < 3; ++i)
    {
        AtomicNode* const node = queue->Dequeue();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_Data[0], Payload(i + 1));
        // The nodes released here are the first dummy, nodes[0] and nodes[1]. nodes[2] is the
        // dummy at the end and goes with the queue, so a loop over nodes[] would free the wrong
        // set.
        FreeMemory(node, kMemThread);
    }
    DestroyAtomicQueue(queue, kMemThread);
}

void CircularReserveRoundsTo16()
{
    MultiWriterSingleReaderAtomicCircularBuffer buffer(64);
    void* const record = buffer.Reserve(10);
    ASSERT_NE(record, nullptr);
    // Ten bytes of data and the four-byte length in front make 14, and the reserved position moves
    // on to 16.
    EXPECT_EQ(buffer.GetReservedPosition(), 16);
    uint32_t length;
    // The first four bytes of a record hold the length asked for, 10, and not the rounded 16. That
    // is how a reader can get back the exact size.
    memcpy(&length, record, 4);
    EXPECT_EQ(length, 10u);
}

// The three positions are set by hand, read first and reserved last, to reach states that would
// otherwise need a series of writes. One position stays unused: with reserved equal to read
// meaning empty, a full ring has to stop one below.
void CircularFullRules()
{
    MultiWriterSingleReaderAtomicCircularBuffer buffer(64);
    buffer.SetPositionsForTests(20, 19, 19);
    // Even a record without data needs room for its length, so a ring in this state refuses a
    // reservation of 0.
    EXPECT_EQ(buffer.Reserve(0), nullptr) << "reserved one below read";
    buffer.SetPositionsForTests(0, 63, 63);
    EXPECT_EQ(buffer.Reserve(0), nullptr) << "read 0, reserved size - 1";
    buffer.SetPositionsForTests(16, 16, 48);
    // From 48 the record needs at least 36 bytes, which ends at 84, or 20 after the wrap at 64.
    // That lies past the read position 16, so unread data would be overwritten.
    EXPECT_EQ(buffer.Reserve(32), nullptr) << "wrapping record would pass the read position";
    EXPECT_NE(buffer.Reserve(4), nullptr) << "a record that wraps short of the reader fits";
    buffer.SetPositionsForTests(0, 0, 0);
    // Here the ring is empty, so the refusal comes from the size alone.
    EXPECT_EQ(buffer.Reserve(100), nullptr) << "larger than the ring";
}

// Records become visible in the order they were reserved, not in the order their writers finish.
// Both reservations are made on this thread, so a is certain to come before b.
void CircularCommitOrder()
{
    MultiWriterSingleReaderAtomicCircularBuffer buffer(64);
    void* const a = buffer.Reserve(4);
    void* const b = buffer.Reserve(4);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const uint32_t valueA = 0xAAAA;
    const uint32_t valueB = 0xBBBB;
    // Committing b on this thread would wait for a, which the same thread commits further down,
    // and the test would hang.
    std::thread writerB([&] { buffer.Commit(b, &valueB, 0, 4); });
    // B waits for A; until A commits the reader sees nothing.
    EXPECT_EQ(buffer.PeekLength(), 0u);
    uint32_t out = 0;
    // The checks made while writerB runs are EXPECT and not ASSERT: an early return would destroy
    // a joinable std::thread, which ends the process.
    EXPECT_FALSE(buffer.Read(&out));
    buffer.Commit(a, &valueA, 0, 4);
    // After the join both commits are complete, so the two reads below cannot arrive before b.
    writerB.join();
    ASSERT_TRUE(buffer.Read(&out));
    EXPECT_EQ(out, valueA);
    ASSERT_TRUE(buffer.Read(&out));
    EXPECT_EQ(out, valueB);
    EXPECT_FALSE(buffer.Read(&out));
}

// Only 8 bytes are left between 24 and the end at 32. The length and the first 4 characters fill
// them, and the other 8 bytes continue at 0, so the copy has to split inside the text.
void CircularWrapsByteWise()
{
    MultiWriterSingleReaderAtomicCircularBuffer buffer(32);
    buffer.SetPositionsForTests(24, 24, 24);
    // Eleven characters and the terminating zero fill the 12 bytes, which lets the result be
    // compared as a string.
    const char text[12] = "hello world";
    void* const record = buffer.Reserve(12); // 16 bytes from 24: wraps to 8
    ASSERT_NE(record, nullptr);
    buffer.Commit(record, text, 0, 12);
    EXPECT_EQ(buffer.PeekLength(), 12u);
    char out[12] = {};
    ASSERT_TRUE(buffer.Read(out));
    EXPECT_STREQ(out, "hello world");
    // 24 plus the 16 bytes of the record is 40, and 40 less the ring size 32 is 8.
    EXPECT_EQ(buffer.GetReadPosition(), 8);
}

// Head and tag must both match for a change to go through. This catches a node that left the cell
// and came back: the pointer looks the same, but the tag has moved on.
void TaggedCellStaleTag()
{
    TaggedAtomicCell cell;
    AtomicNode* a = AllocAtomicNode();
    AtomicNode* b = AllocAtomicNode();
    cell.Store(a, 4);
    // a is the head, yet tag 3 is not the current 4, so nothing is taken and the cell keeps both
    // values.
    EXPECT_EQ(cell.TakeIfEqual(a, 3), nullptr);
    EXPECT_EQ(cell.GetHead(), a);
    EXPECT_EQ(cell.GetTag(), 4u);
    EXPECT_EQ(cell.TakeIfEqual(a, 4), a);
    EXPECT_EQ(cell.GetHead(), nullptr);
    // A successful take raises the tag by one, from 4 to 5.
    EXPECT_EQ(cell.GetTag(), 5u);
    // b is passed as both ends of a chain of one node.
    EXPECT_TRUE(cell.PrependIfTag(b, b, 5));
    EXPECT_EQ(cell.GetHead(), b);
    // The exchange returns the old head and leaves the cell empty under a tag that is no longer 5,
    // so the prepend below fails although the cell has room.
    EXPECT_EQ(cell.Exchange(7), b);
    EXPECT_FALSE(cell.PrependIfTag(a, a, 5)) << "the tag moved on";
    EXPECT_EQ(cell.GetHead(), nullptr);
    FreeAtomicNode(a);
    FreeAtomicNode(b);
}
}

TEST(AtomicContainers, EdgeCases)
{
    const EdgeCase cases[] = {
        {"stack PopAll on empty", StackPopAllOnEmpty},
        {"stack order and PushAll", StackOrderAndPushAll},
        {"queue hands back the former dummy", QueueHandsBackFormerDummy},
        {"queue EnqueueAll keeps order", QueueEnqueueAllKeepsOrder},
        {"circular 10-byte record takes 16", CircularReserveRoundsTo16},
        {"circular full rules", CircularFullRules},
        {"circular commit of B waits for A", CircularCommitOrder},
        {"circular record wraps byte-wise", CircularWrapsByteWise},
        {"tagged cell stale tag", TaggedCellStaleTag},
    };
    // An ASSERT that fails inside a scenario returns from that function only, so the remaining
    // scenarios still run.
    for (const EdgeCase& edge : cases)
    {
        SCOPED_TRACE(edge.name);
        edge.run();
    }
}

TEST(AtomicContainers, CircularBufferRejectsBadSize)
{
    // 48 is not a power of two, unlike the 32, 64 and 1024 used elsewhere here. Such a buffer
    // reports size 0 and refuses even a small record instead of failing in the constructor.
    MultiWriterSingleReaderAtomicCircularBuffer buffer(48);
    EXPECT_EQ(buffer.GetSize(), 0);
    EXPECT_EQ(buffer.Reserve(4), nullptr);
}

namespace
{
constexpr int kThreads = 4;
constexpr int kNodesPerThread = 64;
constexpr int kRounds = 20000;
}

// The threads only move nodes out and back in, so all 4 * 64 = 256 must be in the stack after the
// joins. A lost node or a damaged link changes the count.
TEST(AtomicContainers, StackStressKeepsEveryNode)
{
    AtomicStack* const stack = CreateAtomicStack();
    std::vector<AtomicNode*> nodes;
    for (int i = 0; i < kThreads * kNodesPerThread; ++i)
    {
        nodes.push_back(AllocAtomicNode());
        stack->Push(nodes.back());
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([stack] {
            for (int round = 0; round < kRounds; ++round)
            {
                AtomicNode* const node = stack->Pop();
                if (node)
                    stack->Push(node);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    int count = 0;
    // PopAll detaches the whole chain, which is then walked through m_Next. The nodes are freed
    // afterwards from the vector, so the walk reads live memory and nodes missing from the stack
    // are released too.
    for (AtomicNode* node = stack->PopAll(); node; node = node->m_Next)
        ++count;
    EXPECT_EQ(count, kThreads * kNodesPerThread);
    for (AtomicNode* node : nodes)
        FreeAtomicNode(node);
    DestroyAtomicStack(stack);
}

// Each thread is producer and consumer at once. It enqueues before it dequeues, so there is a
// payload for every thread that waits and the yield loop can end.
TEST(AtomicContainers, QueueStressDeliversEachPayloadOnceInProducerOrder)
{
    AtomicQueue* const queue = CreateAtomicQueue(kMemThread);
    std::atomic<int> received{0};
    std::atomic<bool> orderBroken{false};
    // One cell per producer and round. If each payload is delivered once, no two threads write the
    // same cell, so plain chars are enough; the totals are read after the joins.
    std::vector<std::vector<char>> seen(kThreads, std::vector<char>(kRounds, 0));
    std::mutex leftoversMutex;
    std::vector<AtomicNode*> leftovers;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            std::vector<AtomicNode*> own;
            for (int i = 0; i < kNodesPerThread; ++i)
                own.push_back(AllocAtomicNode());
            // Starts at -1 so that round 0 counts as an advance.
            std::vector<int> lastFrom(kThreads, -1);
            for (int round = 0; round < kRounds; ++round)
            {
                // The node received last is the first to be used again, so nodes keep travelling
                // through the queue and between threads.
                AtomicNode* node = own.back();
                own.pop_back();
                node->SetData(0, Payload(static_cast<uintptr_t>(t)));
                node->SetData(1, Payload(static_cast<uintptr_t>(round)));
                queue->Enqueue(node);
                AtomicNode* got = nullptr;
                while (!(got = queue->Dequeue()))
                    std::this_thread::yield();
                const int from = static_cast<int>(reinterpret_cast<uintptr_t>(got->m_Data[0]));
                const int value = static_cast<int>(reinterpret_cast<uintptr_t>(got->m_Data[1]));
                // Gaps are allowed, since other consumers take the rounds in between. After round
                // 5 from one producer this thread may get 9, but not 4 or a second 5.
                if (value <= lastFrom[from])
                    orderBroken = true;
                lastFrom[from] = value;
                seen[from][value]++;
                received++;
                // The received node replaces the one given away, so each thread is back at 64
                // nodes at the end of a round.
                own.push_back(got);
            }
            // Another thread may still read a node it saw as the dummy: nodes
            // stay allocated until every thread has left the queue.
            std::lock_guard<std::mutex> guard(leftoversMutex);
            leftovers.insert(leftovers.end(), own.begin(), own.end());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // These are 256 of the 257 nodes, counting the queue's first dummy. The last one is still the
    // dummy and goes with the queue.
    for (AtomicNode* node : leftovers)
        FreeMemory(node, kMemThread);
    EXPECT_EQ(received.load(), kThreads * kRounds);
    EXPECT_FALSE(orderBroken.load());
    // ASSERT stops at the first wrong payload instead of reporting up to 80000 of them.
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kRounds; ++i)
            ASSERT_EQ(seen[t][i], 1) << t << " " << i;
    EXPECT_TRUE(queue->IsEmpty());
    DestroyAtomicQueue(queue, kMemThread);
}

// This thread is the one reader the buffer allows, while four writers compete for space.
TEST(AtomicContainers, CircularBufferStressWithOneReader)
{
    MultiWriterSingleReaderAtomicCircularBuffer buffer(1024);
    constexpr int kRecords = 4000;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
    {
        writers.emplace_back([&buffer, t] {
            for (int i = 0; i < kRecords; ++i)
            {
                const uint32_t value[2] = {static_cast<uint32_t>(t), static_cast<uint32_t>(i)};
                void* record = nullptr;
                // A null result means there is no room at the moment, so the writer yields until
                // the reader has moved on.
                while (!(record = buffer.Reserve(sizeof(value))))
                    std::this_thread::yield();
                buffer.Commit(record, value, 0, sizeof(value));
            }
        });
    }
    std::vector<int> next(kThreads, 0);
    int total = 0;
    bool ordered = true;
    // Reading must come before the joins. 16000 records do not fit in 1024 bytes, so writers would
    // wait for space for ever if nobody drained the ring.
    while (total < kThreads * kRecords)
    {
        uint32_t value[2];
        if (!buffer.Read(value))
        {
            std::this_thread::yield();
            continue;
        }
        // The range check stands first so that a damaged producer number is never used as an
        // index. Each writer's records must arrive without gaps, as there is no other consumer.
        ordered = ordered && value[0] < kThreads && static_cast<int>(value[1]) == next[value[0]];
        if (value[0] < kThreads)
            next[value[0]] = static_cast<int>(value[1]) + 1;
        // Records out of order are counted too, so the loop ends and the failure is reported
        // below.
        ++total;
    }
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(buffer.PeekLength(), 0u);
}
