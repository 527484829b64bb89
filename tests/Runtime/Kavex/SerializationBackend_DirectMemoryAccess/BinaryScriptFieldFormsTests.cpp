// The binary form of every built-in row, written and read back through
// TransferScriptingObject: one golden table, one slice of the stream per case.
#include <functional>
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryFieldTestFixture.h"

namespace FieldSerializationTests
{
namespace
{
// One slice of the golden stream: a setter for the fields it covers and the bytes they must give.
// All setters run on the same object, so a setter must leave the fields of other cases alone.
struct GoldenFormCase
{
    const char* name;
    std::function<void(GoldenRows&)> set;
    StreamBytes bytes;
};

// Joins values of whatever type T names, integers too, without padding, so it suits elements of 4
// bytes.
template <class T>
StreamBytes Floats(std::initializer_list<T> values)
{
    StreamBytes bytes;
    for (T value : values)
        bytes.Value(value);
    return bytes;
}

// The cases must stand in the field order of GoldenRows, because their bytes are joined into one
// stream. Each piece must also be a multiple of 4 long, or the padding worked out inside the later
// pieces would no longer match the real stream position. A new field needs its case at the same
// place in this list.
std::vector<GoldenFormCase> GoldenFormCases()
{
    std::vector<GoldenFormCase> cases;
    cases.push_back({"true then 7", [](GoldenRows& o) { o.m_Flag = KavexBoolean::From(true); o.m_Seven = 7; },
                     StreamBytes().Value<uint8_t>(1).Pad().I32(7)});
    // Each Int16 field is padded by itself, so the two take 8 bytes: 01 00 00 00 FE FF 00 00.
    // Compare the byte array below, whose elements are packed.
    cases.push_back({"two Int16 fields", [](GoldenRows& o) { o.m_ShortA = 1; o.m_ShortB = -2; },
                     StreamBytes().Value<int16_t>(1).Pad().Value<int16_t>(-2).Pad()});
    cases.push_back({"abc", [](GoldenRows& o) { o.m_Text = BinaryFieldTest::Text("abc"); },
                     StreamBytes().I32(3).Value<uint8_t>('a').Value<uint8_t>('b').Value<uint8_t>('c').Pad()});
    cases.push_back({"empty string", [](GoldenRows& o) { o.m_Empty = BinaryFieldTest::Text(""); }, StreamBytes().I32(0)});
    // Nothing is set, so m_Null stays null. It still takes a length of 0 in the stream, which
    // makes it look the same as the empty string.
    cases.push_back({"null string", [](GoldenRows&) {}, StreamBytes().I32(0)});
    cases.push_back({"text after U+0000", [](GoldenRows& o) {
                         // The length is passed along, so the string really holds 3 units; the
                         // written text stops before the zero unit and has length 1.
                         const char16_t units[] = {u'a', 0, u'b'};
                         o.m_Cut = reinterpret_cast<KavexString*>(Scripting::NewStringUTF16(units, 3));
                     },
                     StreamBytes().Text("a")});
    cases.push_back({"empty int array", [](GoldenRows& o) { o.m_NoInts = BinaryFieldTest::NewArray<int32_t>("System", "Int32", 0); },
                     StreamBytes().I32(0)});
    // Elements are packed and the padding comes once, after the last: 4 + 5 = 9 bytes, filled up
    // to 12.
    cases.push_back({"five bytes", [](GoldenRows& o) {
                         o.m_FiveBytes = BinaryFieldTest::NewArray<uint8_t>("System", "Byte", 5);
                         for (uint8_t i = 0; i < 5; ++i)
                             (*o.m_FiveBytes)[i] = static_cast<uint8_t>(i + 1);
                     },
                     StreamBytes().I32(5).Value<uint8_t>(1).Value<uint8_t>(2).Value<uint8_t>(3).Value<uint8_t>(4).Value<uint8_t>(5).Pad()});
    cases.push_back({"Color32", [](GoldenRows& o) { o.m_Color32 = {1, 2, 3, 4}; },
                     StreamBytes().Value<uint8_t>(1).Value<uint8_t>(2).Value<uint8_t>(3).Value<uint8_t>(4)});
    // Memory holds the matrix column by column, so m01 is slot 4. The stream goes along the rows,
    // so the first row is slots 0, 4, 8 and 12.
    cases.push_back({"Matrix4x4 row by row", [](GoldenRows& o) {
                         float* memory = &o.m_Matrix.m00;
                         for (int i = 0; i < 16; ++i)
                             memory[i] = static_cast<float>(i);
                     },
                     Floats<float>({0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15})});
    // Sets the byte directly instead of through From(), to show that it is written as it is and
    // not turned into 1.
    cases.push_back({"a stored boolean byte 2", [](GoldenRows& o) { o.m_StoredTwo.m_Byte = 2; },
                     StreamBytes().Value<uint8_t>(2).Pad()});
    cases.push_back({"Single", [](GoldenRows& o) { o.m_Single = 1.5f; }, Floats<float>({1.5f})});
    cases.push_back({"Vector3", [](GoldenRows& o) { o.m_Vector3 = {1, 2, 3}; }, Floats<float>({1, 2, 3})});
    cases.push_back({"Vector3Int", [](GoldenRows& o) { o.m_Vector3Int = {-1, 2, 3}; }, Floats<int32_t>({-1, 2, 3})});
    cases.push_back({"Vector2", [](GoldenRows& o) { o.m_Vector2 = {4, 5}; }, Floats<float>({4, 5})});
    cases.push_back({"Vector2Int", [](GoldenRows& o) { o.m_Vector2Int = {6, -7}; }, Floats<int32_t>({6, -7})});
    cases.push_back({"Quaternion", [](GoldenRows& o) { o.m_Quaternion = {0, 0, 0, 1}; }, Floats<float>({0, 0, 0, 1})});
    cases.push_back({"Color", [](GoldenRows& o) { o.m_Color = {0.25f, 0.5f, 0.75f, 1}; }, Floats<float>({0.25f, 0.5f, 0.75f, 1})});
    cases.push_back({"Bounds", [](GoldenRows& o) { o.m_Bounds.m_Center = {1, 2, 3}; o.m_Bounds.m_Extent = {4, 5, 6}; },
                     Floats<float>({1, 2, 3, 4, 5, 6})});
    cases.push_back({"BoundsInt", [](GoldenRows& o) { o.m_BoundsInt = {{1, 2, 3}, {4, 5, 6}}; }, Floats<int32_t>({1, 2, 3, 4, 5, 6})});
    cases.push_back({"Byte", [](GoldenRows& o) { o.m_Byte = 0xAB; }, StreamBytes().Value<uint8_t>(0xAB).Pad()});
    cases.push_back({"Int64", [](GoldenRows& o) { o.m_Int64 = -3; }, StreamBytes().Value<int64_t>(-3)});
    // One UTF-16 unit in 2 bytes, then 2 zeros.
    cases.push_back({"Char", [](GoldenRows& o) { o.m_Char = u'A'; }, StreamBytes().Value<uint16_t>(0x41).Pad()});
    cases.push_back({"Vector4", [](GoldenRows& o) { o.m_Vector4 = {1, 2, 3, 4}; }, Floats<float>({1, 2, 3, 4})});
    cases.push_back({"Rect", [](GoldenRows& o) { o.m_Rect = {1, 2, 30, 40}; }, Floats<float>({1, 2, 30, 40})});
    cases.push_back({"RectInt", [](GoldenRows& o) { o.m_RectInt = {1, 2, 30, 40}; }, Floats<int32_t>({1, 2, 30, 40})});
    cases.push_back({"LayerMask", [](GoldenRows& o) { o.m_LayerMask = {0x80000001u}; }, Floats<uint32_t>({0x80000001u})});
    cases.push_back({"PropertyName is its id", [](GoldenRows& o) { o.m_PropertyName = {77}; }, Floats<int32_t>({77})});
    cases.push_back({"SphericalHarmonicsL2 in memory order", [](GoldenRows& o) {
                         for (int i = 0; i < 27; ++i)
                             o.m_Harmonics.m_Coefficients[i] = static_cast<float>(i);
                     },
                     [] {
                         // The lambda is called on the spot, so the case holds the finished 27
                         // floats, 108 bytes.
                         StreamBytes bytes;
                         for (int i = 0; i < 27; ++i)
                             bytes.F32(static_cast<float>(i));
                         return bytes;
                     }()});
    // The field stays null, yet the writer must still put out 16 bytes, or every later field would
    // move.
    cases.push_back({"null RectOffset as a new one's value", [](GoldenRows&) {}, Floats<int32_t>({0, 0, 0, 0})});
    cases.push_back({"SByte", [](GoldenRows& o) { o.m_SByte = -1; }, StreamBytes().Value<int8_t>(-1).Pad()});
    cases.push_back({"UInt16", [](GoldenRows& o) { o.m_UInt16 = 0xBEEF; }, StreamBytes().Value<uint16_t>(0xBEEF).Pad()});
    cases.push_back({"UInt32", [](GoldenRows& o) { o.m_UInt32 = 0xDEADBEEF; }, Floats<uint32_t>({0xDEADBEEF})});
    // This value starts at byte 460 of the whole stream, which is not a multiple of 8, so 8-byte
    // values get no alignment beyond 4.
    cases.push_back({"UInt64", [](GoldenRows& o) { o.m_UInt64 = 1ull << 40; }, StreamBytes().Value<uint64_t>(1ull << 40)});
    cases.push_back({"Double", [](GoldenRows& o) { o.m_Double = 0.5; }, StreamBytes().Value<double>(0.5)});
    // Slot 1 is left null and is written as length 0. The whole takes 4 + 8 + 4 + 8 = 24 bytes.
    cases.push_back({"string array, each aligned", [](GoldenRows& o) {
                         o.m_Strings = BinaryFieldTest::NewArray<KavexString*>("System", "String", 3);
                         (*o.m_Strings)[0] = BinaryFieldTest::Text("xy");
                         (*o.m_Strings)[2] = BinaryFieldTest::Text("z");
                     },
                     StreamBytes().I32(3).Text("xy").I32(0).Text("z")});
    cases.push_back({"string list of 3 in a backing array of 4, like a string array", [](GoldenRows& o) {
                         o.m_Names = reinterpret_cast<List<KavexString*>*>(
                             Scripting::NewObjectConstructedLogged(gKavexClassSlot<List<KavexString*>>));
                         o.m_Names->m_Items = BinaryFieldTest::NewArray<KavexString*>("System", "String", 4);
                         // The fourth slot is filled below but lies past this size, so its text
                         // must not appear in the stream.
                         o.m_Names->m_Size = 3;
                         (*o.m_Names->m_Items)[0] = BinaryFieldTest::Text("ab");
                         (*o.m_Names->m_Items)[2] = BinaryFieldTest::Text("c");
                         (*o.m_Names->m_Items)[3] = BinaryFieldTest::Text("past the count");
                     },
                     StreamBytes().I32(3).Text("ab").I32(0).Text("c")});
    // A fixed buffer is written as its element count and then its elements. FixedElementField is
    // element 0 and m_Rest[0] is element 1; the 9 at the end is m_After.
    cases.push_back({"fixed buffer of 4 ints, then the next field", [](GoldenRows& o) {
                         o.m_Buffers.m_Buffer.FixedElementField = 1;
                         o.m_Buffers.m_Buffer.m_Rest[0] = 2;
                         o.m_Buffers.m_Buffer.m_Rest[1] = 3;
                         o.m_Buffers.m_Buffer.m_Rest[2] = 4;
                         o.m_Buffers.m_After = 9;
                     },
                     Floats<int32_t>({4, 1, 2, 3, 4, 9})});
    return cases;
}
} // namespace

TEST_F(BinaryFieldTest, EveryRowHasItsGoldenFormAndReadsBackToTheSameBytes)
{
    const std::vector<GoldenFormCase> cases = GoldenFormCases();
    GoldenRows* written = New<GoldenRows>("GoldenRows");
    std::vector<uint8_t> expected;
    std::vector<size_t> starts;
    for (const GoldenFormCase& c : cases)
    {
        c.set(*written);
        starts.push_back(expected.size());
        expected.insert(expected.end(), c.bytes.Get().begin(), c.bytes.Get().end());
    }
    const std::vector<uint8_t> bytes = Write(reinterpret_cast<ScriptingObjectPtr>(written));
    // Must stop the test on a mismatch: the loop below takes offsets from the expected stream and
    // uses them on the written one, which would run past its end if it were shorter.
    ASSERT_EQ(bytes.size(), expected.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        // A slice ends where the next begins, and the last one at the end of the stream. Comparing
        // slice by slice lets a failure name its row.
        const size_t end = i + 1 < cases.size() ? starts[i + 1] : expected.size();
        EXPECT_TRUE(std::equal(bytes.begin() + starts[i], bytes.begin() + end, expected.begin() + starts[i])) << cases[i].name;
    }
    EXPECT_EQ(written->m_Null, nullptr) << "a write changes no field";
    EXPECT_EQ(written->m_RectOffset, nullptr);

    // A second, fresh object, so its values can come only from the stream and not from the
    // setters.
    GoldenRows* read = New<GoldenRows>("GoldenRows");
    EXPECT_FALSE(Read(reinterpret_cast<ScriptingObjectPtr>(read), expected));
    // Compares bytes rather than fields, because some fields do change on the way: nulls become
    // objects and the cut string loses its tail.
    EXPECT_EQ(Write(reinterpret_cast<ScriptingObjectPtr>(read)), expected);
    ASSERT_NE(read->m_Null, nullptr) << "an empty stored string reads as the empty string, never null";
    EXPECT_EQ(Scripting::GetStringLength(reinterpret_cast<ScriptingStringPtr>(read->m_Null)), 0);
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(read->m_Cut)), "a");
    EXPECT_EQ(read->m_StoredTwo.m_Byte, 2) << "no boolean is normalised";
    EXPECT_TRUE(static_cast<bool>(read->m_StoredTwo));
    EXPECT_NE(read->m_RectOffset, nullptr) << "a read stores a new object in a null class-backed field";
    // The second float of the stream must land in m01, which ties the row order of the stream to
    // the named member.
    EXPECT_EQ(read->m_Matrix.m01, 4.0f);
}

