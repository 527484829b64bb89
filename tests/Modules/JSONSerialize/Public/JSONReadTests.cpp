// The reader: parse failures, the member protocol (lookup, former names,
// level entries, element counters, data versions) and the value rules of
// every scalar, text and array kind.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Modules/JSONSerialize/JSONTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Exercises JSONRead on small hand-written texts, from parsing through member lookup to the
// conversion of each value kind. A read goes through Transfer, which finds a member of the current
// node, converts it into the variable and then returns to the node it came from; BeginMember and
// EndMember expose the same steps for tests that need to look inside a level. Variables start with
// a value the text does not contain, so that "kept" and "overwritten" can be told apart. WasFound
// reports whether the member was present, not whether its value was usable.
TEST(JSONRead, FailedParseKeepsItsErrorAndReadsNothing)
{
    JSONTestReader reader(R"({"a": 1,})");
    EXPECT_TRUE(reader->HasParseError());
    EXPECT_NE(0, reader->GetParseErrorCode());
    // Counting from 0, the comma is at offset 7 and the brace at 8. The error is reported at the
    // brace, where a further member name was due.
    EXPECT_EQ(8u, reader->GetParseErrorOffset());
    EXPECT_STRNE("", reader->GetParseErrorText());
    int32_t a = 7;
    // A reader whose parse failed still accepts transfers: the member is not found, the variable
    // keeps its 7, and the current node is not null.
    reader->Transfer(a, "a");
    EXPECT_FALSE(reader->WasFound());
    EXPECT_EQ(7, a);
    EXPECT_TRUE(reader->GetCurrentNode() != nullptr);
}

TEST(JSONRead, CopyingParseLeavesTheTextAlone)
{
    const char text[] = R"({"s":"a\nb"})";
    // Without the third argument the reader works on a copy, so a const text can be passed.
    // JSONTestReader instead parses in place, over its own buffer.
    JSONRead reader(text, 0);
    core::string s;
    reader.Transfer(s, "s");
    EXPECT_STREQ("a\nb", s.c_str());
    // In the raw string \n is a backslash and an n. Decoding the escape in place would have
    // overwritten these characters.
    EXPECT_STREQ(R"({"s":"a\nb"})", text);
}

TEST(JSONRead, NestingIsBoundedAt512Levels)
{
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_FALSE(JSONTestReader(nested(512))->HasParseError());
    EXPECT_TRUE(JSONTestReader(nested(513))->HasParseError());
    // Far beyond the limit, the parser must come back with an error instead of using up the stack.
    std::string deep(100000, '[');
    JSONTestReader reader(deep + std::string(100000, ']'));
    EXPECT_TRUE(reader->HasParseError());
    std::string objects;
    // The objects are never closed, so this text is an error in any case; what matters is that
    // deeply nested objects also end in an orderly failure.
    for (int i = 0; i < 100000; ++i)
        objects += R"({"a":)";
    EXPECT_TRUE(JSONTestReader(objects)->HasParseError());
}

TEST(JSONRead, MemberTransfersRestoreTheReader)
{
    JSONTestReader reader(R"({"v":{"x":1,"y":2,"z":3},"n":4})");
    const JSONValue* root = reader->GetCurrentNode();
    Vector3f v(0, 0, 0);
    // The 0x40 applies to this one transfer; afterwards the effective flags must be 0 again.
    reader->Transfer(v, "v", 0x40);
    EXPECT_TRUE(reader->WasFound());
    EXPECT_EQ(Vector3f(1, 2, 3), v);
    EXPECT_EQ(root, reader->GetCurrentNode());
    EXPECT_EQ(nullptr, reader->GetCurrentTypeName());
    EXPECT_EQ(0u, reader->GetEffectiveMetaFlags());
    // A lookup that fails must restore the reader too: the node is still the root and the data
    // version is back at the default of 1.
    reader->Transfer(v, "missing");
    EXPECT_FALSE(reader->WasFound());
    EXPECT_EQ(root, reader->GetCurrentNode());
    EXPECT_EQ(1, reader->GetDataVersion());
}

// With a duplicate name the first member wins, so "a" gives 1 and not 2. Upper and lower case are
// distinct, and "aa" does not match on its prefix.
TEST(JSONRead, LookupIsFirstMatchByteForByte)
{
    JSONTestReader reader(R"({"a":1,"a":2,"A":3})");
    int32_t a = 0;
    reader->Transfer(a, "a");
    EXPECT_EQ(1, a);
    int32_t upper = 0;
    reader->Transfer(upper, "A");
    EXPECT_EQ(3, upper);
    int32_t missing = 9;
    reader->Transfer(missing, "aa");
    EXPECT_FALSE(reader->WasFound());
    EXPECT_EQ(9, missing);
}

