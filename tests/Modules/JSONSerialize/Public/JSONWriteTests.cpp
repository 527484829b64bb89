// The writer: the text of each value kind, meta flags, escaping, the two
// layouts, named nodes and attaching to a value that holds no members.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Modules/JSONSerialize/JSONTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
struct VersionedProbe
{
    // The default lets a newly made probe print as "m_Count":3 without any setup.
    int32_t m_Count = 3;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Set before the member is transferred, and printed before it as the string "2" under
        // serializedVersion.
        transfer.SetVersion(2);
        transfer.Transfer(m_Count, "m_Count");
    }
    static const char* GetTypeString() { return "VersionedProbe"; }
};

struct JSONWriteCase
{
    const char* label;
    // Makes the writer calls of one case; WriteJSONText runs it and returns the printed text.
    std::function<void(JSONWrite&)> fill;
    const char* expected;
};

// Wraps one transfer under the name "v". The value is captured by copy because the callback runs
// later, when the argument is gone, and the lambda is mutable so that Transfer gets a modifiable
// object.
template <class T>
std::function<void(JSONWrite&)> WriteOne(T value, uint32_t metaFlags = 0)
{
    return [value, metaFlags](JSONWrite& writer) mutable { writer.Transfer(value, "v", metaFlags); };
}

TEST(JSONWrite, EachValueKindPrintsItsForm)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.push_back(1);
    bytes.push_back(0);
    // Hex rows print the bytes from lowest to highest, so 1 becomes 0100000000000000 and
    // 0xEFCDAB8967452301 becomes 0123456789abcdef. A float is widened to double before printing,
    // so 0.1f shows as 0.10000000149011612, and integral values keep ".0". Negative zero loses its
    // sign. NaN and the infinities are printed as bare words, which strict JSON does not allow. A
    // string stops at its first NUL even when its size is larger: five bytes "ab\0cd" give "ab".
    const JSONWriteCase cases[] = {
        {"uint8", WriteOne<uint8_t>(7), R"({"v":7})"},
        {"uint8 as bool", WriteOne<uint8_t>(7, kTreatIntegerValueAsBoolean), R"({"v":true})"},
        {"zero as bool", WriteOne<uint8_t>(0, kTreatIntegerValueAsBoolean), R"({"v":false})"},
        {"byte array", WriteOne(bytes), R"({"v":[1,0]})"},
        {"bool array", WriteOne(bytes, kTreatIntegerValueAsBoolean), R"({"v":[true,false]})"},
        {"sint64", WriteOne<int64_t>(-1), R"({"v":-1})"},
        {"sint64 hex", WriteOne<int64_t>(-1, kJSONHexInt64MetaFlag), R"({"v":"ffffffffffffffff"})"},
        {"uint64 hex", WriteOne<uint64_t>(1, kJSONHexInt64MetaFlag), R"({"v":"0100000000000000"})"},
        {"uint64 hex bytes", WriteOne<uint64_t>(0xEFCDAB8967452301ull, kJSONHexInt64MetaFlag), R"({"v":"0123456789abcdef"})"},
        {"uint64 top bit", WriteOne<uint64_t>(1ull << 63), R"({"v":9223372036854775808})"},
        {"uint64 max", WriteOne<uint64_t>(~0ull), R"({"v":18446744073709551615})"},
        {"uint32 max", WriteOne<uint32_t>(4294967295u), R"({"v":4294967295})"},
        {"sint8", WriteOne<int8_t>(-5), R"({"v":-5})"},
        {"char code unit", WriteOne<uint16_t>(65), R"({"v":65})"},
        {"bool", WriteOne(true), R"({"v":true})"},
        {"float", WriteOne(1.5f), R"({"v":1.5})"},
        {"integral float", WriteOne(3.0f), R"({"v":3.0})"},
        {"widened float", WriteOne(0.1f), R"({"v":0.10000000149011612})"},
        {"negative zero", WriteOne(-0.0f), R"({"v":0.0})"},
        {"nan", WriteOne(nan), R"({"v":NaN})"},
        {"infinity", WriteOne(inf), R"({"v":Infinity})"},
        {"negative infinity", WriteOne(-inf), R"({"v":-Infinity})"},
        {"large double", WriteOne(1e21), R"({"v":1e21})"},
        {"small double", WriteOne(1.5e-7), R"({"v":1.5e-7})"},
        {"escapes", WriteOne(core::string("q\"b\\\b\t\n\f\r\x01\x1f/\xC3\xA9")), R"({"v":"q\"b\\\b\t\n\f\r\u0001\u001F/)" "\xC3\xA9" R"("})"},
        {"empty string", WriteOne(core::string("")), R"({"v":""})"},
        {"string ends at NUL", WriteOne(core::string("ab\0cd", 5)), R"({"v":"ab"})"},
        {"vector3", WriteOne(Vector3f(1, 2, 3)), R"({"v":{"x":1.0,"y":2.0,"z":3.0}})"},
        {"version first", WriteOne(VersionedProbe()), R"({"v":{"serializedVersion":"2","m_Count":3}})"},
    };
    for (const JSONWriteCase& c : cases)
        EXPECT_EQ(c.expected, WriteJSONText(c.fill)) << c.label;
}

