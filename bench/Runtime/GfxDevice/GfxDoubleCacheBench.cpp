// Lookups in the lock-free double cache against the same lookups in a hash
// map behind a mutex, from one and from four threads at once.
#include <benchmark/benchmark.h>
#include <mutex>
#include "Runtime/Containers/hash_map.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/Misc/EndOfFrameCallback.h"

namespace
{
constexpr uint64_t kKeys = 4096;

uint64_t KeyAt(uint64_t index) { return index * 0x9E3779B97F4A7C15ull + 1; }

GfxDoubleCache<uint64_t, uint64_t>& Cache()
{
    static GfxDoubleCache<uint64_t, uint64_t>* cache = [] {
        auto* built = new GfxDoubleCache<uint64_t, uint64_t>();
        built->Init();
        for (uint64_t i = 0; i < kKeys; ++i)
            built->Insert(KeyAt(i), i);
        EndOfFrameCallback::RunBothQueues();
        return built;
    }();
    return *cache;
}

struct LockedMap
{
    std::mutex mutex;
    core::hash_map<uint64_t, uint64_t> map;
};

LockedMap& Locked()
{
    static LockedMap* locked = [] {
        auto* built = new LockedMap();
        for (uint64_t i = 0; i < kKeys; ++i)
            built->map.insert(KeyAt(i), i);
        return built;
    }();
    return *locked;
}

void BM_GfxDoubleCacheFind(benchmark::State& state)
{
    GfxDoubleCache<uint64_t, uint64_t>& cache = Cache();
    uint64_t index = static_cast<uint64_t>(state.thread_index());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(cache.Find(KeyAt(index % kKeys), 0));
        index += 7;
    }
}

void BM_MutexHashMapFind(benchmark::State& state)
{
    LockedMap& locked = Locked();
    uint64_t index = static_cast<uint64_t>(state.thread_index());
    for (auto _ : state)
    {
        std::lock_guard<std::mutex> guard(locked.mutex);
        const auto found = locked.map.find(KeyAt(index % kKeys));
        benchmark::DoNotOptimize(found == locked.map.end() ? 0 : found->second);
        index += 7;
    }
}
}

BENCHMARK(BM_GfxDoubleCacheFind)->Threads(1)->Threads(4);
BENCHMARK(BM_MutexHashMapFind)->Threads(1)->Threads(4);
