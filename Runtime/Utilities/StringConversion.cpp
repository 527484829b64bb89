/*
 * Converts numbers, raw bytes and 128-bit ids to text and back. The number printers share one
 * bounded buffer, and the integer parsers share one scan that differs only in how the sign and
 * width are applied afterwards. Malformed input is not reported: a number parser returns what it
 * read up to the first character it cannot use. Returned strings are allocated under kMemString.
 */
#include "Runtime/Utilities/StringConversion.h"
#include <cstdio>
#include <cstring>
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/Hash128.h"

namespace
{
constexpr char kHexDigits[] = "0123456789abcdef";

// The format must match T exactly, since the value passes through variable arguments; the 64-bit
// callers cast to long long for this reason.
template <class T>
core::string PrintToString(const char* format, T value)
{
    char buffer[64];
    const int n = snprintf(buffer, sizeof(buffer), format, value);
    if (n <= 0)
        return core::string(kMemString);
    // snprintf returns the length the whole text would have, so a longer text is cut to the 63
    // characters actually stored.
    const size_t length = static_cast<size_t>(n) < sizeof(buffer) ? static_cast<size_t>(n) : sizeof(buffer) - 1;
    return core::string(buffer, length, kMemString);
}

inline bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The magnitude as read, wrapped in 64 bits, and whether a "-" came first.
uint64_t ParseInteger(TextSpan text, bool& negative)
{
    negative = false;
    uint64_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    uint64_t value = 0;
    // Without a digit the value stays 0: in "- 5" the space after the sign already ends the scan.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    return value;
}

inline int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Subtracting 87 maps 'a' to 10, and 55 does the same for 'A'. Letters past 'f' give more than
    // 15, and other characters give 0.
    if (c >= 'a' && c <= 'z')
        return c - 87;
    if (c >= 'A' && c <= 'Z')
        return c - 55;
    return 0;
}
}

core::string IntToString(int32_t value) { return PrintToString("%i", value); }
core::string UnsignedIntToString(uint32_t value) { return PrintToString("%u", value); }
core::string Int64ToString(int64_t value) { return PrintToString("%lli", static_cast<long long>(value)); }
core::string UnsignedInt64ToString(uint64_t value) { return PrintToString("%llu", static_cast<unsigned long long>(value)); }

// A buffer of 64 holds "%f" of any float (the largest needs 46 characters).
core::string FloatToString(float value) { return PrintToString("%f", static_cast<double>(value)); }

int64_t StringToSInt64(TextSpan text)
{
    bool negative = false;
    const uint64_t magnitude = ParseInteger(text, negative);
    // Negating while unsigned avoids signed overflow, so "-9223372036854775808" gives the smallest
    // int64_t.
    return static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
}

int32_t StringToInt(TextSpan text)
{
    // Keeps the low 32 bits: "4294967297" gives 1.
    return static_cast<int32_t>(StringToSInt64(text));
}

uint64_t StringToUInt64(TextSpan text)
{
    bool negative = false;
    const uint64_t magnitude = ParseInteger(text, negative);
    return negative ? 0 : magnitude;
}

uint32_t StringToUInt(TextSpan text)
{
    return static_cast<uint32_t>(StringToUInt64(text));
}

// The text must be non-null and end in a NUL, which is what stops the scan. Whitespace is not
// skipped, so " 1" gives 0 with 0 characters used.
float SimpleStringToFloat(const char* text, uint64_t* outUsed)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    // Moves only past digits, so a bare sign or a trailing point is not counted: "12." reports 2
    // and "-" reports 0.
    const char* lastDigitEnd = text;
    double value = 0.0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        value = value * 10.0 + (*p - '0');
        lastDigitEnd = p + 1;
    }
    if (*p == '.')
    {
        ++p;
        // Each digit weighs a tenth of the one before: "2.25" adds 2 * 0.1 and then 5 * 0.01.
        double weight = 0.1;
        for (; *p >= '0' && *p <= '9'; ++p)
        {
            value += (*p - '0') * weight;
            weight *= 0.1;
            lastDigitEnd = p + 1;
        }
    }
    if (outUsed)
        *outUsed = static_cast<uint64_t>(lastDigitEnd - text);
    return static_cast<float>(negative ? -value : value);
}

size_t HexStringToBytes(const char* text, size_t byteCount, void* out)
{
    unsigned char* bytes = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < byteCount; ++i)
    {
        const char high = text[2 * i];
        // Testing the high digit first keeps the low one from being read past the terminator. A
        // lone last digit is dropped: "ab1" writes 0xAB and returns 1.
        if (high == '\0')
            return i;
        const char low = text[2 * i + 1];
        if (low == '\0')
            return i;
        bytes[i] = static_cast<unsigned char>((HexValue(high) << 4) + HexValue(low));
    }
    return byteCount;
}

void BytesToHexString(const void* data, size_t byteCount, char* out)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < byteCount; ++i)
    {
        out[2 * i] = kHexDigits[bytes[i] >> 4];
        out[2 * i + 1] = kHexDigits[bytes[i] & 0xF];
    }
}

core::string Hash128ToString(const Hash128& hash)
{
    unsigned char bytes[16];
    // The bytes are taken as they lie in memory, not by the numeric value of the 64-bit words.
    memcpy(bytes, hash.u64, sizeof(bytes));
    char text[32];
    BytesToHexString(bytes, sizeof(bytes), text);
    return core::string(text, sizeof(text), kMemString);
}

core::string GUIDToString(const GUID& guid)
{
    char text[32];
    for (int word = 0; word < 4; ++word)
    {
        const uint32_t value = guid.data[word];
        // The word 0x12345678 is written as "87654321".
        for (int nibble = 0; nibble < 8; ++nibble)
            text[word * 8 + nibble] = kHexDigits[(value >> (4 * nibble)) & 0xF];
    }
    return core::string(text, sizeof(text), kMemString);
}