TEST(JSONWrite, EmptyWriterPrintsEmptyObjectInBothLayouts)
{
    EXPECT_EQ("{}", WriteJSONText([](JSONWrite&) {}));
    // Even the indented layout puts no line break into an empty object.
    EXPECT_EQ("{}", WriteJSONText([](JSONWrite&) {}, 0, true));
}

TEST(JSONWrite, SkippableFieldsLeftOutOnlyUnderFlagTwo)
{
    // The same calls run with and without the option, so the two texts differ only by what the
    // option does.
    auto fill = [](JSONWrite& writer) {
        Vector3f inner(1, 2, 3);
        int32_t kept = 1;
        writer.Transfer(inner, "skipped", kJSONSkippableFieldMetaFlag);
        writer.Transfer(kept, "kept");
        // The field's flags must not outlast its own transfer, whether it was written or left out.
        EXPECT_EQ(0u, writer.GetEffectiveMetaFlags());
    };
    EXPECT_EQ(R"({"skipped":{"x":1.0,"y":2.0,"z":3.0},"kept":1})", WriteJSONText(fill));
    // The whole nested record disappears, name included, and leaves no stray comma.
    EXPECT_EQ(R"({"kept":1})", WriteJSONText(fill, kJSONSkipSkippableFields));
}

TEST(JSONWrite, DuplicateNamesKeepCallOrder)
{
    // The writer does not look for an earlier member of the same name: the second "a" neither
    // replaces the first nor moves next to it.
    EXPECT_EQ(R"({"a":1,"b":2,"a":3})", WriteJSONText([](JSONWrite& writer) {
                  int32_t one = 1, two = 2, three = 3;
                  writer.Transfer(one, "a");
                  writer.Transfer(two, "b");
                  writer.Transfer(three, "a");
              }));
}

TEST(JSONWrite, PrettyAndCompactLayouts)
{
    auto fill = [](JSONWrite& writer) {
        dynamic_array<int32_t> values(kMemTempAlloc);
        values.push_back(1);
        values.push_back(2);
        writer.Transfer(values, "a");
    };
    // Elements stand one per line at eight spaces, four for each level of nesting.
    EXPECT_EQ("{\n    \"a\": [\n        1,\n        2\n    ]\n}", WriteJSONText(fill, 0, true));
    const std::string compact = WriteJSONText(fill);
    EXPECT_EQ(R"({"a":[1,2]})", compact);
    // {"a":[1,2]} has 11 characters, so the size counts no terminator and no trailing newline.
    EXPECT_EQ(11u, compact.size());
    // Empty arrays and objects stay on one line in the indented layout. A named node that is
    // pushed and popped with nothing between still prints, as {}.
    EXPECT_EQ("{\n    \"e\": [],\n    \"o\": {}\n}", WriteJSONText([](JSONWrite& writer) {
                  dynamic_array<int32_t> empty(kMemTempAlloc);
                  writer.Transfer(empty, "e");
                  writer.PushNamedNode("o");
                  writer.PopNamedNode();
              }, 0, true));
}

TEST(JSONWrite, NamedNodesGroupMembers)
{
    // Members transferred between the push and the pop land in the named object and not at the
    // root.
    EXPECT_EQ(R"({"histogram":{"count":3}})", WriteJSONText([](JSONWrite& writer) {
                  int32_t count = 3;
                  writer.PushNamedNode("histogram");
                  writer.Transfer(count, "count");
                  writer.PopNamedNode();
              }));
    // Popping "inner" makes "outer" current again, so n follows the empty object as its sibling.
    EXPECT_EQ(R"({"outer":{"inner":{},"n":1}})", WriteJSONText([](JSONWrite& writer) {
                  int32_t n = 1;
                  writer.PushNamedNode("outer");
                  writer.PushNamedNode("inner");
                  writer.PopNamedNode();
                  writer.Transfer(n, "n");
                  writer.PopNamedNode();
              }));
}

