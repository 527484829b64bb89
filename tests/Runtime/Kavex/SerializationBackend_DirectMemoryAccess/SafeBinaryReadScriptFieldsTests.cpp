// The tolerant read of script fields of built-in types: fields added,
// removed and retyped, converted numbers, strings, arrays, lists and fixed
// buffers, value types read member by member, byte-swapped data, callbacks,
// corrupt counts and former field names.
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TolerantFieldTestFixture.h"

namespace FieldSerializationTests
{
namespace
{
Tolerant& AsTolerant(ScriptingObjectPtr object) { return *reinterpret_cast<Tolerant*>(object); }

// The values every case starts from.
void PrepareTolerant(ScriptingObjectPtr object)
{
    // Scalars get non-zero values, so a field that was kept can be told from one that was zeroed.
    // The int array and the lists are not set here: cases that need them null rely on that, and
    // cases that need an array put it in after this call.
    Tolerant& t = AsTolerant(object);
    t.m_Int = 11;
    t.m_Byte = 12;
    t.m_Bool = KavexBoolean{1};
    t.m_Float = 1.5f;
    t.m_Long = 13;
    t.m_Short = 14;
    t.m_Text = reinterpret_cast<KavexString*>(Scripting::NewString("kept"));
    // The fixed buffer has four elements: FixedElementField is the first and m_Rest holds the
    // other three, so it starts as 1, 2, 3, 4.
    t.m_Buffers.m_Buffer.FixedElementField = 1;
    t.m_Buffers.m_Buffer.m_Rest[0] = 2;
    t.m_Buffers.m_Buffer.m_Rest[1] = 3;
    t.m_Buffers.m_Buffer.m_Rest[2] = 4;
    t.m_Vector3 = {1.0f, 2.0f, 3.0f};
    t.m_Color32 = {1, 2, 3, 4};
    t.m_Vector2Int = {5, 6};
    t.m_BoundsInt = {{1, 2, 3}, {4, 5, 6}};
    t.m_Last = 15;
}

Array<int32_t>* NewIntArray(uint32_t length)
{
    return BinaryFieldTest::NewArray<int32_t>("System", "Int32", length);
}

// A null array gives an empty vector, just as an empty array does. Where the difference matters, a
// case has to check the pointer too.
std::vector<int32_t> Ints(Array<int32_t>* array)
{
    std::vector<int32_t> values;
    for (uint32_t i = 0; array && i < array->m_Length; ++i)
        values.push_back((*array)[i]);
    return values;
}

std::string TextOf(KavexString* text)
{
    return Scripting::ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(text)).c_str();
}

// A stored int array of the values.
void StoreIntArray(StoredTreeBuilder& tree, StoredBytes& bytes, const char* name, const char* elementType,
                   const std::vector<int32_t>& values)
{
    // Tree and bytes have to agree: the tree describes a vector around an Array of data elements,
    // and the bytes hold the count and then the values. {5, 6} is stored as 2, 5, 6, twelve bytes
    // that need no padding for the Align. The element type changes the tree alone; four bytes are
    // written for each value.
    tree.Open(name, "vector").OpenArray().Leaf("data", elementType, 4).Close().Align().Close();
    bytes.Put(static_cast<int32_t>(values.size()));
    for (int32_t value : values)
        bytes.Put(value);
}

// Adds one field to the tree and its four bytes to the data. Both have to grow in the same order,
// since the tree is what tells the reader how the bytes are divided.
void StoreInt(StoredTreeBuilder& tree, StoredBytes& bytes, const char* name, int32_t value)
{
    tree.Leaf(name, "int", 4);
    bytes.Put(value);
}

class SafeBinaryReadScriptFieldsTest : public TolerantFieldTest
{
};
} // namespace

