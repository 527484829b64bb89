#pragma once
// Internal to JSONWrite.cpp, the module's only unit that prints: the output
// stream and the compact and indenting writers over JSONAllocator.
//
// RapidJSON writes numbers and strings one character at a time through its
// output stream. Out of line, as the tree walk keeps it, every character
// reloads the buffer's end pointer the previous character just stored, so
// printing a tree ran at a third of the speed of streaming the same values.
// The specialisations below put a number straight into the buffer and copy a
// string's plain runs in one go, as RapidJSON does for its own StringBuffer
// writer; the text is the same byte for byte.
#include <cstring>
#include <type_traits>
#include "Runtime/Containers/CoreString.h"
// RapidJSON 1.1's indenting writer derives from the compact writer with the
// default flags whatever its own flags say, so the default is NaN and
// infinities here.
#define RAPIDJSON_WRITE_DEFAULT_FLAGS kWriteNanAndInfFlag
#include "Modules/JSONSerialize/Public/JSONDocument.h"
#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

// The writers' output: the caller's string itself, grown geometrically and
// cut to the text at the end, so that the text is not copied out of a buffer
// afterwards and a string that held an earlier text keeps its storage.
class JSONOutputBuffer
{
public:
    using Ch = char;

    explicit JSONOutputBuffer(core::string& out) : m_Out(out) {}
    JSONOutputBuffer(const JSONOutputBuffer&) = delete;
    JSONOutputBuffer& operator=(const JSONOutputBuffer&) = delete;

    void Put(char c) { *Push(1) = c; }
    void Flush() {}
    void Reserve(size_t count)
    {
        if (m_Capacity - m_Size < count)
            Grow(count);
    }
    char* Push(size_t count)
    {
        Reserve(count);
        return PushUnsafe(count);
    }
    // Within what Reserve made room for.
    char* PushUnsafe(size_t count)
    {
        char* const at = m_Text + m_Size;
        m_Size += count;
        return at;
    }
    void Pop(size_t count) { m_Size -= count; }
    // Cuts the string to the text written.
    void Finish() { m_Out.resize(m_Size); }

private:
    static constexpr size_t kFirstCapacity = 256;

    void Grow(size_t count)
    {
        size_t capacity = m_Out.capacity() > kFirstCapacity ? m_Out.capacity() : kFirstCapacity;
        while (capacity - m_Size < count)
            capacity *= 2;
        m_Out.resize(capacity);
        m_Text = m_Out.data();
        m_Capacity = m_Out.size();
    }

    core::string& m_Out;
    char* m_Text = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};

// The writers reserve and put single characters through these.
inline void PutReserve(JSONOutputBuffer& stream, size_t count)
{
    stream.Reserve(count);
}

inline void PutUnsafe(JSONOutputBuffer& stream, char c)
{
    *stream.PushUnsafe(1) = c;
}

inline constexpr unsigned kJSONWriteFlags = rapidjson::kWriteNanAndInfFlag;
using JSONCompactWriter = rapidjson::Writer<JSONOutputBuffer, rapidjson::UTF8<char>, rapidjson::UTF8<char>, JSONAllocator, kJSONWriteFlags>;
using JSONPrettyWriter = rapidjson::PrettyWriter<JSONOutputBuffer, rapidjson::UTF8<char>, rapidjson::UTF8<char>, JSONAllocator>;
static_assert(rapidjson::kWriteDefaultFlags == kJSONWriteFlags, "the indenting writer must print NaN and infinities");
static_assert(std::is_base_of_v<JSONCompactWriter, JSONPrettyWriter>, "both writers must share the specialisations below");

namespace rapidjson
{
template <>
inline bool JSONCompactWriter::WriteInt(int i)
{
    char* buffer = os_->Push(11);
    const char* end = internal::i32toa(i, buffer);
    os_->Pop(static_cast<size_t>(11 - (end - buffer)));
    return true;
}

template <>
inline bool JSONCompactWriter::WriteUint(unsigned u)
{
    char* buffer = os_->Push(10);
    const char* end = internal::u32toa(u, buffer);
    os_->Pop(static_cast<size_t>(10 - (end - buffer)));
    return true;
}

template <>
inline bool JSONCompactWriter::WriteInt64(int64_t i64)
{
    char* buffer = os_->Push(21);
    const char* end = internal::i64toa(i64, buffer);
    os_->Pop(static_cast<size_t>(21 - (end - buffer)));
    return true;
}

template <>
inline bool JSONCompactWriter::WriteUint64(uint64_t u64)
{
    char* buffer = os_->Push(20);
    const char* end = internal::u64toa(u64, buffer);
    os_->Pop(static_cast<size_t>(20 - (end - buffer)));
    return true;
}

template <>
inline bool JSONCompactWriter::WriteDouble(double d)
{
    if (internal::Double(d).IsNanOrInf())
    {
        const char* word = internal::Double(d).IsNan() ? "NaN" : internal::Double(d).Sign() ? "-Infinity" : "Infinity";
        const size_t length = strlen(word);
        memcpy(os_->Push(length), word, length);
        return true;
    }
    char* buffer = os_->Push(25);
    const char* end = internal::dtoa(d, buffer, maxDecimalPlaces_);
    os_->Pop(static_cast<size_t>(25 - (end - buffer)));
    return true;
}

// Copies the run of bytes that need no escape (WriteString has reserved room
// for the whole string); the byte that ends the run is left to WriteString.
template <>
inline bool JSONCompactWriter::ScanWriteUnescapedString(GenericStringStream<UTF8<char>>& is, size_t length)
{
    const char* const start = is.src_;
    const char* const end = is.head_ + length;
    const char* p = start;
    while (p != end)
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == '"' || c == '\\')
            break;
        ++p;
    }
    if (p != start)
    {
        memcpy(os_->PushUnsafe(static_cast<size_t>(p - start)), start, static_cast<size_t>(p - start));
        is.src_ = p;
    }
    return p != end;
}
} // namespace rapidjson