TEST(JSONRead, FormerNamesApplyOnlyInsideTypedValues)
{
    ResetTransferNameConversionsForTests();
    // Former names come from two places, the global registrations and the reader's own list.
    // Reading "v" needs both: x is found through oldX and y through ownY.
    RegisterAllowNameConversion("Vector3f", "oldX", "x");
    RegisterAllowNameConversion("int", "rootOld", "root");
    TransferNameConversions own(kMemTempAlloc, true);
    own.Add("Vector3f", "ownY", "y");
    JSONTestReader reader(R"({"rootOld":5,"v":{"oldX":1,"ownY":2,"z":3}})");
    // The reader is given a pointer, so `own` is declared before it and outlives it.
    reader->SetNameConversions(&own);
    int32_t root = 0;
    // At the root there is no enclosing type to look conversions up under, so the entry registered
    // for "int" is not used.
    reader->Transfer(root, "root");
    EXPECT_FALSE(reader->WasFound());
    Vector3f v(0, 0, 0);
    reader->Transfer(v, "v");
    EXPECT_EQ(Vector3f(1, 2, 3), v);
    int32_t underOwnType = 0;
    // The fourth argument makes the lookup use the type of the value being read, "int", and
    // rootOld is then accepted.
    reader->Transfer(underOwnType, "root", 0, true);
    EXPECT_EQ(5, underOwnType);
    ResetTransferNameConversionsForTests();
}

TEST(JSONRead, ArraysHandOutElementsByTheCounter)
{
    JSONTestReader reader(R"([10, 20])");
    const JSONValue* root = reader->GetCurrentNode();
    int32_t first = 0, second = 0, third = 7;
    // A null name means the next element of the current array. The third call runs past the end
    // and leaves its 7 alone.
    reader->Transfer(first, nullptr);
    reader->Transfer(second, nullptr);
    reader->Transfer(third, nullptr);
    EXPECT_EQ(10, first);
    EXPECT_EQ(20, second);
    EXPECT_EQ(7, third);
    // Looking up a name in an array yields null, since elements have no names.
    EXPECT_EQ(nullptr, reader->GetChild(root, "x"));
}

TEST(JSONRead, DataVersionOfTheCurrentLevel)
{
    // A missing version counts as 1, and so does -1. A number or a numeric string is taken as it
    // is, while null gives 0.
    struct Case
    {
        const char* text;
        int32_t version;
    } const cases[] = {
        {R"({"v":{}})", 1}, {R"({"v":{"serializedVersion":"3"}})", 3}, {R"({"v":{"serializedVersion":-1}})", 1},
        {R"({"v":{"serializedVersion":4}})", 4}, {R"({"v":{"serializedVersion":null}})", 0},
    };
    for (const Case& c : cases)
    {
        JSONTestReader reader(c.text);
        JSONRead::MemberScope scope;
        ASSERT_TRUE(reader->BeginMember("v", 0, "probe", false, scope));
        EXPECT_EQ(c.version, reader->GetDataVersion()) << c.text;
        reader->EndMember(scope);
    }
}

// One row of the table: the JSON text of the member, a function that reads it, and the result as
// text, so that all types can share one table.
struct JSONReadCase
{
    const char* member;
    std::function<std::string(JSONRead&)> read;
    const char* expected;
};

// Builds a reading function that begins each call with a fresh copy of `start`, transfers "v" into
// it and returns the result as text. The unary plus turns bool and the small integer types into
// int, so they print as numbers.
template <class T>
std::function<std::string(JSONRead&)> ReadAs(T start, uint32_t metaFlags = 0)
{
    return [start, metaFlags](JSONRead& reader) {
        T value = start;
        reader.Transfer(value, "v", metaFlags);
        if constexpr (std::is_same_v<T, core::string>)
            return std::string(value.c_str());
        else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
            return std::to_string(value);
        else
            return std::to_string(+value);
    };
}

