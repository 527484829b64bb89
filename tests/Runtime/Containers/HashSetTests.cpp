/*
 * Checks the open-addressing set and map: when tables are allocated and grow, how erased slots are
 * reused, and how elements are copied, moved and destroyed. Tables start on a shared empty bucket
 * and get 64 buckets of their own at the first insert. Many expected numbers follow from one load
 * limit, two thirds of the bucket count rounded down, with free_slots counting what is left of it.
 * The set and map tests lean on the same table behaviour, so a change to the limit or the growth
 * rule touches several of them at once.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unordered_set>
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Containers/hash_set.h"

namespace
{
using core::hash_set_support::BucketLayout;

// The sizes fit a 4-byte hash followed by the aligned element: 4+4, 4+8, 4+4 padding+16 and 4+4
// padding+8. In these four cases kUnit is the largest power of two that divides kSize, so 12 gives
// 4 and 24 gives 8.
static_assert(BucketLayout<int>::kSize == 8 && BucketLayout<int>::kUnit == 8);
static_assert(BucketLayout<std::pair<const int, int>>::kSize == 12 && BucketLayout<std::pair<const int, int>>::kUnit == 4);
static_assert(BucketLayout<std::pair<const uint64_t, void*>>::kSize == 24 && BucketLayout<std::pair<const uint64_t, void*>>::kUnit == 8);
static_assert(BucketLayout<uint64_t>::kSize == 16 && BucketLayout<uint64_t>::kUnit == 16);

// Uses the key itself as the hash, so tests can place keys on chosen probe paths.
struct IdentityHasher
{
    uint32_t operator()(uint32_t key) const { return key; }
};

TEST(HashSet, FirstInsertAllocatesSixtyFourBucketsWithFortyOneFreeSlots)
{
    core::hash_set<int> set;
    EXPECT_TRUE(set.uses_shared_empty_bucket());
    EXPECT_EQ(1u, set.bucket_count());
    EXPECT_EQ(0u, set.free_slots());
    EXPECT_EQ(kMemHashMap, set.get_memory_label());

    EXPECT_TRUE(set.insert(7).second);
    EXPECT_FALSE(set.uses_shared_empty_bucket());
    EXPECT_EQ(64u, set.bucket_count());
    // Two thirds of 64, rounded down, is 42, and the first key has taken one of those slots.
    EXPECT_EQ(41u, set.free_slots());
    EXPECT_EQ(1u, set.size());
}

TEST(HashSet, FortyThirdInsertDoublesTheTable)
{
    core::hash_set<int> set;
    for (int i = 0; i < 42; ++i)
        set.insert(i);
    EXPECT_EQ(64u, set.bucket_count());
    // The limit is used up but the table has not grown yet; growth waits for the next new key.
    EXPECT_EQ(0u, set.free_slots());

    set.insert(42);
    EXPECT_EQ(128u, set.bucket_count());
    // 128 buckets allow 85 keys, and all 43 keys count against the new table.
    EXPECT_EQ(85u - 43u, set.free_slots());
    for (int i = 0; i <= 42; ++i)
        EXPECT_TRUE(set.contains(i)) << i;
}

TEST(HashSet, ChurnWithOneLiveKeyNeverGrows)
{
    core::hash_set<int> set;
    for (int i = 0; i < 20000; ++i)
    {
        // 20000 inserts go far beyond the 42 slots, so slots given up by erased keys must be
        // reclaimed without doubling. Checking the bucket count in each round catches even a
        // single doubling.
        ASSERT_TRUE(set.insert(i).second);
        ASSERT_EQ(64u, set.bucket_count()) << "after inserting " << i;
        ASSERT_EQ(1u, set.erase(i));
    }
    EXPECT_TRUE(set.empty());
    EXPECT_EQ(set.begin(), set.end());
}

TEST(HashSet, ReinsertingAnErasedKeyReusesItsTombstone)
{
    core::hash_set<int> set;
    for (int i = 0; i < 10; ++i)
        set.insert(i);
    const auto first = set.find(5);
    // The address identifies the slot. It stays comparable because nothing between here and the
    // second insert makes the table rehash.
    const int* address = &*first;
    set.erase(first);
    EXPECT_FALSE(set.contains(5));
    // Read after the erase: a key that goes back into its tombstone must not use up another free
    // slot.
    const uint32_t freeSlots = set.free_slots();

    const auto again = set.insert(5);
    EXPECT_TRUE(again.second);
    EXPECT_EQ(address, &*again.first);
    EXPECT_EQ(freeSlots, set.free_slots());
}

TEST(HashSet, NeverFilledSetAnswersFromTheSharedEmptyBucket)
{
    const core::hash_set<int> set;
    EXPECT_EQ(set.end(), set.find(3));
    EXPECT_EQ(set.begin(), set.end());
    EXPECT_FALSE(set.contains(0));
    EXPECT_TRUE(set.uses_shared_empty_bucket());
    // The shared bucket begins with the empty marker, so a lookup can treat it as a table of one
    // empty bucket and end in a miss.
    EXPECT_EQ(core::hash_set_support::kEmptyHash, *reinterpret_cast<const uint32_t*>(core::hash_set_support::GetEmptyBucket()));

    core::hash_map<uint64_t, std::string> map;
    EXPECT_EQ(map.end(), map.find(99));
    EXPECT_EQ(0u, map.erase(99));
    // A miss, an erase and a clear must all leave the map on the shared bucket, without allocating
    // a table for it.
    map.clear();
    EXPECT_TRUE(map.uses_shared_empty_bucket());
}

TEST(HashSet, HashesDifferingOnlyInTheTwoLowBitsAreAllKept)
{
    // With the two low bits masked off, 0x100 to 0x103 all give the stored hash 0x100, so only
    // comparing the keys themselves can tell them apart.
    core::hash_set<uint32_t, IdentityHasher> set;
    for (uint32_t key = 0x100; key < 0x104; ++key)
        EXPECT_TRUE(set.insert(key).second) << key;
    // Also the two values that would collide with the markers if stored unmasked.
    EXPECT_TRUE(set.insert(0xFFFFFFFFu).second);
    EXPECT_TRUE(set.insert(0xFFFFFFFEu).second);
    EXPECT_EQ(6u, set.size());
    for (uint32_t key = 0x100; key < 0x104; ++key)
        EXPECT_EQ(key, *set.find(key));
    EXPECT_EQ(0xFFFFFFFFu, *set.find(0xFFFFFFFFu));
    EXPECT_EQ(0xFFFFFFFEu, *set.find(0xFFFFFFFEu));
    // 0x104 is the next hash that still differs after masking, and it was never inserted.
    EXPECT_FALSE(set.contains(0x104));

    // Removing one key from a group with equal stored hashes must not cut the probe path to the
    // others.
    set.erase(set.find(0x101));
    EXPECT_FALSE(set.contains(0x101));
    EXPECT_TRUE(set.contains(0x100));
    EXPECT_TRUE(set.contains(0x102));
}

TEST(HashSet, ManyKeysAgreeWithAReferenceSet)
{
    core::hash_set<uint32_t> set;
    std::unordered_set<uint32_t> reference;
    uint32_t x = 12345;
    for (int i = 0; i < 50000; ++i)
    {
        // The seed is fixed and unsigned arithmetic wraps, so each run sees the same key sequence
        // and a failure can be repeated.
        x = x * 1664525u + 1013904223u;
        const uint32_t key = x % 40000;
        // Two inserts for each erase let the set grow while erased slots build up. 50000 keys
        // drawn from 40000 values must repeat, and the return values are compared as well as the
        // contents.
        if (i % 3 == 2)
        {
            EXPECT_EQ(reference.erase(key), set.erase(key));
        }
        else
        {
            EXPECT_EQ(reference.insert(key).second, set.insert(key).second);
        }
    }
    EXPECT_EQ(reference.size(), set.size());
    // Iteration must yield only keys the reference holds, and as many of them: an erased key still
    // visited fails the first check, a skipped one the second.
    size_t visited = 0;
    for (const uint32_t key : set)
    {
        EXPECT_EQ(1u, reference.count(key));
        ++visited;
    }
    EXPECT_EQ(reference.size(), visited);
    for (uint32_t key = 0; key < 40000; ++key)
        EXPECT_EQ(reference.count(key) == 1, set.contains(key)) << key;
}

TEST(HashSet, RehashAndPresizing)
{
    core::hash_map<int, int> map(kMemTest);
    EXPECT_TRUE(map.reserve_buckets(2048));
    EXPECT_EQ(2048u, map.bucket_count());
    // Two thirds of 2048 is 1365 after rounding down.
    EXPECT_EQ(1365u, map.free_slots());
    EXPECT_EQ(kMemTest, map.get_memory_label());
    // A request below the current size succeeds and does not shrink the table.
    EXPECT_TRUE(map.reserve_buckets(100));
    EXPECT_EQ(2048u, map.bucket_count());

    for (int i = 0; i < 1000; ++i)
        map.insert(i, i * 2);
    // A request below what the elements need rounds up instead of losing them.
    EXPECT_TRUE(map.rehash(64));
    // 1000 elements do not fit 1024 buckets, which allow 682, so the next power of two is used.
    EXPECT_EQ(2048u, map.bucket_count());
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(i * 2, map.find(i)->second);
}

TEST(HashMap, PresentKeyKeepsItsValue)
{
    core::hash_map<int, int> map;
    EXPECT_TRUE(map.insert(1, 10).second);
    // Inserting a present key does not overwrite. It returns the stored element, and writing
    // through that iterator changes the map.
    const auto again = map.insert(1, 20);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(10, again.first->second);
    again.first->second = 30;
    EXPECT_EQ(30, map.find(1)->second);
    EXPECT_EQ(1u, map.size());

    int* value = map.find_or_insert(2);
    ASSERT_NE(nullptr, value);
    // A missing key gets a zero value, and the second call below returns the same stored element.
    EXPECT_EQ(0, *value);
    *value = 5;
    EXPECT_EQ(5, *map.find_or_insert(2));
}

TEST(HashMap, InsertingFromItsOwnElementsSurvivesTheRehash)
{
    core::hash_map<int, std::string> map;
    // Forty characters exceed the usual small-string storage, so each value owns heap memory and
    // reading it after it was freed is likely to show.
    for (int i = 0; i < 42; ++i)
        map.insert(i, std::string(40, static_cast<char>('a' + i % 26)));
    // The rest of the test depends on a full table, because only then must the next new key
    // rehash.
    ASSERT_EQ(0u, map.free_slots());

    // An existing key found through its own element: no rehash is needed.
    const auto same = map.insert(*map.find(3));
    EXPECT_FALSE(same.second);
    EXPECT_EQ(64u, map.bucket_count());

    // A new key whose value lives in the array that the rehash replaces.
    const auto added = map.insert(100, map.find(5)->second);
    ASSERT_TRUE(added.second);
    EXPECT_EQ(128u, map.bucket_count());
    // Key 5 was stored with 'a' + 5, which is 'f'. The insert had to take this value from the old
    // array before that array's strings were gone.
    EXPECT_EQ(std::string(40, 'f'), map.find(100)->second);

    core::hash_set<int> set;
    for (int i = 0; i < 42; ++i)
        set.insert(i);
    EXPECT_FALSE(set.insert(*set.begin()).second);
    EXPECT_EQ(42u, set.size());
}

TEST(HashMap, PointerAndHashKeys)
{
    int objects[100];
    core::hash_map<const int*, int> byPointer;
    for (int i = 0; i < 100; ++i)
        byPointer.insert(&objects[i], i);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(i, byPointer.find(&objects[i])->second);

    core::hash_map<uint64_t, int, core::hash_of_hash64> byHash;
    // The multiplier is odd, so the products stay distinct even where they wrap at 64 bits.
    for (uint64_t i = 0; i < 100; ++i)
        byHash.insert(i * 0x9E3779B97F4A7C15ull, static_cast<int>(i));
    for (uint64_t i = 0; i < 100; ++i)
        EXPECT_EQ(static_cast<int>(i), byHash.find(i * 0x9E3779B97F4A7C15ull)->second);
}

// Counts live instances so moves on rehash and destruction can be checked.
struct Tracked
{
    static inline int s_Live = 0;
    std::unique_ptr<int> value;

    explicit Tracked(int v) : value(new int(v)) { ++s_Live; }
    // A move also adds one, because the moved-from instance still exists and subtracts one when it
    // is destroyed. The source is left with a null value.
    Tracked(Tracked&& other) noexcept : value(std::move(other.value)) { ++s_Live; }
    Tracked(const Tracked& other) : value(new int(*other.value)) { ++s_Live; }
    ~Tracked() { --s_Live; }
};

TEST(HashMap, ElementsAreMovedAndDestroyedProperly)
{
    Tracked::s_Live = 0;
    {
        core::hash_map<int, Tracked> map;
        for (int i = 0; i < 500; ++i)
            map.insert(i, Tracked(i));
        // The temporaries are gone and the rehashes on the way have destroyed what they moved
        // from, so exactly one instance per element remains.
        EXPECT_EQ(500, Tracked::s_Live);
        for (int i = 0; i < 500; i += 2)
            map.erase(i);
        EXPECT_EQ(250, Tracked::s_Live);
        for (int i = 1; i < 500; i += 2)
            EXPECT_EQ(i, *map.find(i)->second.value);

        core::hash_map<int, Tracked> copy(map);
        // The copy holds its own 250 instances besides the 250 of the original.
        EXPECT_EQ(500, Tracked::s_Live);
        core::hash_map<int, Tracked> moved(std::move(copy));
        // The source falls back to the shared bucket, and the move adds no live instance.
        EXPECT_TRUE(copy.uses_shared_empty_bucket());
        EXPECT_EQ(500, Tracked::s_Live);
        EXPECT_EQ(7, *moved.find(7)->second.value);
        moved.clear();
        EXPECT_EQ(250, Tracked::s_Live);
        // Clearing destroys the elements but keeps the map's own table.
        EXPECT_FALSE(moved.uses_shared_empty_bucket());
        EXPECT_FALSE(moved.contains(7));
    }
    EXPECT_EQ(0, Tracked::s_Live);
}
}
