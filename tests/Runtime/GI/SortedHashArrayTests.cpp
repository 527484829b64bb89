// Keyed sets: one element per key whatever the pushes, a content hash that
// depends only on the set of keys, and shared falloff tables whose duplicate
// references are given back when sorting drops them; identifier vectors that
// keep key order without duplicates.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GI/GIFalloffTableRef.h"
#include "Runtime/GI/SortedHashArray.h"
#include "Runtime/GI/SortedIdentifierVector.h"

namespace SortedHashArrayTests
{
// Pushes in the given order and hashes once at the end, so duplicates and disorder are still there
// when the hash is asked for.
Hash128 HashOfPushes(const std::vector<Hash128>& keys)
{
    SortedHashArray<Hash128> array;
    for (const Hash128& key : keys)
        array.PushBack(key);
    return array.GetHash();
}

TEST(SortedHashArray, ContentHashDependsOnlyOnTheSetOfKeys)
{
    // The first two share their first word, so only the second word orders them; the third has the
    // largest unsigned first word, which a signed comparison would put in front.
    const Hash128 a(1, 2), b(1, 1), c(~0ull, 0);
    struct Case
    {
        const char* name;
        std::vector<Hash128> left, right;
    };
    const Case cases[] = {
        {"duplicate push", {a, a}, {a}},
        {"push order", {a, b, c}, {c, a, b}},
        {"duplicates in between", {c, a, c, b, a}, {b, c, a}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(HashOfPushes(test.left), HashOfPushes(test.right)) << test.name;
    EXPECT_NE(HashOfPushes({a}), HashOfPushes({b}));
    // A filled set must not look like an empty one, whose hash is zero.
    EXPECT_NE(HashOfPushes({a}), Hash128());
}

TEST(SortedHashArray, ReadsSortedWithoutDuplicatesAndHashesEmptyToZero)
{
    SortedHashArray<Hash128> array;
    EXPECT_EQ(array.GetHash(), Hash128());
    // The second word only decides among equal first words; words are unsigned.
    for (const Hash128& key : {Hash128(~0ull, 0), Hash128(1, 2), Hash128(1, 1), Hash128(1, 2)})
        array.PushBack(key);
    // Asking for the size already sorts and drops duplicates: four pushes, one of them a repeat,
    // leave three.
    ASSERT_EQ(array.size(), 3u);
    EXPECT_EQ(array[0], Hash128(1, 1));
    EXPECT_EQ(array[1], Hash128(1, 2));
    EXPECT_EQ(array[2], Hash128(~0ull, 0));
    // Clearing has to drop the computed hash along with the elements.
    array.Clear();
    EXPECT_EQ(array.GetHash(), Hash128());
    EXPECT_EQ(array.size(), 0u);
}

TEST(SortedHashArray, EraseByKeyRemovesPresentKeysAndLeavesAbsentOnesAlone)
{
    SortedHashArray<GIHashPair> array;
    array.PushBack({Hash128(5, 0), Hash128(50, 0)});
    array.PushBack({Hash128(3, 0), Hash128(30, 0)});
    array.PushBack({Hash128(9, 0), Hash128(90, 0)});
    // Taking the hash here leaves the array sorted and its hash current, so the checks after the
    // failed erase can tell that neither state was disturbed.
    const Hash128 before = array.GetHash();

    EXPECT_FALSE(array.EraseByKey(Hash128(4, 0)));
    EXPECT_FALSE(array.NeedsSort());
    EXPECT_FALSE(array.IsHashStale());
    EXPECT_EQ(array.GetHash(), before);

    EXPECT_TRUE(array.EraseByKey(Hash128(3, 0)));
    ASSERT_EQ(array.size(), 2u);
    // The values are checked to show that each one moved with its key when the keys were sorted to
    // 5, 9.
    EXPECT_EQ(array[0].value, Hash128(50, 0));
    EXPECT_EQ(array[1].value, Hash128(90, 0));
    // The expected hash comes from an array of bare keys, so the values of the pairs have no part
    // in it.
    const Hash128 expected = HashOfPushes({Hash128(5, 0), Hash128(9, 0)});
    EXPECT_EQ(array.GetHash(), expected);

    const GIHashPair replacement[] = {{Hash128(7, 0), {}}, {Hash128(7, 0), {}}};
    // Assign replaces the former contents, and the two equal keys count once.
    array.Assign(replacement, 2);
    EXPECT_EQ(array.size(), 1u);
    // Find returns the first element whose key is not less than the one sought: 6 gives 7, and 8
    // gives the end. A caller who needs an exact match has to compare the key.
    EXPECT_EQ(array.Find(Hash128(6, 0))->key, Hash128(7, 0));
    EXPECT_EQ(array.Find(Hash128(8, 0)), array.end());
}

TEST(SortedHashArray, SortGivesBackTheReferenceOfADroppedDuplicate)
{
    // Each table starts with one reference, which belongs to the test.
    QuarnInputLightFalloffTable* shared = NewThreadShared<QuarnInputLightFalloffTable>(kMemGI, __FILE__, __LINE__, 1, 4.0f);
    QuarnInputLightFalloffTable* other = NewThreadShared<QuarnInputLightFalloffTable>(kMemGI, __FILE__, __LINE__, 2, 4.0f);
    {
        SortedHashArray<GIFalloffTableRef> array(kMemGI);
        array.PushBack(GIFalloffTableRef(shared));
        array.PushBack(GIFalloffTableRef(other));
        array.PushBack(GIFalloffTableRef(shared));
        // One reference of the test and one for each of the two pushes; the duplicate keeps its
        // own until the array is sorted.
        EXPECT_EQ(shared->GetRefCount(), 3);
        // This call does the sorting, so the count falls from 3 to 2 only after it.
        EXPECT_EQ(array.size(), 2u);
        EXPECT_EQ(shared->GetRefCount(), 2);
        EXPECT_EQ(other->GetRefCount(), 2);
    }
    // The array's destructor gave back what it still held, leaving the test's references to be
    // released by hand.
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_EQ(other->GetRefCount(), 1);
    shared->Release();
    other->Release();
}
}

namespace SortedIdentifierVectorTests
{
TEST(SortedIdentifierVector, KeepsIdentifierOrderWithoutDuplicates)
{
    SortedIdentifierVector pending;
    // The pair holds the element's index and whether it was inserted.
    EXPECT_EQ(pending.Insert(Hash128(5, 0)), std::make_pair(size_t(0), true));
    EXPECT_EQ(pending.Insert(Hash128(2, 9)), std::make_pair(size_t(0), true));
    // A repeat reports where the existing element is now: 5 moved to index 1 when 2 went in before
    // it.
    EXPECT_EQ(pending.Insert(Hash128(5, 0)), std::make_pair(size_t(1), false));
    // Identifiers compare as unsigned, so all ones goes last.
    EXPECT_EQ(pending.Insert(Hash128(~0ull, 0)), std::make_pair(size_t(2), true));
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending.front(), Hash128(2, 9)); // served in identifier order, not queue order
    EXPECT_FALSE(pending.Erase(Hash128(3, 0)));
    EXPECT_TRUE(pending.Erase(Hash128(2, 9)));
    EXPECT_EQ(pending.front(), Hash128(5, 0));
    EXPECT_EQ(pending.size(), 2u);
}
}