// Each case gives a label, a script class, a function that stores tree and bytes, one that
// prepares the object, and a check on the result. An absent field keeps its value, except that a
// null list becomes empty. A stored type that does not fit leaves a number alone but empties a
// string or an array. Narrowing to one byte keeps the low byte: 300 becomes 300 - 256 = 44, and
// 256 becomes 0, even for a bool.
TEST_F(SafeBinaryReadScriptFieldsTest, BuiltInFieldsAreFoundByNameAndConvertedByTheirStoredType)
{
    using T = Tolerant;
    auto with = [](std::function<void(Tolerant&)> check) {
        return [check](ScriptingObjectPtr object, const ManagedReferencesRegistry&) { check(AsTolerant(object)); };
    };
    // Shared by the prepare and the check function of a case: one notes the array it puts in, the
    // other compares the pointer. Both capture it by reference, so it has to outlive the run at
    // the end.
    Array<int32_t>* three = nullptr;
    const std::vector<TolerantReadCase> cases = {
        {"a new field keeps its value", "Tolerant", [](StoredTreeBuilder& tree, StoredBytes& bytes) { StoreInt(tree, bytes, "m_Last", 99); },
         PrepareTolerant, with([](T& t) {
             EXPECT_EQ(t.m_Int, 11);
             EXPECT_EQ(t.m_Last, 99);
         })},
        {"a removed field is passed over", "Tolerant",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) {
             // The removed fields come first in the data, so m_Int reads as 7 only if the reader
             // steps over the array's count and elements and over a string of variable length.
             StoreIntArray(tree, bytes, "m_Removed", "int", {5, 6});
             tree.String("m_RemovedText");
             bytes.PutString("gone");
             StoreInt(tree, bytes, "m_Int", 7);
         },
         PrepareTolerant, with([](T& t) { EXPECT_EQ(t.m_Int, 7); })},
        {"SInt16 into int sign-extends", "Tolerant",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) {
             // Two bytes of value and two of padding: the Align in the tree and the Align4 in the
             // bytes have to go together, or a field after them would be looked for in the wrong
             // place.
             tree.Leaf("m_Int", "SInt16", 2).Align();
             bytes.Put<int16_t>(-3).Align4();
         },
         PrepareTolerant, with([](T& t) { EXPECT_EQ(t.m_Int, -3); })},
        {"int 300 into byte", "Tolerant", [](StoredTreeBuilder& tree, StoredBytes& bytes) { StoreInt(tree, bytes, "m_Byte", 300); },
         PrepareTolerant, with([](T& t) { EXPECT_EQ(t.m_Byte, 44); })},
        {"int 256 into bool", "Tolerant", [](StoredTreeBuilder& tree, StoredBytes& bytes) { StoreInt(tree, bytes, "m_Bool", 256); },
         PrepareTolerant, with([](T& t) { EXPECT_EQ(t.m_Bool.m_Byte, 0); })},
        {"bool keeps its byte", "Tolerant",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) {
             tree.Leaf("m_Bool", "bool", 1).Align();
             bytes.Put<uint8_t>(1).Align4();
         },
         [](ScriptingObjectPtr object) {
             // The common start value is true, which would look the same as the stored 1; starting
             // from 0 shows that the field was read.
             PrepareTolerant(object);
             AsTolerant(object).m_Bool = KavexBoolean{0};
         },
         with([](T& t) { EXPECT_EQ(t.m_Bool.m_Byte, 1); })},
        {"double 0.1 into float", "Tolerant",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) {
             tree.Leaf("m_Float", "double", 8);
             bytes.Put(0.1);
         },
         PrepareTolerant, with([](T& t) { EXPECT_EQ(t.m_Float, 0.1f); })},
        {"int 7 into float", "Tolerant", [](StoredTreeBuilder& tree, StoredBytes& bytes) { StoreInt(tree, bytes, "m_Float", 7); },
         PrepareTolerant, with([](T& t) { EXPECT_EQ(t.m_Float, 7.0f); })},
        {"float into int is not converted", "Tolerant",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) {
             tree.Leaf("m_Int", "float", 4);
             bytes.Put(2.5f);
         },
         PrepareTolerant, with([](T& t) { EXPECT_EQ(t.m_Int, 11); })},
        {"int -1 into long", "Tolerant", [](StoredTreeBuilder& tree, StoredBytes& bytes) { StoreInt(tree, bytes, "m_Long", -1); },
         PrepareTolerant, with([](T& t) { EXPECT_EQ(t.m_Long, -1); })},
        {"SInt64 into int is not converted", "Tolerant",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) {
             // Widening int to long is done, as the case above shows, but 64 bits into an int is
             // not, even for a value as small as 5 that would fit.
             tree.Leaf("m_Int", "SInt64", 8);
             bytes.Put<int64_t>(5);
         },
         PrepareTolerant, with([](T& t) { EXPECT_EQ(t.m_Int, 11); })},
        {"int into string gives the empty text", "Tolerant",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) { StoreInt(tree, bytes, "m_Text", 3); }, PrepareTolerant,
         with([](T& t) {
             // Unlike a number, a string does not keep its value when the stored type cannot be
             // read: the prepared text gives way to an empty string object, not to null. An absent
             // field, as in the next case, does keep it.
             ASSERT_NE(t.m_Text, nullptr);
             EXPECT_EQ(TextOf(t.m_Text), "");
         })},
        {"a stored string and an absent one", "Tolerant",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) { StoreInt(tree, bytes, "m_Int", 1); }, PrepareTolerant,
         with([](T& t) { EXPECT_EQ(TextOf(t.m_Text), "kept"); })},
        {"SInt16 elements into an int array", "Tolerant",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) {
             tree.Open("m_Ints", "vector").OpenArray().Leaf("data", "SInt16", 2).Close().Align().Close();
             // The padding follows the whole array, not each element: 4 bytes of count and 3 * 2
             // of values make 10, padded to 12.
             bytes.Put<int32_t>(3).Put<int16_t>(-1).Put<int16_t>(2).Put<int16_t>(-3).Align4();
         },
         PrepareTolerant, with([](T& t) { EXPECT_EQ(Ints(t.m_Ints), (std::vector<int32_t>{-1, 2, -3})); })},
        {"float elements into an int array give zeros", "Tolerant",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) {
             tree.Open("m_Ints", "vector").OpenArray().Leaf("data", "float", 4).Close().Align().Close();
             // The count is taken although the elements cannot be converted, so the array has two
             // elements and both are zero, not 1 and 2.
             bytes.Put<int32_t>(2).Put(1.5f).Put(2.5f);
         },
         PrepareTolerant, with([](T& t) { EXPECT_EQ(Ints(t.m_Ints), (std::vector<int32_t>{0, 0})); })},
        {"an equal count keeps the array object", "Tolerant",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) { StoreIntArray(tree, bytes, "m_Ints", "int", {7, 8, 9}); },
         [&three](ScriptingObjectPtr object) {
             PrepareTolerant(object);
             AsTolerant(object).m_Ints = three = NewIntArray(3);
         },
         with([&three](T& t) {
             // The elements are overwritten in place, so whoever else holds the array sees the new
             // values.
             EXPECT_EQ(t.m_Ints, three);
             EXPECT_EQ(Ints(t.m_Ints), (std::vector<int32_t>{7, 8, 9}));
         })},
        {"another count gives a new array", "Tolerant",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) { StoreIntArray(tree, bytes, "m_Ints", "int", {1, 2, 3, 4, 5}); },
         [&three](ScriptingObjectPtr object) {
             PrepareTolerant(object);
             AsTolerant(object).m_Ints = three = NewIntArray(3);
         },
         with([&three](T& t) {
             EXPECT_NE(t.m_Ints, three);
             EXPECT_EQ(Ints(t.m_Ints), (std::vector<int32_t>{1, 2, 3, 4, 5}));
         })},
        {"a stored int of the array's name gives an empty array", "Tolerant",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) { StoreInt(tree, bytes, "m_Ints", 3); },
         [](ScriptingObjectPtr object) {
             // Starting with three elements shows that the mismatched field is really emptied and
             // not just left as it was.
             PrepareTolerant(object);
             AsTolerant(object).m_Ints = NewIntArray(3);
         },
         with([](T& t) {
             ASSERT_NE(t.m_Ints, nullptr);
             EXPECT_EQ(t.m_Ints->m_Length, 0u);
         })},
        {"a string list as a string array is read", "Tolerant",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) {
             tree.Open("m_Names", "vector").OpenArray().String("data").Close().Close();
             bytes.Put<int32_t>(3).PutString("ab").PutString("").PutString("c");
             // Where this field starts depends on the lengths of all three strings, so a correct 5
             // shows that each was consumed in full, the empty one included.
             StoreInt(tree, bytes, "m_Last", 5);
         },
         PrepareTolerant, with([](T& t) {
             ASSERT_NE(t.m_Names, nullptr);
             ASSERT_EQ(t.m_Names->m_Size, 3);
             EXPECT_EQ(TextOf((*t.m_Names->m_Items)[0]), "ab");
             EXPECT_EQ(TextOf((*t.m_Names->m_Items)[1]), "");
             EXPECT_EQ(TextOf((*t.m_Names->m_Items)[2]), "c");
             EXPECT_EQ(t.m_Last, 5);
         })},
        {"an absent null array stays null, an absent null list becomes empty", "Tolerant",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) { StoreInt(tree, bytes, "m_Last", 1); }, PrepareTolerant,
         with([](T& t) {
             EXPECT_EQ(t.m_Ints, nullptr);
             ASSERT_NE(t.m_IntList, nullptr);
             EXPECT_EQ(t.m_IntList->m_Size, 0);
         })},
        {"a fixed buffer of 4 from 6 stored elements", "Tolerant",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) {
             tree.Open("m_Buffers", "BufferHolder");
             StoreIntArray(tree, bytes, "m_Buffer", "int", {10, 20, 30, 40, 50, 60});
             tree.Close();
         },
         PrepareTolerant, with([](T& t) {
             // The buffer's size is fixed by the type, so the first four stored values are taken
             // and 50 and 60 are dropped; m_Rest[2] is the fourth element.
             EXPECT_EQ(t.m_Buffers.m_Buffer.FixedElementField, 10);
             EXPECT_EQ(t.m_Buffers.m_Buffer.m_Rest[2], 40);
         })},
        {"a fixed buffer of 4 from 2 stored elements", "Tolerant",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) {
             tree.Open("m_Buffers", "BufferHolder");
             StoreIntArray(tree, bytes, "m_Buffer", "int", {10, 20});
             tree.Close();
         },
         PrepareTolerant, with([](T& t) {
             // Two stored values fill the first two elements. The rest is not cleared: the third
             // keeps the 3 it was prepared with.
             EXPECT_EQ(t.m_Buffers.m_Buffer.m_Rest[0], 20);
             EXPECT_EQ(t.m_Buffers.m_Buffer.m_Rest[1], 3);
         })},
        {"a Vector3 without y keeps y", "Tolerant",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) {
             tree.Open("m_Vector3", "Vector3f").Leaf("x", "float", 4).Leaf("z", "float", 4).Close();
             bytes.Put(7.0f).Put(9.0f);
         },
         PrepareTolerant, with([](T& t) {
             EXPECT_EQ(t.m_Vector3.x, 7.0f);
             // y is missing between two stored members, which shows that members are matched by
             // name: by position, 9 would have landed in y.
             EXPECT_EQ(t.m_Vector3.y, 2.0f);
             EXPECT_EQ(t.m_Vector3.z, 9.0f);
         })},
        {"integer value types member by member", "Tolerant",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) {
             tree.Open("m_Vector2Int", "int2_storage").Leaf("x", "SInt16", 2).Leaf("y", "SInt16", 2).Close();
             bytes.Put<int16_t>(-8).Put<int16_t>(9);
             tree.Open("m_BoundsInt", "BoundsInt").Open("m_Position", "int3_storage");
             tree.Leaf("x", "int", 4).Leaf("y", "int", 4).Leaf("z", "int", 4).Close().Close();
             bytes.Put(10).Put(11).Put(12);
         },
         PrepareTolerant, with([](T& t) {
             EXPECT_EQ(t.m_Vector2Int.x, -8);
             EXPECT_EQ(t.m_Vector2Int.y, 9);
             EXPECT_EQ(t.m_BoundsInt.m_Position.z, 12);
             EXPECT_EQ(t.m_BoundsInt.m_Size.x, 4) << "m_Size was not stored";
         })},
        {"an Array with a size and no data gives zeros and keeps the nesting", "Tolerant",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) {
             // The tree's Array has no data child, so its count of 3 is the only thing stored. The
             // reader still has to leave both the Array and the vector, or it would not find
             // m_Last beside m_Ints.
             tree.Open("m_Ints", "vector").OpenArray().Close().Close();
             bytes.Put<int32_t>(3);
             StoreInt(tree, bytes, "m_Last", 77);
         },
         PrepareTolerant, with([](T& t) {
             EXPECT_EQ(Ints(t.m_Ints), (std::vector<int32_t>{0, 0, 0}));
             EXPECT_EQ(t.m_Last, 77);
         })},
    };
    RunTolerantCases(cases);
}

