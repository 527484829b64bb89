#pragma once
// Internal to JSONWrite.cpp, the module's only unit that prints: the output
// buffer and the compact and indenting writers over JSONAllocator.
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
// RapidJSON 1.1's indenting writer derives from the compact writer with the
// default flags whatever its own flags say, so the default is NaN and
// infinities here.
#define RAPIDJSON_WRITE_DEFAULT_FLAGS kWriteNanAndInfFlag
#include "Modules/JSONSerialize/Public/JSONDocument.h"
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

using JSONOutputBuffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<char>, JSONAllocator>;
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