TEST_F(BinaryFieldTest, FixedBufferReadsFillAtMostItsCapacityAndKeepTheRest)
{
    struct Case
    {
        // May be longer or shorter than the buffer's 4 elements; the second member is what the
        // buffer must hold after the read.
        std::vector<int32_t> stored;
        std::array<int32_t, 4> buffer;
    };
    const Case cases[] = {
        {{10, 20, 30, 40, 50, 60}, {10, 20, 30, 40}},
        {{10, 20}, {10, 20, 3, 4}},
    };
    for (const Case& c : cases)
    {
        GoldenRows* object = New<GoldenRows>("GoldenRows");
        // The buffer holder is the last field of GoldenRows, so its form is the final 24 bytes: 4
        // for the count, 16 for the ints and 4 for m_After. They are cut off below and replaced.
        const std::vector<uint8_t> defaults = Write(reinterpret_cast<ScriptingObjectPtr>(object));
        // Known values from before the read, so elements the stream does not supply can be
        // recognised: with 2 stored, 3 and 4 must remain.
        object->m_Buffers.m_Buffer = FixedInts{1, {2, 3, 4}};
        // Everything before the buffer as written, then the stored buffer and the next field.
        std::vector<uint8_t> bytes(defaults.begin(), defaults.end() - 24);
        StreamBytes buffer;
        buffer.I32(static_cast<int32_t>(c.stored.size()));
        for (int32_t value : c.stored)
            buffer.I32(value);
        // The value for m_After shows where the reader stopped. With 6 stored, a reader that did
        // not skip the last two would take 50 here; with 2 stored, one that took 4 regardless
        // would swallow the 99 as an element.
        buffer.I32(99);
        bytes.insert(bytes.end(), buffer.Get().begin(), buffer.Get().end());
        EXPECT_FALSE(Read(reinterpret_cast<ScriptingObjectPtr>(object), bytes));
        const FixedInts& read = object->m_Buffers.m_Buffer;
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::array<int32_t, 4>{read.FixedElementField, read.m_Rest[0], read.m_Rest[1], read.m_Rest[2]}), c.buffer)
            << c.stored.size() << " stored";
        EXPECT_EQ(object->m_Buffers.m_After, 99) << "the elements past the capacity are skipped";
    }
}
} // namespace FieldSerializationTests
