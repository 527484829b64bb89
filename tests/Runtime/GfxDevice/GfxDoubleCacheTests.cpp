/*
 * Exercises a hash cache that one thread fills while others look keys up without waiting, using
 * keys whose expected values can be computed. The cache replaces its table when it grows or
 * shrinks, and the old table goes into the end-of-frame queue, so many tests read the queue length
 * to see whether a replacement took place. That queue is shared by the whole process, which is why
 * the fixture drains it on both sides of each test. The later tests cover creation on demand,
 * erasing, and keys too large for an atomic.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/Core/Callbacks/EndOfFrameCallback.h"

namespace
{
using Cache = GfxDoubleCache<uint64_t, uint64_t>;
// Differs from the value of each key used here and from 0, so a miss cannot be confused with a
// stored null.
constexpr uint64_t kNotFound = ~0ull;

uint64_t ValueOf(uint64_t key) { return key * 7 + 1; }

// A retired table waits for the end of the frame after the one that retired it.
void DrainEndOfFrame()
{
    // One run is not enough: a table retired just before the first run is still queued after it
    // and goes only in the second.
    EndOfFrameCallback::Run();
    EndOfFrameCallback::Run();
}

class GfxDoubleCacheTest : public ::testing::Test
{
protected:
    // The tests count the queue: tables retired by earlier tests go first.
    void SetUp() override { DrainEndOfFrame(); }
    void TearDown() override
    {
        // Release comes before the drain so that anything it queues is gone before the next test
        // counts.
        cache.Release();
        DrainEndOfFrame();
    }
    Cache cache;
};

TEST_F(GfxDoubleCacheTest, FindsWhatWasInsertedAndKeepsTheFirstValue)
{
    // Find is allowed before Init and gives back the caller's fallback.
    EXPECT_EQ(cache.Find(5, kNotFound), kNotFound);
    cache.Init();
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    EXPECT_EQ(cache.Insert(5, 50), 50u);
    // Insert returns the value the cache holds, so a caller that comes second gets 50 and its own
    // 99 is dropped.
    EXPECT_EQ(cache.Insert(5, 99), 50u);
    EXPECT_EQ(cache.Find(5, kNotFound), 50u);
    EXPECT_EQ(cache.Find(6, kNotFound), kNotFound);
    EXPECT_EQ(cache.GetSize(), 1u);
}

TEST_F(GfxDoubleCacheTest, GrowsPastHalfIntoACopyAndRetiresTheOldTable)
{
    cache.Init();
    // Sixteen entries are exactly half of 32 buckets, which is still allowed, so nothing has been
    // retired yet.
    for (uint64_t key = 1; key <= 16; ++key)
        cache.Insert(key, ValueOf(key));
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    EXPECT_EQ(EndOfFrameCallback::GetQueuedCount(), 0u);

    // The 17th entry would pass half of 32, so the table doubles to 64 and the old one is queued.
    cache.Insert(17, ValueOf(17));
    EXPECT_EQ(cache.GetBucketCount(), 64u);
    EXPECT_EQ(EndOfFrameCallback::GetQueuedCount(), 1u);
    for (uint64_t key = 1; key <= 17; ++key)
        EXPECT_EQ(cache.Find(key, kNotFound), ValueOf(key)) << key;
    EndOfFrameCallback::Run();
    EXPECT_EQ(EndOfFrameCallback::GetQueuedCount(), 1u) << "readers of this frame may still probe it";
    EndOfFrameCallback::Run();
    EXPECT_EQ(EndOfFrameCallback::GetQueuedCount(), 0u);
}

TEST_F(GfxDoubleCacheTest, ForEachVisitsEveryEntryAndClearEmpties)
{
    cache.Init();
    // Forty entries pass half of 32 and then half of 64, so the walk runs over a table that has
    // been copied twice.
    for (uint64_t key = 1; key <= 40; ++key)
        cache.Insert(key, ValueOf(key));
    uint64_t visited = 0;
    cache.ForEach([&](uint64_t key, uint64_t value) {
        EXPECT_EQ(value, ValueOf(key));
        ++visited;
    });
    EXPECT_EQ(visited, 40u);

    // Clear goes back to the starting 32 buckets instead of keeping the grown table.
    cache.Clear();
    EXPECT_EQ(cache.GetSize(), 0u);
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    EXPECT_EQ(cache.Find(3, kNotFound), kNotFound);
    // Insert keeps an existing value, so getting 30 back proves that the earlier value 22 is gone.
    EXPECT_EQ(cache.Insert(3, 30), 30u);
}

// Readers probe while one writer keeps growing the table: every key stored
// before a reader asks must be found, whichever table the reader sees.
TEST_F(GfxDoubleCacheTest, ConcurrentFindDuringGrowthNeverMissesAStoredKey)
{
    constexpr uint64_t kKeys = 20000;
    constexpr int kReaders = 3;
    cache.Init();
    // Highest key whose Insert has returned. Keys go in as 1, 2, 3 and so on, so each key from 1
    // to this one must be findable.
    std::atomic<uint64_t> stored{0};
    std::atomic<bool> done{false};
    // Relaxed increments are enough, because the joins order them before the final load.
    std::atomic<uint64_t> misses{0};

    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
    {
        readers.emplace_back([&, r] {
            uint64_t probe = static_cast<uint64_t>(r);
            while (!done.load(std::memory_order_acquire))
            {
                // The acquire pairs with the writer's release store, so the inserts up to this key
                // are visible to the lookups below.
                const uint64_t high = stored.load(std::memory_order_acquire);
                // Nothing is stored yet, and the modulo below would divide by zero.
                if (high == 0)
                    continue;
                // The newest key and a spread of older ones.
                probe = (probe * 6364136223846793005ull + 1442695040888963407ull);
                // The remainder plus one lies between 1 and high, so only keys already stored are
                // asked for.
                const uint64_t keys[] = {high, 1 + (probe >> 33) % high};
                for (const uint64_t key : keys)
                {
                    if (cache.Find(key, kNotFound) != ValueOf(key))
                        misses.fetch_add(1, std::memory_order_relaxed);
                }
            }
        });
    }
    for (uint64_t key = 1; key <= kKeys; ++key)
    {
        cache.Insert(key, ValueOf(key));
        // Must follow the Insert: announcing the key earlier would let a reader count a miss for a
        // key not yet stored.
        stored.store(key, std::memory_order_release);
    }
    done.store(true, std::memory_order_release);
    for (std::thread& reader : readers)
        reader.join();

    EXPECT_EQ(misses.load(), 0u);
    // Holding 20000 keys at no more than half full takes 65536 buckets, eleven doublings from 32.
    // The queue is not run during the test, so the retired tables are still in it.
    EXPECT_GE(cache.GetBucketCount(), 2 * kKeys);
    EXPECT_GT(EndOfFrameCallback::GetQueuedCount(), 5u);
}
}

namespace
{
// Counts its calls; values are the key's ValueOf, or null (0) for keys above 1000.
struct CountingCreator
{
    // Atomic because two threads may end up in the creator at once, which is what one of the tests
    // has to detect.
    std::atomic<int> calls{0};
    uint64_t operator()(uint64_t key)
    {
        ++calls;
        return key > 1000 ? 0 : ValueOf(key);
    }
};

TEST_F(GfxDoubleCacheTest, GetCreatesOncePerKeyCachesNullAndGrowsByACopy)
{
    cache.Init();
    CountingCreator creator;
    // The atomic makes the creator uncopyable, so a lambda holding a reference is passed and each
    // call reaches the same counter.
    auto create = [&creator](uint64_t key) { return creator(key); };
    for (uint64_t key = 1; key <= 16; ++key)
        EXPECT_EQ(cache.Get(key, create), ValueOf(key));
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    // A hit must not call the creator, so the count stays at 16.
    EXPECT_EQ(cache.Get(3, create), ValueOf(3));
    EXPECT_EQ(creator.calls, 16);

    EXPECT_EQ(cache.Get(17, create), ValueOf(17));
    EXPECT_EQ(creator.calls, 17);
    EXPECT_EQ(cache.GetBucketCount(), 64u);
    EXPECT_EQ(EndOfFrameCallback::GetQueuedCount(), 1u) << "the old table waits for the next frame";
    for (uint64_t key = 1; key <= 17; ++key)
        EXPECT_EQ(cache.Find(key, kNotFound), ValueOf(key)) << key;

    // A null result is stored: asked again, the locked path finds it and
    // does not create again.
    EXPECT_EQ(cache.Get(2000, create), 0u);
    EXPECT_EQ(cache.Get(2000, create), 0u);
    EXPECT_EQ(creator.calls, 18);

    cache.Clear();
    EXPECT_EQ(cache.Get(5, create), ValueOf(5));
    EXPECT_EQ(creator.calls, 19) << "after Clear a key seen before is created again";
}

TEST_F(GfxDoubleCacheTest, TwoThreadsAskingOneNewKeyCreateItOnce)
{
    cache.Init();
    for (int round = 0; round < 50; ++round)
    {
        CountingCreator creator;
        std::atomic<bool> go{false};
        // A new key for each round, from 100 to 149, all below the limit above which the creator
        // returns null.
        const uint64_t key = 100 + round;
        auto slowCreate = [&creator](uint64_t k)
        {
            // Stretches the creation so that the other thread asks for the key while it is still
            // being made.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            return creator(k);
        };
        // Each thread writes only its own element, and both are read after the joins, so no lock
        // is needed.
        uint64_t results[2] = {};
        std::thread threads[2];
        for (int i = 0; i < 2; ++i)
            threads[i] = std::thread([&, i] {
                // Holds both threads until they are running, so that their Get calls overlap.
                while (!go.load())
                    std::this_thread::yield();
                results[i] = cache.Get(key, slowCreate);
            });
        go = true;
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(creator.calls, 1) << round;
        EXPECT_EQ(results[0], ValueOf(key));
        EXPECT_EQ(results[1], ValueOf(key));
    }
}

TEST_F(GfxDoubleCacheTest, EraseMissesInPlaceAndTheNextInsertShrinks)
{
    cache.Init();
    CountingCreator creator;
    auto create = [&creator](uint64_t key) { return creator(key); };
    // Ends with 64 entries in 128 buckets, exactly half full.
    for (uint64_t key = 1; key <= 64; ++key)
        cache.Get(key, create);
    EXPECT_EQ(cache.GetBucketCount(), 128u);
    EXPECT_FALSE(cache.Erase(999));
    for (uint64_t key = 5; key <= 64; ++key)
        EXPECT_TRUE(cache.Erase(key));
    EXPECT_FALSE(cache.Erase(5));
    EXPECT_EQ(cache.Find(5, kNotFound), kNotFound);
    EXPECT_EQ(cache.GetBucketCount(), 128u) << "erasing never moves the table";
    // Key 4 must stay reachable although most buckets around it have been erased.
    EXPECT_EQ(cache.Find(4, kNotFound), ValueOf(4));

    // Four live entries plus one: halved while below a fifth, never under 32.
    EXPECT_EQ(cache.Get(5, create), ValueOf(5));
    EXPECT_EQ(creator.calls, 65);
    // With 5 entries, 128 halves to 64 as 5 is below 25.6, then to 32 as 5 is below 12.8. The
    // floor stops it there, though 5 is also below 6.4.
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    for (uint64_t key = 1; key <= 5; ++key)
        EXPECT_EQ(cache.Find(key, kNotFound), ValueOf(key)) << key;

    // Erased buckets count as used: 32 buckets with 10 erased and 6 live take
    // no more entries in place.
    for (uint64_t key = 6; key <= 16; ++key)
        cache.Get(key, create);
    // Leaves 10 erased and 6 live buckets, 16 used in all, so the next new key would be the 17th.
    for (uint64_t key = 1; key <= 10; ++key)
        cache.Erase(key);
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    cache.Get(20, create);
    EXPECT_EQ(cache.GetSize(), 7u);
    for (uint64_t key = 11; key <= 16; ++key)
        EXPECT_EQ(cache.Find(key, kNotFound), ValueOf(key)) << key;
}
} // namespace

namespace
{
// A 48-byte key: too large for a lock-free atomic, published through the
// bucket's state word.
struct LargeCacheKey
{
    uint64_t words[6];
    // Comparing raw bytes is valid because the six words leave no padding between them.
    bool operator==(const LargeCacheKey& other) const { return std::memcmp(words, other.words, sizeof(words)) == 0; }
};
LargeCacheKey MakeLargeCacheKey(uint64_t seed)
{
    LargeCacheKey key{};
    // Seed 1 gives 31 to 36 and seed 2 gives 62 to 67, so different seeds differ in each word. The
    // first word is never 0 for the seeds used, which lets 0 mean not found.
    for (uint64_t i = 0; i < 6; ++i)
        key.words[i] = seed * 31 + i;
    return key;
}

TEST(GfxDoubleCacheLargeKeys, GetFindEraseAndReadersDuringGrowth)
{
    GfxDoubleCache<LargeCacheKey, uint64_t> cache;
    cache.Init();
    // A plain int will do, since only the main thread calls Get.
    int creations = 0;
    auto create = [&creations](const LargeCacheKey& key) {
        ++creations;
        return key.words[0];
    };
    std::atomic<bool> done{false};
    std::atomic<uint32_t> wrong{0};
    // The first key is stored before the reader starts; it must be found throughout.
    cache.Get(MakeLargeCacheKey(1), create);
    std::thread reader([&] {
        while (!done.load(std::memory_order_relaxed))
        {
            const uint64_t value = cache.Find(MakeLargeCacheKey(1), 0);
            if (value != MakeLargeCacheKey(1).words[0])
                ++wrong;
            // Key 2 may not be stored yet, so 0 is accepted, but any other value must be the
            // complete one.
            const uint64_t other = cache.Find(MakeLargeCacheKey(2), 0);
            if (other != 0 && other != MakeLargeCacheKey(2).words[0])
                ++wrong;
        }
    });
    for (uint64_t seed = 2; seed <= 300; ++seed)
        EXPECT_EQ(cache.Get(MakeLargeCacheKey(seed), create), MakeLargeCacheKey(seed).words[0]);
    // Erases 201 of the 300 keys. The loop after it makes 21 of them again, giving 300 + 21 = 321
    // creations and 99 + 21 = 120 entries.
    for (uint64_t seed = 100; seed <= 300; ++seed)
        EXPECT_TRUE(cache.Erase(MakeLargeCacheKey(seed)));
    for (uint64_t seed = 100; seed <= 120; ++seed)
        cache.Get(MakeLargeCacheKey(seed), create);
    done = true;
    // The reader has to be finished before Release takes away the table it probes.
    reader.join();
    EXPECT_EQ(wrong.load(), 0u);
    EXPECT_EQ(creations, 321);
    EXPECT_EQ(cache.GetSize(), 120u);
    EXPECT_EQ(cache.Find(MakeLargeCacheKey(200), 7), 7u);
    EXPECT_EQ(cache.Get(MakeLargeCacheKey(5), create), MakeLargeCacheKey(5).words[0]);
    EXPECT_EQ(creations, 321);
    // There is no fixture here, so the test empties the cache and the queues itself.
    cache.Release();
    EndOfFrameCallback::RunBothQueues();
}
} // namespace