TEST(JSONRead, ValueRulesOfEveryScalarKind)
{
    // Integers too large for the target keep their low bits: 70000 - 65536 = 4464 for int16_t, and
    // 3000000000 - 4294967296 = -1294967296 for int32_t. Digits in a string wrap in 64 bits, so
    // twenty nines less five times 2^64 leave 7766279631452241919. The boolean flag takes effect
    // for uint8_t and uint32_t but not for uint16_t, and 256 reads as 0 because its low byte is 0.
    const JSONReadCase cases[] = {
        {"2.9", ReadAs<int32_t>(5), "2"},
        {"-2.5", ReadAs<int32_t>(5), "0"},
        {"-1", ReadAs<int32_t>(5), "-1"},
        {"-1.0", ReadAs<int32_t>(5), "0"},
        {"3000000000", ReadAs<int32_t>(5), "-1294967296"},
        {"NaN", ReadAs<int32_t>(5), "0"},
        {"Infinity", ReadAs<uint32_t>(5), "4294967295"},
        {"-Infinity", ReadAs<uint32_t>(5), "0"},
        {"-5", ReadAs<uint32_t>(5), "0"},
        {"70000", ReadAs<int16_t>(5), "4464"},
        {"-129", ReadAs<int8_t>(5), "127"},
        {"1e20", ReadAs<int64_t>(5), "4294967295"},
        {"-9223372036854775808", ReadAs<int64_t>(5), "-9223372036854775808"},
        {"18446744073709551615", ReadAs<uint64_t>(5), "18446744073709551615"},
        {"\"-1\"", ReadAs<uint64_t>(5), "18446744073709551615"},
        {"\"99999999999999999999\"", ReadAs<uint64_t>(5), "7766279631452241919"},
        {"\"  -17xy\"", ReadAs<int32_t>(5), "-17"},
        {"\"\"", ReadAs<int32_t>(5), "0"},
        {"\"4294967297\"", ReadAs<int32_t>(5), "1"},
        {"\"1e3\"", ReadAs<float>(5), "1.000000"},
        {"\"-2.25x\"", ReadAs<double>(5), "-2.250000"},
        {"\" 1\"", ReadAs<float>(5), "0.000000"},
        {"true", ReadAs<float>(5), "0.000000"},
        {"true", ReadAs<uint8_t>(0, kTreatIntegerValueAsBoolean), "1"},
        {"\"TRUE\"", ReadAs<uint8_t>(0, kTreatIntegerValueAsBoolean), "1"},
        {"1", ReadAs<uint8_t>(0, kTreatIntegerValueAsBoolean), "1"},
        {"false", ReadAs<uint8_t>(1, kTreatIntegerValueAsBoolean), "0"},
        {"\"false\"", ReadAs<uint8_t>(1, kTreatIntegerValueAsBoolean), "0"},
        {"0", ReadAs<uint8_t>(1, kTreatIntegerValueAsBoolean), "0"},
        {"null", ReadAs<uint8_t>(1, kTreatIntegerValueAsBoolean), "0"},
        {"256", ReadAs<uint8_t>(1, kTreatIntegerValueAsBoolean), "0"},
        {"\"tRuE\"", ReadAs<uint32_t>(0, kTreatIntegerValueAsBoolean), "1"},
        {"true", ReadAs<uint16_t>(5, kTreatIntegerValueAsBoolean), "0"},
        {"true", ReadAs<uint8_t>(5), "0"},
        {"\"true\"", ReadAs<uint8_t>(5), "0"},
        {"2.5", ReadAs<bool>(false), "1"},
        {"\"True\"", ReadAs<bool>(false), "1"},
        {"\"yes\"", ReadAs<bool>(true), "0"},
        {"{}", ReadAs<bool>(true), "0"},
        {"null", ReadAs<int64_t>(5), "5"},
        {"true", ReadAs<uint64_t>(5), "5"},
        {"{}", ReadAs<int64_t>(5), "5"},
        {"null", ReadAs<int32_t>(5), "0"},
        {"{}", ReadAs<uint16_t>(5), "0"},
        {"\"0100000000000000\"", ReadAs<uint64_t>(5, kJSONHexInt64MetaFlag), "1"},
        {"\"ffffffffffffffFF\"", ReadAs<int64_t>(5, kJSONHexInt64MetaFlag), "-1"},
        {"\"01\"", ReadAs<int64_t>(5, kJSONHexInt64MetaFlag), "5"},
        {"\"010000000000000g\"", ReadAs<int64_t>(5, kJSONHexInt64MetaFlag), "5"},
        {"\"01000000000000000\"", ReadAs<int64_t>(5, kJSONHexInt64MetaFlag), "5"},
        {"1", ReadAs<int64_t>(5, kJSONHexInt64MetaFlag), "5"},
        {"true", ReadAs(core::string("x")), "true"},
        {"12", ReadAs(core::string("x")), "12"},
        {"3000000000", ReadAs(core::string("x")), "3000000000"},
        {"-3000000000", ReadAs(core::string("x")), "-3000000000"},
        {"18446744073709551615", ReadAs(core::string("x")), "18446744073709551615"},
        {"1.5", ReadAs(core::string("x")), "1.500000"},
        {"null", ReadAs(core::string("x")), ""},
        {"[1]", ReadAs(core::string("x")), ""},
        {"\"a\\u0000b\"", ReadAs(core::string("x")), "a"},
    };
    for (const JSONReadCase& c : cases)
    {
        JSONTestReader reader(std::string(R"({"v":)") + c.member + "}");
        // NaN and Infinity are not standard JSON, yet the parser has to accept them for these
        // rows.
        ASSERT_FALSE(reader->HasParseError()) << c.member;
        EXPECT_EQ(c.expected, c.read(*reader)) << c.member;
        EXPECT_TRUE(reader->WasFound()) << c.member;
    }
}