TEST_F(SafeBinaryReadScriptFieldsTest, ByteSwappedDataReadsTheSameValuesAndColoursKeepTheirByteOrder)
{
    for (const bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const std::vector<TolerantReadCase> cases = {
            {"numbers, arrays and a colour", "Tolerant",
             [](StoredTreeBuilder& tree, StoredBytes& bytes) {
                 // Four different bytes make a missed swap visible: it would give 0x04030201.
                 StoreInt(tree, bytes, "m_Int", 0x01020304);
                 tree.Leaf("m_Short", "SInt16", 2).Align();
                 bytes.Put<int16_t>(-2).Align4();
                 tree.Leaf("m_Float", "float", 4);
                 bytes.Put(2.25f);
                 StoreIntArray(tree, bytes, "m_Ints", "int", {1, -2});
                 // The tree calls the colour one unsigned int, but its bytes are put one by one in
                 // the order r, g, b, a. Swapped as a number they would arrive as 6, 7, 8, 9, with
                 // r and a exchanged, which the checks on both ends would show.
                 tree.Open("m_Color32", "ColorRGBA", false, 2).Leaf("rgba", "unsigned int", 4).Close();
                 const uint8_t rgba[4] = {9, 8, 7, 6};
                 for (uint8_t byte : rgba)
                     bytes.Put(byte);
             },
             PrepareTolerant,
             [](ScriptingObjectPtr object, const ManagedReferencesRegistry&) {
                 const Tolerant& t = AsTolerant(object);
                 EXPECT_EQ(t.m_Int, 0x01020304);
                 EXPECT_EQ(t.m_Short, -2);
                 EXPECT_EQ(t.m_Float, 2.25f);
                 EXPECT_EQ(Ints(t.m_Ints), (std::vector<int32_t>{1, -2}));
                 EXPECT_EQ(t.m_Color32.r, 9);
                 EXPECT_EQ(t.m_Color32.a, 6);
             },
             bigEndian ? static_cast<uint32_t>(kSwapEndianness) : 0u},
        };
        RunTolerantCases(cases);
    }
}

