/*
 * Parses JSON text into a JsonValue tree that remembers source lines, so later checks can point at
 * the place of a mistake. ReadJsonSource loads a file and hands its text to ParseJsonSource, which
 * runs rapidjson's reader over a LineCountingStream. The reader's events go to TreeBuilder, which
 * asks the same stream for the current line as it adds each value. Syntax errors come back as byte
 * offsets instead, and LineAt turns those into lines.
 */
#include "tools/ContentBuilder/JsonSource.h"
#include <cstring>
#include <fstream>
#include <sstream>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

namespace
{
// Deeper sources are refused: the tree is walked and freed recursively.
constexpr size_t kMaxJsonDepth = 64;

// A string stream that counts the lines it has consumed.
class LineCountingStream
{
public:
    using Ch = char;
    // The text must end in a NUL, which the reader takes as the end of input, and must outlive the
    // stream.
    explicit LineCountingStream(const char* text) : m_Begin(text), m_Cursor(text) {}

    Ch Peek() const { return *m_Cursor; }
    Ch Take()
    {
        const Ch c = *m_Cursor++;
        if (c == '\n')
            ++m_Line;
        return c;
    }
    size_t Tell() const { return static_cast<size_t>(m_Cursor - m_Begin); }
    // The reader's stream interface asks for these four, but they serve only parsing in place,
    // which is not used here.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }

    int32_t Line() const { return m_Line; }

private:
    const char* m_Begin;
    const char* m_Cursor;
    int32_t m_Line = 1;
};

// Builds JsonValue trees from the reader's events.
class TreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TreeBuilder>
{
public:
    TreeBuilder(const LineCountingStream& stream, JsonValue& root) : m_Stream(stream), m_Root(root) {}

    bool Null() { return Add(JsonValue::kNull) != nullptr; }
    bool Bool(bool value)
    {
        Add(JsonValue::kBool)->boolean = value;
        return true;
    }
    bool Int(int value) { return Int64(value); }
    bool Uint(unsigned value) { return Uint64(value); }
    // The reader sends only negative numbers this way. For -1 unsignedValue wraps to
    // 18446744073709551615, so isNegative must be looked at before it is used.
    bool Int64(int64_t value)
    {
        JsonValue* number = Add(JsonValue::kNumber);
        number->isInteger = true;
        number->isNegative = value < 0;
        number->signedValue = value;
        number->unsignedValue = static_cast<uint64_t>(value);
        number->real = static_cast<double>(value);
        return true;
    }
    // Above the signed range signedValue wraps: 18446744073709551615 gives -1, while isNegative
    // keeps its default.
    bool Uint64(uint64_t value)
    {
        JsonValue* number = Add(JsonValue::kNumber);
        number->isInteger = true;
        number->signedValue = static_cast<int64_t>(value);
        number->unsignedValue = value;
        number->real = static_cast<double>(value);
        return true;
    }
    // Numbers with a fraction or an exponent come here, so 1.0 is not marked as an integer;
    // neither is a whole number too large for 64 bits.
    bool Double(double value)
    {
        Add(JsonValue::kNumber)->real = value;
        return true;
    }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        Add(JsonValue::kString)->text.assign(text, length);
        return true;
    }
    bool StartObject() { return Open(JsonValue::kObject); }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        m_PendingKey.assign(text, length);
        // The value takes its key's line, even when it starts on a later one.
        m_KeyLine = m_Stream.Line();
        return true;
    }
    bool EndObject(rapidjson::SizeType)
    {
        m_Open.pop_back();
        return true;
    }
    bool StartArray() { return Open(JsonValue::kArray); }
    bool EndArray(rapidjson::SizeType)
    {
        m_Open.pop_back();
        return true;
    }

    bool TooDeep() const { return m_TooDeep; }

