// hash_set of 1M ints, insert then find all, against std::unordered_set.
#include <benchmark/benchmark.h>
#include <unordered_set>
#include <vector>
#include "Runtime/Containers/hash_set.h"

namespace
{
constexpr int kHashSetCount = 1 << 20;

// Built on the first call, which both benchmarks make before their timed loop. The multiplier is 1
// modulo 4 and the increment is odd, so the generator passes through all 2^32 values before it
// repeats: the keys are distinct, and found ends at 1,048,576.
const std::vector<int>& Keys()
{
    static const std::vector<int> keys = [] {
        std::vector<int> values(kHashSetCount);
        uint32_t x = 7;
        for (int& value : values)
        {
            x = x * 1664525u + 1013904223u;
            value = static_cast<int>(x);
        }
        return values;
    }();
    return keys;
}

void BM_HashSetInsertFind(benchmark::State& state)
{
    const std::vector<int>& keys = Keys();
    for (auto _ : state)
    {
        // Made inside the loop, so growing from empty and releasing the memory are part of the
        // measured time.
        core::hash_set<int> set;
        for (const int key : keys)
            set.insert(key);
        size_t found = 0;
        for (const int key : keys)
            found += set.contains(key);
        benchmark::DoNotOptimize(found);
    }
    // A key counts once per iteration, although it is both inserted and looked up.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kHashSetCount);
}

void BM_StdUnorderedSetInsertFind(benchmark::State& state)
{
    const std::vector<int>& keys = Keys();
    for (auto _ : state)
    {
        std::unordered_set<int> set;
        for (const int key : keys)
            set.insert(key);
        size_t found = 0;
        for (const int key : keys)
            found += set.count(key);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kHashSetCount);
}
}

BENCHMARK(BM_StdUnorderedSetInsertFind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashSetInsertFind)->Unit(benchmark::kMillisecond);