TEST_F(SafeBinaryReadScriptFieldsTest, AfterDeserializeRunsOncePerObjectUnlessCallbacksAreOff)
{
    for (const uint32_t options : {0u, kTransferOptionNoSerializationCallbacks})
    {
        // Each round is compared with the whole log, so the entries of the round before have to
        // go. A callback run twice would leave a second entry and fail too.
        gFieldCallbackLog.clear();
        const std::vector<TolerantReadCase> cases = {
            {"callbacks", "CallbackHost", [](StoredTreeBuilder& tree, StoredBytes& bytes) { StoreInt(tree, bytes, "m_Value", 4); },
             nullptr,
             [](ScriptingObjectPtr object, const ManagedReferencesRegistry&) {
                 EXPECT_EQ(reinterpret_cast<CallbackHost*>(object)->m_Value, 4);
             },
             options},
        };
        RunTolerantCases(cases);
        const std::vector<std::string> expected =
            options ? std::vector<std::string>{} : std::vector<std::string>{"CallbackHost.OnAfterDeserialize"};
        EXPECT_EQ(gFieldCallbackLog, expected) << options;
    }
}

// The stored count is checked against the bytes left wherever the reader
// meets it: passing over the array or reading it.
TEST_F(SafeBinaryReadScriptFieldsTest, StoredCountsThatCannotFitStopTheReadWithoutSizingAnything)
{
    // With the array stored first, the reader has to pass over it while looking for the fields
    // that come before it in the class. Otherwise those fields are stored in front, and it meets
    // the array when m_Ints itself is read.
    for (const bool arrayFirst : {true, false})
    {
        // One count is negative, the other far too large: 1 << 20 elements of 4 bytes claim 4 MiB,
        // while only the 4 bytes of m_Last follow.
        for (const int32_t count : {-1, 1 << 20})
        {
            SCOPED_TRACE(std::to_string(count) + (arrayFirst ? " passed over" : " read"));
            StoredTreeBuilder tree;
            StoredBytes bytes;
            tree.Open("Base", "Tolerant");
            if (!arrayFirst)
            {
                tree.Leaf("m_Int", "int", 4).Leaf("m_Byte", "UInt8", 1).Align().Leaf("m_Bool", "UInt8", 1).Align();
                tree.Leaf("m_Float", "float", 4).Leaf("m_Long", "SInt64", 8).Leaf("m_Short", "SInt16", 2).Align().String("m_Text");
                bytes.Put(1).Put<uint8_t>(2).Align4().Put<uint8_t>(1).Align4().Put(1.0f).Put<int64_t>(3).Put<int16_t>(4).Align4();
                bytes.PutString("t");
            }
            // Written out by hand because StoreIntArray takes the count from the values, and here
            // the two have to disagree.
            tree.Open("m_Ints", "vector").OpenArray().Leaf("data", "int", 4).Close().Align().Close();
            bytes.Put(count);
            StoreInt(tree, bytes, "m_Last", 5);
            tree.Close();
            ScriptingObjectPtr object = Scripting::NewObjectConstructedLogged(Class("Tolerant"));
            PrepareTolerant(object);
            Array<int32_t>* before = NewIntArray(2);
            AsTolerant(object).m_Ints = before;
            ManagedReferencesRegistry registry;
            EXPECT_FALSE(ReadTolerant(object, Class("Tolerant"), tree, bytes, 0, registry));
            Array<int32_t>* after = AsTolerant(object).m_Ints;
            // Passed over, the field still holds the array it had, since the read stopped before
            // reaching it; read, it ends up without elements.
            if (arrayFirst)
                EXPECT_EQ(after, before);
            else
                EXPECT_EQ(Ints(after), std::vector<int32_t>{}) << "read as an empty array";
            EXPECT_EQ(AsTolerant(object).m_Last, 15) << "nothing is read past the corrupt count";
        }
    }
}

