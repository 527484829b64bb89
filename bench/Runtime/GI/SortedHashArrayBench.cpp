// Content hash of 10,000 pushed keys against sorting the same keys and
// chaining SpookyHash directly (the goal: at most 1.2 times the baseline).
#include <benchmark/benchmark.h>
#include <algorithm>
#include <vector>
#include "Runtime/GI/SortedHashArray.h"

namespace SortedHashArrayBench
{
constexpr int kKeyCount = 10000;

const std::vector<Hash128>& Keys()
{
    static const std::vector<Hash128> keys = [] {
        std::vector<Hash128> values(kKeyCount);
        uint64_t x = 0x9e3779b97f4a7c15ull;
        for (Hash128& value : values)
        {
            // A xorshift step maps zero to zero, so x has to start non-zero. Its period is far
            // longer than 10,000 steps, which keeps the keys distinct.
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            value = Hash128(x, x * 31);
        }
        return values;
    }();
    return keys;
}

void BM_SortedHashArrayContentHash(benchmark::State& state)
{
    for (auto _ : state)
    {
        // A new array per iteration makes GetHash start from freshly pushed keys, not from
        // anything an earlier call left behind.
        SortedHashArray<Hash128> array;
        for (const Hash128& key : Keys())
            array.PushBack(key);
        benchmark::DoNotOptimize(array.GetHash());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeyCount);
}

void BM_SortAndChainSpookyHashBaseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<Hash128> keys;
        for (const Hash128& key : Keys())
            keys.push_back(key);
        std::sort(keys.begin(), keys.end(), SortedHashKeyLess);
        uint64_t first = 0, second = 0;
        // first and second are the seeds going in and the hash coming out, so each key's result
        // seeds the next. The result therefore depends on key order, which is why the keys are
        // sorted first.
        for (const Hash128& key : keys)
            SpookyHash::Hash128(key.u64, sizeof(key.u64), &first, &second);
        benchmark::DoNotOptimize(first + second);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeyCount);
}

BENCHMARK(BM_SortedHashArrayContentHash);
BENCHMARK(BM_SortAndChainSpookyHashBaseline);
}