private:
    bool Open(JsonValue::Kind kind)
    {
        // 64 open containers are allowed and a 65th is refused. Returning false stops the reader,
        // and m_TooDeep tells this stop from a syntax error.
        if (m_Open.size() >= kMaxJsonDepth)
        {
            m_TooDeep = true;
            return false;
        }
        m_Open.push_back(Add(kind));
        return true;
    }

    // Places a value at the root, at the end of the open array, or under the pending key of the
    // open object. A repeated key adds a second member and does not replace the first.
    JsonValue* Add(JsonValue::Kind kind)
    {
        JsonValue* value = nullptr;
        int32_t line = m_Stream.Line();
        if (m_Open.empty())
            value = &m_Root;
        else if (m_Open.back()->kind == JsonValue::kArray)
            value = &m_Open.back()->items.emplace_back();
        else
        {
            value = &m_Open.back()->members.emplace_back(JsonMember{m_PendingKey, JsonValue()}).value;
            line = m_KeyLine;
        }
        value->kind = kind;
        value->line = line;
        return value;
    }

    const LineCountingStream& m_Stream;
    JsonValue& m_Root;
    // Containers are only appended to while open, and their parents are
    // never appended to meanwhile, so these pointers stay valid.
    std::vector<JsonValue*> m_Open;
    std::string m_PendingKey;
    int32_t m_KeyLine = 0;
    bool m_TooDeep = false;
};

// Counts the newlines before the offset: for "{\n  x" and offset 4 there is one, so the line is 2.
// An offset past the end gives the last line.
int32_t LineAt(const std::string& text, size_t offset)
{
    int32_t line = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i)
        line += text[i] == '\n';
    return line;
}
}

// The first member of the name wins when a key is repeated. The pointer leads into this value and
// is valid only while its members are unchanged.
const JsonValue* JsonValue::Find(const char* name) const
{
    for (const auto& member : members)
    {
        if (member.name == name)
            return &member.value;
    }
    return nullptr;
}

const char* JsonKindName(JsonValue::Kind kind)
{
    switch (kind)
    {
    case JsonValue::kNull:
        return "null";
    case JsonValue::kBool:
        return "boolean";
    case JsonValue::kNumber:
        return "number";
    case JsonValue::kString:
        return "string";
    case JsonValue::kArray:
        return "array";
    case JsonValue::kObject:
        return "object";
    }
    return "value";
}

std::string ContentError::ToString() const
{
    std::string out = file;
    if (line > 0)
        out += ":" + std::to_string(line);
    return out + ": " + message;
}

bool ParseJsonSource(const std::string& file, const std::string& text, JsonValue& out, ContentError& error)
{
    // The builder only adds to the root, so what an earlier parse left there must go first.
    out = JsonValue();
    // The reader would take a NUL as the end and accept the text before it as the whole source.
    if (strlen(text.c_str()) != text.size())
    {
        error = {file, LineAt(text, strlen(text.c_str())), "the text holds a NUL byte"};
        return false;
    }
    LineCountingStream stream(text.c_str());
    TreeBuilder builder(stream, out);
    rapidjson::Reader reader;
    // The iterative mode keeps the reader's state off the call stack, so deep input reaches the
    // depth test without exhausting it.
    const rapidjson::ParseResult result = reader.Parse<rapidjson::kParseFullPrecisionFlag | rapidjson::kParseIterativeFlag>(stream, builder);
    // Tested before IsError, because a stopped parse is an error too and would be reported as
    // malformed JSON.
    if (builder.TooDeep())
    {
        out = JsonValue();
        error = {file, LineAt(text, result.Offset()), "values are nested more than " + std::to_string(kMaxJsonDepth) + " deep"};
        return false;
    }
    if (result.IsError())
    {
        // The tree may be partly filled here, so out is to be used only after true.
        error = {file, LineAt(text, result.Offset()), std::string("malformed JSON: ") + rapidjson::GetParseError_En(result.Code())};
        return false;
    }
    return true;
}

bool ReadJsonSource(const std::string& path, const std::string& displayName, JsonValue& out, ContentError& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        // The error carries the display name, while the message shows the path that was tried.
        error = {displayName, 0, "cannot open " + path};
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseJsonSource(displayName, text.str(), out, error);
}