TEST_F(SafeBinaryReadScriptFieldsTest, FormerFieldNamesAreFoundUnderTheScriptClassName)
{
    KavexScript* script = NewRegisteredObject<KavexScript>();
    script->Init(core::string(), core::string("WalkLeaf"), core::string(kFieldTestsNamespace), core::string(KavexTests::kImage));
    script->AwakeFromLoad(0);
    RegisterScript(m_Manager->GetScriptList(), script);
    ::KavexBehaviour* behaviour = NewRegisteredObject<::KavexBehaviour>();
    behaviour->SetScript(script);
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    TransferNameConversions renames(kMemTempAlloc, true);
    // The rename is filed under WalkLeaf, the script's class, although the root of the stored tree
    // is named KavexBehaviour.
    renames.Add("WalkLeaf", "m_OldLeafValue", "m_LeafValue");

    // The host's own fields are absent; m_Script names the script it holds.
    StoredTreeBuilder tree;
    StoredBytes bytes;
    tree.Open("Base", "KavexBehaviour");
    tree.Open("m_Script", "PPtr<KavexScript>").Leaf("m_FileID", "int", 4).Leaf("m_PathID", "SInt64", 8).Close();
    bytes.Put(script->GetInstanceID()).Put<int64_t>(0);
    StoreInt(tree, bytes, "m_BaseValue", 3);
    StoreInt(tree, bytes, "m_OldLeafValue", 4);
    tree.Close();
    {
        StoredLayoutReader layout(tree, bytes);
        // The reader is given the renames before the transfer starts, and by pointer, so they have
        // to live until it ends.
        layout.Reader().SetLocalConversions(&renames);
        behaviour->VirtualTransfer(layout.Reader());
    }

    const WalkLeaf* fields = reinterpret_cast<const WalkLeaf*>(behaviour->GetInstance());
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields->m_BaseValue, 3);
    EXPECT_EQ(fields->m_LeafValue, 4) << "found under its former name";
}
} // namespace FieldSerializationTests