TEST(JSONWrite, AttachingToAScalarLogsAndDropsTheValue)
{
    // Has to exist before the writer runs, or the errors would not be captured.
    ScopedLogCapture capture;
    const std::string text = WriteJSONText([](JSONWrite& writer) {
        writer.PushNamedNode("s");
        // Turns the pushed node into a string, which has no room for members; the two transfers
        // below therefore have nowhere to go.
        writer.SetCurrentString("text");
        int32_t lost = 5;
        Vector3f alsoLost(1, 2, 3);
        writer.Transfer(lost, "lost");
        writer.Transfer(alsoLost, "alsoLost");
        writer.PopNamedNode();
        // After the pop the root is current again, and writing goes on as if nothing had failed.
        int32_t after = 1;
        writer.Transfer(after, "after");
    });
    EXPECT_EQ(R"({"s":"text","after":1})", text);
    // One error for each refused transfer: the vector counts once, not once for each of its three
    // components.
    ASSERT_EQ(2u, capture.Count());
    EXPECT_EQ("Unexpected node type.", capture.Entry(0).message);
    EXPECT_EQ("Modules/JSONSerialize/Public/JSONWrite", capture.Entry(0).file);
    // File and line are compared exactly, so a change to the location the writer reports has to be
    // repeated here.
    EXPECT_EQ(36, capture.Entry(0).line);
    EXPECT_EQ(LogType::Error, capture.Entry(0).logType);
}

TEST(JSONWrite, PrintingTwiceGivesTheSameText)
{
    // Uses the writer directly, not WriteJSONText, because one writer has to print several times.
    // Printing must leave its content intact, also when the layout changes between calls.
    JSONWrite writer;
    Vector3f v(0.5f, -1, 2);
    writer.Transfer(v, "v");
    core::string first, second;
    writer.OutputToString(first, false);
    writer.OutputToString(second, false);
    EXPECT_STREQ(first.c_str(), second.c_str());
    writer.OutputToString(first, true);
    writer.OutputToString(second, true);
    EXPECT_STREQ(first.c_str(), second.c_str());
    // Into a string that holds a longer text: the compact text alone.
    core::string compact;
    writer.OutputToString(compact, false);
    // The string still holds the longer indented text. The sizes are compared too, because STREQ
    // stops at the first NUL and would miss leftovers behind it.
    writer.OutputToString(first, false);
    EXPECT_EQ(first.size(), compact.size());
    EXPECT_STREQ(first.c_str(), compact.c_str());
}
}

namespace
{
// The expected text of one string: quotes, backslashes and control bytes
// escaped, every other byte as it is.
std::string ExpectedJSONStringText(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    // The unsigned type matters: where char is signed, a byte such as 0xC3 would be negative, pass
    // the test for values below 0x20 and be escaped by mistake.
    for (unsigned char c : text)
    {
        const char* shortForm = c == '"' ? "\\\"" : c == '\\' ? "\\\\" : c == '\b' ? "\\b" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\f' ? "\\f" : c == '\r' ? "\\r" : nullptr;
        if (shortForm)
            out += shortForm;
        else if (c < 0x20)
            out += std::string("\\u00") + kHex[c >> 4] + kHex[c & 15];
        else
            out += static_cast<char>(c);
    }
    return out + "\"";
}
} // namespace

