// Lookups in the lock-free double cache against the same lookups in a hash
// map behind a mutex, from one and from four threads at once; and Get hits on
// keys of 48 bytes against a dense_hash_map and a read-locked unordered_map.
#include <benchmark/benchmark.h>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>
#include <sparsehash/dense_hash_map>
#include "Runtime/Containers/hash_map.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/Core/Callbacks/EndOfFrameCallback.h"

namespace
{
// Compares lookups in the lock-free cache with lookups in ordinary hash maps, first on 8-byte keys
// and then on 48-byte keys. Each container is filled once, on first use, by a function-local
// static and is only read afterwards, so the benchmark threads share one instance. Benchmarks
// fetch their container before the timed loop, which keeps the filling out of the measurement. The
// loops ask only for keys that were inserted, so hits are what is timed.
constexpr uint64_t kKeys = 4096;

// Multiplying by an odd constant modulo 2^64 maps different indices to different keys, so no
// insert overwrites another. Index 0 gives key 1.
uint64_t KeyAt(uint64_t index) { return index * 0x9E3779B97F4A7C15ull + 1; }

// Initialization of a local static is thread-safe: when four benchmark threads arrive together,
// one builds the cache and the others wait for it.
GfxDoubleCache<uint64_t, uint64_t>& Cache()
{
    static GfxDoubleCache<uint64_t, uint64_t>* cache = [] {
        auto* built = new GfxDoubleCache<uint64_t, uint64_t>();
        built->Init();
        for (uint64_t i = 0; i < kKeys; ++i)
            built->Insert(KeyAt(i), i);
        // Run before the cache is handed out, so that callbacks waiting in either end-of-frame
        // queue do not carry over into the timed loop.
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
    // Threads start on neighbouring keys and step by 7. Since 7 and 4096 share no factor, a thread
    // visits all 4096 keys before it repeats one.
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
        // Held to the end of the loop body, because the value is read through the iterator after
        // find returns.
        std::lock_guard<std::mutex> guard(locked.mutex);
        const auto found = locked.map.find(KeyAt(index % kKeys));
        benchmark::DoNotOptimize(found == locked.map.end() ? 0 : found->second);
        index += 7;
    }
}
}

BENCHMARK(BM_GfxDoubleCacheFind)->Threads(1)->Threads(4);
BENCHMARK(BM_MutexHashMapFind)->Threads(1)->Threads(4);

// Get hits on 1000 keys of 48 bytes, against google::dense_hash_map::find with
// the same hash (goal: at most 1.2 times) and against a std::unordered_map
// behind a std::shared_mutex read lock on two threads (goal: at least 3 times
// faster).

namespace
{
constexpr uint64_t kWideKeys = 1000;

struct WideBenchKey
{
    uint64_t words[6];
    // Comparing raw bytes is valid because the struct is six 64-bit words with no padding. A field
    // that brings padding would make equal keys compare unequal.
    bool operator==(const WideBenchKey& other) const { return std::memcmp(words, other.words, sizeof(words)) == 0; }
};

WideBenchKey WideKeyAt(uint64_t index)
{
    WideBenchKey key{};
    for (uint64_t i = 0; i < 6; ++i)
        key.words[i] = KeyAt(index) + i;
    return key;
}

// The keys are built ahead of time so that the loops measure the lookup and not the making of a
// 48-byte key.
const std::vector<WideBenchKey>& WideKeys()
{
    static const std::vector<WideBenchKey>* keys = [] {
        auto* built = new std::vector<WideBenchKey>();
        for (uint64_t i = 0; i < kWideKeys; ++i)
            built->push_back(WideKeyAt(i));
        return built;
    }();
    return *keys;
}

using WideCache = GfxDoubleCache<WideBenchKey, uint64_t>;

WideCache& WideCacheInstance()
{
    static WideCache* cache = [] {
        auto* built = new WideCache();
        built->Init();
        for (uint64_t i = 0; i < kWideKeys; ++i)
            built->Insert(WideKeyAt(i), i + 1);
        EndOfFrameCallback::RunBothQueues();
        return built;
    }();
    return *cache;
}

using WideDenseMap = google::dense_hash_map<WideBenchKey, uint64_t, GfxGenericHash<WideBenchKey>>;

WideDenseMap& WideDense()
{
    static WideDenseMap* map = [] {
        auto* built = new WideDenseMap();
        // dense_hash_map needs its empty key before the first insert, and that key can never be
        // stored as a real one.
        built->set_empty_key(GfxDoubleCacheDefaultEmptyDeletedGenerator<WideBenchKey>::GetEmptyKey());
        for (uint64_t i = 0; i < kWideKeys; ++i)
            (*built)[WideKeyAt(i)] = i + 1;
        return built;
    }();
    return *map;
}

struct WideLockedMap
{
    std::shared_mutex mutex;
    std::unordered_map<WideBenchKey, uint64_t, GfxGenericHash<WideBenchKey>> map;
};

WideLockedMap& WideLocked()
{
    static WideLockedMap* locked = [] {
        auto* built = new WideLockedMap();
        for (uint64_t i = 0; i < kWideKeys; ++i)
            built->map.emplace(WideKeyAt(i), i + 1);
        return built;
    }();
    return *locked;
}

// Get requires a creation function. The keys asked for are already inserted with values 1 to 1000,
// so a 0 would point to a miss.
uint64_t WideCreate(const WideBenchKey&) { return 0; }

void BM_GfxDoubleCacheGetWideKeys(benchmark::State& state)
{
    WideCache& cache = WideCacheInstance();
    const std::vector<WideBenchKey>& keys = WideKeys();
    uint64_t index = static_cast<uint64_t>(state.thread_index());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(cache.Get(keys[index % kWideKeys], &WideCreate));
        index += 7;
    }
}

void BM_DenseHashMapFindWideKeys(benchmark::State& state)
{
    const WideDenseMap& map = WideDense();
    const std::vector<WideBenchKey>& keys = WideKeys();
    uint64_t index = 0;
    for (auto _ : state)
    {
        // There is no check against end(): the lookup keys are the very ones inserted, and a
        // missing key would dereference end(). The same holds for the unordered_map below.
        benchmark::DoNotOptimize(map.find(keys[index % kWideKeys])->second);
        index += 7;
    }
}

void BM_SharedMutexUnorderedMapWideKeys(benchmark::State& state)
{
    WideLockedMap& locked = WideLocked();
    const std::vector<WideBenchKey>& keys = WideKeys();
    uint64_t index = static_cast<uint64_t>(state.thread_index());
    for (auto _ : state)
    {
        std::shared_lock<std::shared_mutex> lock(locked.mutex);
        benchmark::DoNotOptimize(locked.map.find(keys[index % kWideKeys])->second);
        index += 7;
    }
}
} // namespace

// The single-thread run is the one to set against dense_hash_map, the two-thread run against the
// read-locked map.
BENCHMARK(BM_GfxDoubleCacheGetWideKeys)->Threads(1)->Threads(2);
BENCHMARK(BM_DenseHashMapFindWideKeys);
BENCHMARK(BM_SharedMutexUnorderedMapWideKeys)->Threads(2);