namespace FieldSerializationTests
{
// The binary form and the type tree describe the same bytes: data written
// by the binary writer reads back through its own tree to its last byte and
// writes the same bytes again. (Classes with fields held by reference also
// describe the references block, which these bytes do not hold.)
TEST_F(SafeBinaryReadScriptFieldsTest, BinaryDataReadsThroughItsOwnTreeToTheLastByte)
{
    for (const char* className : {"GoldenRows", "ClassBacked", "Styled", "Lists", "Tolerant", "EnemySpotter", "Embedding"})
    {
        SCOPED_TRACE(className);
        const ScriptingClassPtr klass = Class(className);
        ScriptingObjectPtr original = Scripting::NewObjectConstructedLogged(klass);
        const std::vector<uint8_t> written = Write(original);
        TypeTree tree(kMemTypeTree);
        {
            // The tree is built by running the field transfer with a builder in place of a writer,
            // on the same object that was written, so a field described differently from how it is
            // written shows up below.
            TypeTreeBuildTransfer builder(tree, 0);
            builder.BeginTransfer("Base", className, nullptr, 0);
            TransferScriptingObject(builder, original, klass, nullptr);
            builder.EndTransfer();
        }
        dynamic_array<uint8_t> data(kMemTempAlloc);
        for (uint8_t byte : written)
            data.push_back(byte);
        MemoryCacheReader source(data);
        SafeBinaryRead reader;
        reader.Init(tree.Root(), 0, static_cast<int64_t>(data.size()), 0, kMemSerialization).InitRead(&source, 0, data.size());
        ScriptingObjectPtr copy = Scripting::NewObjectConstructedLogged(klass);
        reader.BeginTransfer("Base", className, nullptr, true);
        TransferScriptingObject(reader, copy, klass, nullptr);
        reader.EndTransfer();
        // Running out of bounds reveals a tree that describes more than was written; the end
        // position also reveals one that describes less.
        EXPECT_FALSE(reader.IsOutOfBounds());
        EXPECT_EQ(reader.GetStoredObjectEnd(), static_cast<int64_t>(written.size()));
        reader.GetCachedReader().End();
        // The copy is compared through its bytes, which covers the written fields without a
        // comparison per class.
        EXPECT_EQ(Write(copy), written);
    }
}
} // namespace FieldSerializationTests
