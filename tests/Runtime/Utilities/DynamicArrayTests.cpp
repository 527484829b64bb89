/*
 * Checks dynamic_array: how its capacity grows, which element types may grow, who owns the buffer
 * and which memory label it keeps. Growth moves elements bytewise, so a group of compile-time
 * checks pins down which types permit that. An array can also wrap a buffer it does not own; it
 * copies out of it on growth and never frees it. The last tests count blocks and bytes per label
 * to confirm that memory follows capacity.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "tests/Runtime/Containers/LabelAllocationWatch.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/SanitizerBuild.h"

namespace
{
struct alignas(16) Vec4
{
    float x, y, z, w;
};

// True when the members that may reallocate can be called for the element type. An array of a type
// that cannot be moved bytewise must fail this test instead of failing deep inside a call.
template <class Array>
concept CanGrow = requires(Array a, typename Array::value_type v) {
    a.push_back(v);
    a.reserve(1);
    a.resize(1);
};

// Counts live instances; safe to move bytewise (no pointer into itself).
struct Counted
{
    static inline int s_live = 0;
    int value = 7;
    Counted() { ++s_live; }
    // Declaring a copy constructor suppresses the implicit move constructor, so temporaries are
    // counted through here too.
    Counted(const Counted& other) : value(other.value) { ++s_live; }
    ~Counted() { --s_live; }
};
} // namespace

// The hand-written copy constructor and destructor make Counted non-trivial, so it has to opt in
// to bytewise moves. The specialization stands outside the unnamed namespace, because it must be
// declared in a namespace that encloses the primary template.
template <>
struct IsTriviallyRelocatable<Counted> : std::true_type
{
};

namespace
{
TEST(DynamicArray, LayoutAndRelocationRule)
{
    static_assert(sizeof(dynamic_array<int>) == 32);
    static_assert(TriviallyRelocatable<int>);
    static_assert(TriviallyRelocatable<Vec4>);
    static_assert(TriviallyRelocatable<core::string>);
    // Standard containers are kept out: some implementations hold pointers into the object itself,
    // which a bytewise move would leave pointing at the old place.
    static_assert(!TriviallyRelocatable<std::string>);
    static_assert(!TriviallyRelocatable<std::list<int>>);
    static_assert(!TriviallyRelocatable<std::map<int, int>>);
    static_assert(!TriviallyRelocatable<std::vector<int>>);
    static_assert(CanGrow<dynamic_array<int>>);
    static_assert(CanGrow<dynamic_array<core::string>>);
    static_assert(!CanGrow<dynamic_array<std::string>>);
    static_assert(!CanGrow<dynamic_array<std::list<int>>>);
    SUCCEED();
}

TEST(DynamicArray, PushBackDoublesFromOne)
{
    dynamic_array<int> a(kMemTest);
    EXPECT_EQ(0u, a.capacity());
    EXPECT_EQ(nullptr, a.data());
    // Capacity after each push. The fifth finds 4 slots full and doubles to 8, the ninth goes from
    // 8 to 16.
    const uint64_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i)
    {
        a.push_back(i);
        EXPECT_EQ(expected[i], a.capacity());
    }
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(i, a[i]);
    EXPECT_EQ(kMemTest, a.get_memory_label());
}

TEST(DynamicArray, ReserveExactOrDoubling)
{
    struct Case
    {
        uint64_t start;
        uint64_t request;
        bool exact;
        uint64_t expected;
    };
    // Without the exact flag, growth takes the larger of the request and twice the capacity: from
    // 8, a request for 9 gives 16 and one for 20 gives 20.
    const Case cases[] = {
        {8, 9, false, 16},  // below twice the capacity: doubles
        {8, 9, true, 9},    // exact
        {8, 20, false, 20}, // at least twice: the request
        {8, 4, false, 8},   // never shrinks
        {0, 3, false, 3},
    };
    for (const Case& c : cases)
    {
        dynamic_array<int> a(kMemTest);
        // An exact reserve on an empty array fixes the starting capacity.
        a.reserve(c.start, true);
        a.reserve(c.request, c.exact);
        SCOPED_TRACE(testing::Message() << c.start << "->" << c.request);
        EXPECT_EQ(c.expected, a.capacity());
    }
}

TEST(DynamicArray, ResizeVariants)
{
    dynamic_array<int> a(kMemTest);
    a.resize_zeroed(5);
    for (int v : a)
        EXPECT_EQ(0, v);
    // Only the new slots 5 to 7 receive the 3; slot 4 keeps its zero.
    a.resize_filled(8, 3);
    EXPECT_EQ(8u, a.size());
    EXPECT_EQ(0, a[4]);
    EXPECT_EQ(3, a[7]);
    // Shrinking the size keeps the block, so the capacity does not fall.
    a.resize(2);
    EXPECT_EQ(2u, a.size());
    EXPECT_GE(a.capacity(), 8u);

    dynamic_array<int> sized(4, kMemTest);
    EXPECT_EQ(4u, sized.size());
    EXPECT_EQ(4u, sized.capacity());
    dynamic_array<int> filled(3, 9, kMemTest);
    EXPECT_EQ(3u, filled.capacity());
    EXPECT_EQ(9, filled[2]);
    // A count of zero allocates nothing, hence the null pointer.
    dynamic_array<int> none(0, kMemTest);
    EXPECT_EQ(nullptr, none.data());
}

TEST(DynamicArray, ResizeConstructsAndDestroysClassElements)
{
    // The counter is shared by all instances, so the test starts it from zero.
    Counted::s_live = 0;
    {
        dynamic_array<Counted> a(kMemTest);
        a.resize(10);
        EXPECT_EQ(10, Counted::s_live);
        EXPECT_EQ(7, a[9].value);
        a.resize(3);
        EXPECT_EQ(3, Counted::s_live);
        // The temporary is gone by the end of the statement, leaving 3 + 1 = 4. Growth moves bytes
        // and must not change the count.
        a.push_back(Counted());
        EXPECT_EQ(4, Counted::s_live);
    }
    EXPECT_EQ(0, Counted::s_live);

    dynamic_array<core::string> names(3, kMemTest);
    // The strings keep their own default label; the array's label covers only the array's block.
    EXPECT_EQ(kMemString, names[0].get_memory_label());
    EXPECT_TRUE(names[2].empty());
}

TEST(DynamicArray, StringsSurviveRelocation)
{
    dynamic_array<core::string> a(kMemTest);
    for (int i = 0; i < 40; ++i)
    {
        // Short and long texts alternate, so that bytewise moves are tried on strings of both
        // lengths.
        const std::string text = (i % 2 ? "short " : "a text long enough for the heap ") + std::to_string(i);
        a.push_back(core::string(text.c_str()));
    }
    for (int i = 0; i < 40; ++i)
    {
        const std::string text = (i % 2 ? "short " : "a text long enough for the heap ") + std::to_string(i);
        EXPECT_TRUE(a[i] == text.c_str()) << i;
    }
    // Filling up to the capacity forces the next push to reallocate.
    while (a.size() < a.capacity())
        a.push_back(core::string("pad"));
    a.push_back(a[0]); // an element of the array itself, while it grows
    EXPECT_TRUE(a.back() == "a text long enough for the heap 0");
}

TEST(DynamicArray, PushBackOfOwnElementWhileGrowing)
{
    dynamic_array<int> a(kMemTest);
    a.push_back(41);
    a.push_back(a[0]); // capacity 1 -> 2: the source moves
    a.push_back(a[1]); // 2 -> 4
    EXPECT_EQ(41, a[1]);
    EXPECT_EQ(41, a[2]);
}

TEST(DynamicArray, NotOwnedBufferIsCopiedOnGrowthAndNeverFreed)
{
    int stack[4] = {1, 2, 3, 4};
    {
        // The arguments are buffer, size, capacity and label. The label is used only once the
        // array allocates for itself.
        dynamic_array<int> a(stack, 4, 4, kMemTest);
        EXPECT_FALSE(a.owns_data());
        EXPECT_EQ(4u, a.capacity());
        a.shrink_to_fit(); // not owned: unchanged
        EXPECT_EQ(stack, a.data());
        // All four slots are in use, so this push copies them into an owned block of 8.
        a.push_back(5);
        EXPECT_TRUE(a.owns_data());
        EXPECT_NE(stack, a.data());
        EXPECT_EQ(8u, a.capacity());
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(i + 1, a[i]);
        // Writing to the owned block must not reach the stack buffer, which is checked after the
        // array is gone.
        a[0] = 100;
    }
    EXPECT_EQ(1, stack[0]); // the stack buffer was left alone
}

TEST(DynamicArray, DestroyingNotOwnedArrayLeavesElements)
{
    // Raw storage leaves the strings' lifetime to the test. Had an array destroyed them, the
    // comparisons below would read dead objects and the destructor calls at the end would run
    // twice.
    alignas(core::string) unsigned char storage[2 * sizeof(core::string)];
    core::string* strings = reinterpret_cast<core::string*>(storage);
    ::new (&strings[0]) core::string("first string long enough for the heap");
    ::new (&strings[1]) core::string("second");
    {
        dynamic_array<core::string> a(strings, 2, 2, kMemTest);
        // For a wrapped buffer this only lets go of it, without destroying elements.
        a.clear_dealloc();
        EXPECT_EQ(0u, a.size());
        EXPECT_EQ(nullptr, a.data());
    }
    {
        // The second round leaves the release to the array's destructor alone.
        dynamic_array<core::string> a(strings, 2, 2, kMemTest);
    }
    EXPECT_TRUE(strings[0] == "first string long enough for the heap");
    EXPECT_TRUE(strings[1] == "second");
    // Objects made with placement new are not destroyed automatically, so each needs this call.
    strings[0].~string();
    strings[1].~string();
}

TEST(DynamicArray, ShrinkToFitAndClearDealloc)
{
    dynamic_array<int> a(kMemTest);
    for (int i = 0; i < 5; ++i)
        a.push_back(i);
    EXPECT_EQ(8u, a.capacity());
    a.shrink_to_fit();
    EXPECT_EQ(5u, a.capacity());
    EXPECT_EQ(4, a[4]);
    a.clear_dealloc();
    EXPECT_EQ(0u, a.capacity());
    EXPECT_EQ(nullptr, a.data());
    // The label survives, so the array can allocate again from the same place.
    EXPECT_EQ(kMemTest, a.get_memory_label());
}

TEST(DynamicArray, CopyAndSwap)
{
    dynamic_array<int> a(kMemTest);
    for (int i = 0; i < 5; ++i)
        a.push_back(i);
    const dynamic_array<int> copy(a);
    EXPECT_EQ(kMemTest, copy.get_memory_label());
    EXPECT_EQ(5u, copy.capacity()); // exactly the source size
    EXPECT_EQ(4, copy[4]);

    dynamic_array<int> target(kMemDefault);
    // Assignment copies the elements but keeps the target's label, whereas swap below exchanges
    // labels together with the buffers, as each block belongs to its own label.
    target = a;
    EXPECT_EQ(kMemDefault, target.get_memory_label());
    EXPECT_EQ(5u, target.size());
    const dynamic_array<int>& alias = target;
    // The elements must not be released before they are copied.
    target = alias; // self-assignment
    EXPECT_EQ(5u, target.size());

    dynamic_array<int> other(kMemDefault);
    other.push_back(99);
    a.swap(other);
    EXPECT_EQ(kMemDefault, a.get_memory_label());
    EXPECT_EQ(kMemTest, other.get_memory_label());
    EXPECT_EQ(99, a[0]);
    EXPECT_EQ(5u, other.size());
}

TEST(DynamicArray, InsertAndErase)
{
    dynamic_array<int> a(kMemTest);
    for (int i = 0; i < 5; ++i)
        a.push_back(i);
    // Starting from 0 1 2 3 4, this leaves 0 2 3 4, and the next insert makes it 0 2 7 8 3 4.
    a.erase(a.begin() + 1);
    const int tail[] = {7, 8};
    a.insert(a.begin() + 2, tail, 2);
    // The value 8 comes from the array itself and is shifted by the insert, so it must be read
    // first. The result is 8 0 2 7 8 3 4.
    a.insert(a.begin(), a[3]);
    // The last element, 4, fills the gap at index 1 instead of the tail moving down, so order is
    // lost: 8 4 2 7 8 3.
    a.erase_swap_back(a.begin() + 1);
    const std::vector<int> expected = {8, 4, 2, 7, 8, 3};
    EXPECT_EQ(expected, std::vector<int>(a.begin(), a.end()));
}

TEST(DynamicArray, AlignmentArgument)
{
    // The second template argument raises the alignment above the 4 bytes of a float; Vec4 below
    // gets 16 from its own type.
    dynamic_array<float, 16> a(kMemTest);
    a.push_back(1.0f);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(a.data()) % 16);
    dynamic_array<Vec4> v(kMemTest);
    v.resize_zeroed(3);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(v.data()) % alignof(Vec4));
}
} // namespace

namespace
{
TEST(DynamicArray, TryReserveTakesExactlyTheRoomOrFailsQuietly)
{
    dynamic_array<uint64_t> a(kMemTest);
    a.push_back(5);
    ASSERT_TRUE(a.try_reserve(9));
    EXPECT_EQ(a.capacity(), 9u);
    EXPECT_TRUE(a.try_reserve(3)) << "room enough already";
    EXPECT_EQ(a.capacity(), 9u);
    ScopedLogCapture log;
    // More bytes than the address space counts, and (where no sanitizer
    // stops the program at a giant request) a petabyte no system gives.
    std::vector<uint64_t> counts = {UINT64_MAX / 4};
    // 2^47 elements of 8 bytes are 2^50 bytes. The first count already exceeds 64 bits when
    // multiplied by 8, so it must be refused before the product is used.
    if (!kSanitizerBuild)
        counts.push_back(uint64_t(1) << 47);
    for (const uint64_t count : counts)
    {
        // A refused request must leave capacity, size and contents as they were, and log nothing.
        EXPECT_FALSE(a.try_reserve(count)) << count;
        EXPECT_EQ(a.capacity(), 9u) << count;
        ASSERT_EQ(a.size(), 1u) << count;
        EXPECT_EQ(a[0], 5u) << count;
    }
    EXPECT_EQ(log.Count(), 0u);
}

TEST(DynamicArrayAllocation, BytesFollowCapacity)
{
    const LabelAllocationWatch watch(kMemTest);
    {
        dynamic_array<uint64_t> a(kMemTest);
        EXPECT_EQ(0, watch.Blocks());
        a.push_back(1);
        EXPECT_EQ(1, watch.Blocks());
        EXPECT_EQ(8, watch.Bytes()); // exactly one element
        // Five elements now sit in a capacity of 8, hence 8 * 8 = 64 bytes.
        for (uint64_t i = 0; i < 4; ++i)
            a.push_back(i);
        EXPECT_EQ(1, watch.Blocks()); // reallocated, not added
        EXPECT_EQ(64, watch.Bytes());
        // The exact flag gives 9 slots, 72 bytes, instead of doubling; shrinking to five elements
        // then gives 40.
        a.reserve(a.capacity() + 1, true);
        EXPECT_EQ(72, watch.Bytes());
        a.shrink_to_fit();
        EXPECT_EQ(40, watch.Bytes());
        a.clear_dealloc();
        EXPECT_EQ(0, watch.Blocks());
    }
    EXPECT_EQ(0, watch.Bytes());
}

TEST(DynamicArrayAllocation, NotOwnedNeverFreedOwnedCopyIs)
{
    int stack[2] = {1, 2};
    const LabelAllocationWatch watch(kMemTest);
    {
        dynamic_array<int> a(stack, 2, 2, kMemTest);
        EXPECT_EQ(0, watch.Blocks());
        // The full wrapped buffer of 2 doubles to 4 ints, so the first owned block has 16 bytes.
        a.push_back(3);
        EXPECT_EQ(1, watch.Blocks());
        EXPECT_EQ(16, watch.Bytes());
    }
    EXPECT_EQ(0, watch.Blocks());
    {
        dynamic_array<int> b(stack, 2, 2, kMemTest);
    } // neither allocated nor freed
    EXPECT_EQ(0, watch.Blocks());
}
} // namespace