TEST(JSONRead, ArraysFromNullArraysAndOtherValues)
{
    ScopedLogCapture capture;
    dynamic_array<int32_t> values(kMemTempAlloc);
    values.push_back(1);
    values.push_back(2);
    JSONTestReader number(R"({"v":5})");
    number->Transfer(values, "v");
    EXPECT_TRUE(number->WasFound());
    EXPECT_EQ(2u, values.size());
    ASSERT_EQ(1u, capture.Count());
    // Message, file name and line are all compared as literals, so a change to any of them shows
    // up here. The array keeps its two elements.
    EXPECT_EQ("Unexpected node type.", capture.Entry(0).message);
    EXPECT_EQ("Modules/JSONSerialize/Public/JSONRead", capture.Entry(0).file);
    EXPECT_EQ(322, capture.Entry(0).line);
    JSONTestReader null(R"({"v":null})");
    null->Transfer(values, "v");
    EXPECT_TRUE(values.empty());
    // Elements follow the scalar rules: the string "8" gives 8 and true gives 0 without the
    // boolean flag.
    JSONTestReader array(R"({"v":[7,"8",true]})");
    array->Transfer(values, "v");
    ASSERT_EQ(3u, values.size());
    EXPECT_EQ(7, values[0]);
    EXPECT_EQ(8, values[1]);
    EXPECT_EQ(0, values[2]);

    dynamic_array<uint8_t> bools(kMemTempAlloc);
    JSONTestReader flags(R"({"v":[true,false,"TRUE"]})");
    // The meta flag given for the array reaches its elements, so true and "TRUE" become 1.
    flags->Transfer(bools, "v", kTreatIntegerValueAsBoolean);
    ASSERT_EQ(3u, bools.size());
    EXPECT_EQ(1, bools[0]);
    EXPECT_EQ(0, bools[1]);
    EXPECT_EQ(1, bools[2]);

    dynamic_array<Vector3f> vectors(kMemTempAlloc);
    vectors.push_back(Vector3f(4, 5, 6));
    JSONTestReader objects(R"({"v":[{"y":1},7]})");
    objects->Transfer(vectors, "v");
    ASSERT_EQ(2u, vectors.size());
    // An element that already existed keeps the components the JSON lacks, so (4, 5, 6) with y = 1
    // becomes (4, 1, 6). The second element is new and its 7 is not an object, which leaves it at
    // zero.
    EXPECT_EQ(Vector3f(4, 1, 6), vectors[0]);
    EXPECT_EQ(Vector3f(0, 0, 0), vectors[1]);
    std::vector<core::string> strings;
    JSONTestReader texts(R"({"v":["a",1]})");
    texts->Transfer(strings, "v");
    ASSERT_EQ(2u, strings.size());
    EXPECT_STREQ("1", strings[1].c_str());
}

TEST(JSONRead, VectorLikeValuesReadComponentByComponent)
{
    Vector3f v(4, 5, 6);
    JSONTestReader partial(R"({"v":{"x":1}})");
    partial->Transfer(v, "v");
    EXPECT_EQ(Vector3f(1, 5, 6), v);
    v = Vector3f(4, 5, 6);
    // A number has no components to read. The member still counts as found, but the vector is
    // unchanged.
    JSONTestReader number(R"({"v":7})");
    number->Transfer(v, "v");
    EXPECT_TRUE(number->WasFound());
    EXPECT_EQ(Vector3f(4, 5, 6), v);
}
}
