// Arrays and lists read and written in the binary form: when an array is
// kept, when it is replaced, null arrays and lists, and stored counts that
// cannot be right.
#include <functional>
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryFieldTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace FieldSerializationTests
{
namespace
{
// The stream of a ListHolder: the list first, then the array, each as a count and its elements.
// IntArrays({1, 2, 3}, {0, 0, 0}) gives 3, 1, 2, 3, 3, 0, 0, 0, which is 32 bytes; two empty lists
// give 8 zero bytes.
std::vector<uint8_t> IntArrays(std::initializer_list<int32_t> list, std::initializer_list<int32_t> array)
{
    StreamBytes bytes;
    bytes.I32(static_cast<int32_t>(list.size()));
    for (int32_t value : list)
        bytes.I32(value);
    bytes.I32(static_cast<int32_t>(array.size()));
    for (int32_t value : array)
        bytes.I32(value);
    return bytes.Get();
}

// The caller chooses the count, so a test can also look at slots of a backing array past the size
// of its list. It must not exceed the length of the array.
std::vector<int32_t> Elements(Array<int32_t>* array, int32_t count)
{
    std::vector<int32_t> values;
    for (int32_t i = 0; i < count; ++i)
        values.push_back((*array)[static_cast<uintptr_t>(i)]);
    return values;
}
} // namespace

TEST_F(BinaryFieldTest, AnEqualStoredCountOverwritesInPlaceAndAnyOtherGivesANewArrayOfThatCount)
{
    ListHolder* holder = New<ListHolder>("ListHolder");
    // A list of size 3 whose backing array has room for 8, and an array of 3.
    ASSERT_FALSE(Read(reinterpret_cast<ScriptingObjectPtr>(holder), IntArrays({}, {})));
    // The read of two zero counts made this list; stop here if it did not, since the next lines
    // write through the pointer.
    ASSERT_NE(holder->m_List, nullptr);
    holder->m_List->m_Items = NewArray<int32_t>("System", "Int32", 8);
    holder->m_List->m_Size = 3;
    holder->m_Array = NewArray<int32_t>("System", "Int32", 3);
    for (int32_t i = 0; i < 8; ++i)
        (*holder->m_List->m_Items)[static_cast<uintptr_t>(i)] = i + 1;
    // The list writes 3 elements although its backing array holds 8: m_Size sets the count, not
    // the array's length.
    EXPECT_EQ(Write(reinterpret_cast<ScriptingObjectPtr>(holder)), IntArrays({1, 2, 3}, {0, 0, 0}));

    Array<int32_t>* const backing = holder->m_List->m_Items;
    Array<int32_t>* const array = holder->m_Array;
    ASSERT_FALSE(Read(reinterpret_cast<ScriptingObjectPtr>(holder), IntArrays({7, 8, 9}, {4, 5, 6})));
    EXPECT_EQ(holder->m_List->m_Items, backing) << "the backing array of 8 is kept";
    EXPECT_EQ(holder->m_Array, array);
    // The fourth slot still holds the 4 it was filled with, so the read wrote 3 elements and left
    // the spare room alone.
    EXPECT_EQ(Elements(backing, 4), (std::vector<int32_t>{7, 8, 9, 4}));
    EXPECT_EQ(Elements(array, 3), (std::vector<int32_t>{4, 5, 6}));

    // Five elements would fit in the backing array of 8, yet it is replaced: the stored count is
    // compared with the list's size of 3, not with its capacity. The new array has exactly 5
    // slots.
    ASSERT_FALSE(Read(reinterpret_cast<ScriptingObjectPtr>(holder), IntArrays({1, 2, 3, 4, 5}, {1, 2, 3, 4})));
    ASSERT_NE(holder->m_List->m_Items, backing);
    EXPECT_EQ(holder->m_List->m_Items->Length(), 5u);
    EXPECT_EQ(holder->m_List->m_Size, 5);
    ASSERT_NE(holder->m_Array, array);
    EXPECT_EQ(Elements(holder->m_Array, 4), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(holder->m_Array->Length(), 4u);
}

TEST_F(BinaryFieldTest, NullArraysAndListsAreWrittenAsCountZeroAndStayNullWhileAReadMakesThem)
{
    ListHolder* holder = New<ListHolder>("ListHolder");
    EXPECT_EQ(Write(reinterpret_cast<ScriptingObjectPtr>(holder)), IntArrays({}, {}));
    EXPECT_EQ(holder->m_List, nullptr);
    EXPECT_EQ(holder->m_Array, nullptr);

    // These are the same 8 bytes the null fields were written as, so a null does not survive a
    // round trip: it comes back as an empty list or array.
    ASSERT_FALSE(Read(reinterpret_cast<ScriptingObjectPtr>(holder), IntArrays({}, {})));
    ASSERT_NE(holder->m_List, nullptr) << "a new list made with its constructor";
    EXPECT_EQ(holder->m_List->m_Size, 0);
    ASSERT_NE(holder->m_Array, nullptr);
    EXPECT_EQ(holder->m_Array->Length(), 0u);
}

// Every count is checked against the bytes left: a negative count, or one
// whose smallest elements do not fit, sizes nothing, reads as 0 and puts the
// reader out of bounds; the corruption is reported by that one check (which
// names each bound the count passes) and by nothing after it.
TEST_F(BinaryFieldTest, StoredCountsThatCannotBeRightSizeNothingAndReadAsZero)
{
    struct Case
    {
        const char* name;
        const char* className;
        std::vector<uint8_t> bytes;
        // Returns void because the ASSERT macros inside need it. A failed one leaves just the
        // lambda, so the remaining cases still run.
        std::function<void(ScriptingObjectPtr)> check;
    };
    // The list is the first field of a ListHolder, so it is the one that meets the bad count at
    // the start of the stream.
    const auto emptyArray = [](ScriptingObjectPtr object) {
        const ListHolder* holder = reinterpret_cast<const ListHolder*>(object);
        ASSERT_NE(holder->m_List, nullptr);
        EXPECT_EQ(holder->m_List->m_Size, 0);
    };
    const Case cases[] = {
        {"negative int count", "ListHolder", StreamBytes().I32(-1).Get(), emptyArray},
        {"int count past the data", "ListHolder", StreamBytes().I32(1000000).I32(1).Get(), emptyArray},
        {"string length past the data", "GoldenRows", StreamBytes().I32(1).I32(7).I32(1).I32(-5).Get(),
         [](ScriptingObjectPtr object) {
             const GoldenRows* rows = reinterpret_cast<const GoldenRows*>(object);
             ASSERT_NE(rows->m_Text, nullptr);
             EXPECT_EQ(Scripting::GetStringLength(reinterpret_cast<ScriptingStringPtr>(rows->m_Text)), 0);
         }},
        {"curve keys past the data", "ClassBacked", StreamBytes().I32(3).Zeros(28).Get(),
         [](ScriptingObjectPtr object) {
             // The keys belong to the native curve behind the wrapper, so the count is asked
             // there; a wrapper that is not null would not prove the curve empty.
             const ClassBacked* backed = reinterpret_cast<const ClassBacked*>(object);
             ASSERT_NE(backed->m_Curve, nullptr);
             EXPECT_EQ(BinaryFieldTest::NativeOf<AnimationCurve>(backed->m_Curve)->GetKeyCount(), 0);
         }},
        {"nested array count past the data", "Linked", StreamBytes().I32(0x7FFFFFFF).Get(),
         [](ScriptingObjectPtr object) {
             // 0x7FFFFFFF is the largest positive int32_t, so a test for negative counts would let
             // it through. It fails because no bytes follow it.
             const Linked* linked = reinterpret_cast<const Linked*>(object);
             ASSERT_NE(linked->m_Nested, nullptr);
             EXPECT_EQ(linked->m_Nested->Length(), 0u);
         }},
    };
    for (const Case& c : cases)
    {
        ScriptingObjectPtr object = Scripting::NewObjectConstructedLogged(Class(c.className));
        // Starts after the object is made, so messages from its construction are not counted, and
        // ends with each case.
        ScopedLogCapture capture;
        EXPECT_TRUE(Read(object, c.bytes)) << c.name;
        EXPECT_GE(capture.Count(), 1u) << c.name;
        EXPECT_LE(capture.Count(), 2u) << c.name;
        // Equal counts mean that every captured message carries this text, so a different
        // complaint later in the read would fail the case.
        EXPECT_EQ(capture.CountContaining("[Position out of bounds!]"), capture.Count()) << c.name;
        c.check(object);
    }
}
} // namespace FieldSerializationTests
