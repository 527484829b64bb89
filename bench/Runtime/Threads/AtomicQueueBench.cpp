// AtomicQueue enqueue/dequeue with four threads against a mutex and std::deque.
#include <benchmark/benchmark.h>
#include <deque>
#include <mutex>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/AtomicQueue.h"

namespace
{
// Must stay a multiple of kNodesPerThread: the burst loops step by 16, making 256 rounds of 16,
// and the item counts assume exactly 4096 operations per iteration.
constexpr int kOperations = 4096;
constexpr int kNodesPerThread = 16;

// Initialization of the local static is thread-safe, so the four benchmark threads can race to the
// first call and still get one queue. Both queue benchmarks share it; each run dequeues as many
// nodes as it enqueues, so the next one starts with it empty.
AtomicQueue* SharedQueue()
{
    static AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    return queue;
}

void BM_AtomicQueue(benchmark::State& state)
{
    AtomicQueue* const queue = SharedQueue();
    std::vector<AtomicNode*> own;
    for (int i = 0; i < kNodesPerThread; ++i)
        own.push_back(AllocAtomicNode());
    for (auto _ : state)
    {
        for (int i = 0; i < kOperations; ++i)
        {
            // Once enqueued, the node may be taken by another thread at once, so this thread
            // forgets its pointer. The node that comes back may be a different one, but own
            // returns to 16 entries after each operation.
            queue->Enqueue(own.back());
            own.pop_back();
            AtomicNode* node;
            // Null is possible even right after this thread's own enqueue, because another thread
            // may have taken that node. The spin ends because every thread enqueues before it
            // dequeues, so takes never outnumber puts.
            while (!(node = queue->Dequeue()))
            {
            }
            own.push_back(node);
        }
    }
    // Nodes change hands between threads; every one is a kMemThread block.
    for (AtomicNode* node : own)
        FreeMemory(node, kMemThread);
    state.SetItemsProcessed(state.iterations() * kOperations);
}
BENCHMARK(BM_AtomicQueue)->Threads(4)->UseRealTime();

// Bursts: each thread enqueues all its nodes, then takes as many back, so the
// queue holds many items while both ends are busy.
void BM_AtomicQueueBurst(benchmark::State& state)
{
    AtomicQueue* const queue = SharedQueue();
    std::vector<AtomicNode*> own;
    for (int i = 0; i < kNodesPerThread; ++i)
        own.push_back(AllocAtomicNode());
    for (auto _ : state)
    {
        for (int i = 0; i < kOperations; i += kNodesPerThread)
        {
            for (AtomicNode* node : own)
                queue->Enqueue(node);
            // Iterates by reference to overwrite each slot: after the burst above, the old
            // pointers in own belong to the queue or to other threads and must not be used again.
            for (AtomicNode*& slot : own)
            {
                while (!(slot = queue->Dequeue()))
                {
                }
            }
        }
    }
    for (AtomicNode* node : own)
        FreeMemory(node, kMemThread);
    state.SetItemsProcessed(state.iterations() * kOperations);
}
// With four threads and 16 nodes each, up to 64 nodes can be queued at once. Wall time is used
// because the threads contend for one queue.
BENCHMARK(BM_AtomicQueueBurst)->Threads(4)->UseRealTime();

// Every access to items holds mutex, including the empty check, so that the check and the pop act
// on the same state.
struct LockedDeque
{
    std::mutex mutex;
    std::deque<void*> items;
};

void BM_MutexDeque(benchmark::State& state)
{
    // Static, so that all four threads work on one deque. The queued pointers are only tested for
    // null and never dereferenced, so it doesn't matter that they point into another thread's
    // stack.
    static LockedDeque shared;
    int token = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kOperations; ++i)
        {
            {
                std::lock_guard<std::mutex> lock(shared.mutex);
                shared.items.push_back(&token);
            }
            void* item = nullptr;
            // The lock is taken anew for each try and dropped between tries, which lets the other
            // threads push while this one waits.
            while (!item)
            {
                std::lock_guard<std::mutex> lock(shared.mutex);
                if (!shared.items.empty())
                {
                    item = shared.items.front();
                    shared.items.pop_front();
                }
            }
            benchmark::DoNotOptimize(item);
        }
    }
    state.SetItemsProcessed(state.iterations() * kOperations);
}
BENCHMARK(BM_MutexDeque)->Threads(4)->UseRealTime();

void BM_MutexDequeBurst(benchmark::State& state)
{
    static LockedDeque shared;
    int tokens[kNodesPerThread];
    for (auto _ : state)
    {
        for (int i = 0; i < kOperations; i += kNodesPerThread)
        {
            for (int& token : tokens)
            {
                std::lock_guard<std::mutex> lock(shared.mutex);
                shared.items.push_back(&token);
            }
            // Only a successful pop advances the count. On an empty deque, continue ends the pass
            // and so releases the lock before the next try.
            for (int taken = 0; taken < kNodesPerThread;)
            {
                std::lock_guard<std::mutex> lock(shared.mutex);
                if (shared.items.empty())
                    continue;
                benchmark::DoNotOptimize(shared.items.front());
                shared.items.pop_front();
                ++taken;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kOperations);
}
BENCHMARK(BM_MutexDequeBurst)->Threads(4)->UseRealTime();
}