// Long documents: plain runs of every length around an escaped byte, and
// numbers of every width, well past the output buffer's first capacities.
TEST(JSONWrite, LongTextsPrintEveryByteAndNumber)
{
    const char kEscaped[] = {'"', '\\', '\n', '\x01', '\x1f'};
    std::vector<std::string> texts;
    // Covers each length from 0 to 39 with the escaped byte at each position. The last round,
    // where at equals length, leaves the text plain, so length n gives n + 1 texts, 820 in all.
    for (size_t length = 0; length < 40; ++length)
        for (size_t at = 0; at <= length; ++at)
        {
            std::string text(length, 'a');
            // Odd positions hold 0xC3, even ones a letter. That pairing is not valid UTF-8, so the
            // writer has to pass high bytes through without checking them.
            for (size_t i = 0; i < length; ++i)
                text[i] = static_cast<char>(i % 2 ? '\xC3' : 'a' + i % 26);
            // The sum rotates through the five bytes: length 3 and position 1 give index 4, which
            // is 0x1f.
            if (at < length)
                text[at] = kEscaped[(length + at) % sizeof(kEscaped)];
            texts.push_back(text);
        }
    std::vector<int64_t> numbers;
    // Gives the values on both sides of each change in digit count, such as 100, 99, -100 and -99.
    // The bound ends the loop after 10 to the 17th, so the multiplication cannot overflow.
    for (int64_t magnitude = 1; magnitude < std::numeric_limits<int64_t>::max() / 10; magnitude *= 10)
        for (int64_t value : {magnitude, magnitude - 1, -magnitude, 1 - magnitude})
            numbers.push_back(value);
    // The loop stops short of both limits, so they are added by hand. The minimum has no positive
    // counterpart and would break a printer that simply negates.
    numbers.push_back(std::numeric_limits<int64_t>::min());
    numbers.push_back(std::numeric_limits<int64_t>::max());

    std::string expected = "{";
    for (const std::string& text : texts)
        expected += "\"s\":" + ExpectedJSONStringText(text) + ",";
    for (int64_t number : numbers)
    {
        // The order "i", "n", "u" must match the transfers below, and both sides must use the same
        // range tests. So 1000000000 appears under all three names, -10 under "i" and "n", and
        // 10000000000 under "i" alone.
        expected += "\"i\":" + std::to_string(number) + ",";
        if (number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max())
            expected += "\"n\":" + std::to_string(number) + ",";
        if (number >= 0 && number <= std::numeric_limits<uint32_t>::max())
            expected += "\"u\":" + std::to_string(number) + ",";
    }
    expected += "\"d\":[1.5,-0.25,1e21,1.5e-7,NaN,Infinity,-Infinity]}";

    const std::string text = WriteJSONText([&](JSONWrite& writer) {
        for (const std::string& each : texts)
        {
            core::string value(each.c_str(), each.size());
            writer.Transfer(value, "s");
        }
        for (int64_t number : numbers)
        {
            writer.Transfer(number, "i");
            if (number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max())
            {
                int32_t narrow = static_cast<int32_t>(number);
                writer.Transfer(narrow, "n");
            }
            if (number >= 0 && number <= std::numeric_limits<uint32_t>::max())
            {
                uint32_t narrow = static_cast<uint32_t>(number);
                writer.Transfer(narrow, "u");
            }
        }
        dynamic_array<double> doubles(kMemTempAlloc);
        // HUGE_VAL is positive infinity for IEEE doubles, so the last entries print as Infinity
        // and -Infinity.
        for (double d : {1.5, -0.25, 1e21, 1.5e-7, std::nan(""), HUGE_VAL, -HUGE_VAL})
            doubles.push_back(d);
        writer.Transfer(doubles, "d");
    });
    EXPECT_EQ(expected, text);
}

namespace
{
// Reduces indented text to the compact form. This works only while no name or string value
// contains a space or newline, since those would be removed as well.
std::string WithoutLayoutSpaces(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n')
            out += c;
    return out;
}
} // namespace

// Objects past their first room, grown after nested records took the pool's
// newest block, and arrays of records: every member in call order, the same
// in both layouts.
TEST(JSONWrite, LargeObjectsKeepEveryMemberInOrder)
{
    std::string expected = "{";
    // Each round adds a number and a nested record, so the root reaches 80 members before the
    // arrays, with its growth interleaved with that of the records.
    for (int32_t k = 0; k < 40; ++k)
        expected += "\"n" + std::to_string(k) + "\":" + std::to_string(k) + ",\"a_much_longer_member_name_" + std::to_string(k) + "\":{\"x\":" + std::to_string(k) + ".0,\"y\":0.5,\"z\":-2.0},";
    expected += "\"records\":[";
    for (int32_t k = 0; k < 20; ++k)
        expected += std::string(k ? "," : "") + "{\"x\":" + std::to_string(k) + ".0,\"y\":0.5,\"z\":-2.0}";
    expected += "],\"none\":[]}";

    auto fill = [](JSONWrite& writer) {
        for (int32_t k = 0; k < 40; ++k)
        {
            // 0.5 and -2 are exact in binary, so widening to double adds no digits to the expected
            // text.
            Vector3f position(static_cast<float>(k), 0.5f, -2.0f);
            const std::string longName = "a_much_longer_member_name_" + std::to_string(k);
            // This name is a temporary that ends with the statement, long before printing, so the
            // writer must have its own copy once Transfer returns.
            writer.Transfer(k, ("n" + std::to_string(k)).c_str());
            writer.Transfer(position, longName.c_str());
        }
        dynamic_array<Vector3f> records(kMemTempAlloc);
        for (int32_t k = 0; k < 20; ++k)
            records.push_back(Vector3f(static_cast<float>(k), 0.5f, -2.0f));
        // An array of records with no elements must still print its name and [].
        dynamic_array<Vector3f> none(kMemTempAlloc);
        writer.Transfer(records, "records");
        writer.Transfer(none, "none");
    };
    EXPECT_EQ(expected, WriteJSONText(fill));
    // Removing the layout must give the compact text exactly, so both layouts are held to the same
    // members in the same order.
    EXPECT_EQ(expected, WithoutLayoutSpaces(WriteJSONText(fill, 0, true)));
}
