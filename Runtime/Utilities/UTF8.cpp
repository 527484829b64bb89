/*
 * Converts text between UTF-8 and UTF-16 in buffers supplied by the caller. Each range function
 * walks its input once, copies ASCII directly, hands other characters to the single-character
 * decoder or encoder, and returns the advanced output pointer, from which the counted wrappers
 * compute how much was written. Output size is not checked, so the caller must provide the worst
 * case up front. Nothing is remembered between calls: a character split across two input ranges is
 * not joined.
 */
#include "Runtime/Utilities/UTF8.h"
#include <cstring>

namespace
{
inline bool IsUTF8Continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Eight bytes at once, so that runs of ASCII copy without per-byte decoding.
inline uint64_t LoadUTF8Word(const char* p)
{
    uint64_t word;
    // The text may start at any address, so the word is copied rather than read through a cast
    // pointer, which would need alignment.
    memcpy(&word, p, sizeof(word));
    return word;
}

// The top bit of each byte. A word sharing no bit with this mask holds eight bytes below 0x80,
// whatever the byte order.
constexpr uint64_t kUTF8HighBits = 0x8080808080808080ull;

inline char16_t* WriteUTF16CodePoint(uint32_t codePoint, char16_t* out)
{
    // Larger values need a surrogate pair. 0xD7C0 is 0xD800 minus 0x10000 >> 10, which folds the
    // subtraction of 0x10000 into the constant: U+1F600 gives 0xD7C0 + 0x7D = 0xD83D, then 0xDC00
    // | 0x200 = 0xDE00.
    if (codePoint < 0x10000)
    {
        *out++ = static_cast<char16_t>(codePoint);
        return out;
    }
    // Decoding only yields values up to U+10FFFF, so these stay in range.
    *out++ = static_cast<char16_t>(0xD7C0 + (codePoint >> 10));
    *out++ = static_cast<char16_t>(0xDC00 | (codePoint & 0x3FF));
    return out;
}
} // namespace

uint32_t DecodeUTF8Sequence(const char** cursor, const char* end)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
    const uint32_t b0 = p[0];
    const long available = end - *cursor;
    // Size and value start out as the malformed result. A multi-byte branch replaces both
    // together, and only after the whole sequence has passed its checks.
    int32_t size = 1;
    uint32_t codePoint = kUnicodeReplacementCharacter;
    if (b0 < 0x80)
        codePoint = b0;
    // C0 and C1 would only spell overlong forms.
    else if (b0 >= 0xC2 && b0 <= 0xDF)
    {
        // The length test comes first, so the short circuit keeps p[1] from being read past the
        // end.
        if (available >= 2 && IsUTF8Continuation(p[1]))
            codePoint = ((b0 & 0x1F) << 6) | (p[1] & 0x3F), size = 2;
    }
    else if ((b0 & 0xF0) == 0xE0)
    {
        if (available >= 3 && IsUTF8Continuation(p[1]) && IsUTF8Continuation(p[2]))
        {
            const uint32_t value = ((b0 & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
            // Rejects overlong forms and encoded surrogates: E0 80 80 would give 0, while E2 82 AC
            // gives 0x20AC and is accepted.
            if (value >= 0x800 && (value < 0xD800 || value > 0xDFFF))
                codePoint = value, size = 3;
        }
    }
    // F5 and above would only spell values past U+10FFFF.
    else if (b0 >= 0xF0 && b0 <= 0xF4)
    {
        if (available >= 4 && IsUTF8Continuation(p[1]) && IsUTF8Continuation(p[2]) && IsUTF8Continuation(p[3]))
        {
            const uint32_t value = ((b0 & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
            // The lead byte alone does not settle the range: F0 can still start an overlong form,
            // and F4 90 80 80 would give 0x110000.
            if (value >= 0x10000 && value <= 0x10FFFF)
                codePoint = value, size = 4;
        }
    }
    *cursor += size;
    return codePoint;
}

char* EncodeUTF8Sequence(uint32_t codePoint, char* out)
{
    if (codePoint <= 0x7F)
    {
        *out++ = static_cast<char>(codePoint);
        return out;
    }
    // Two bytes carry 5 + 6 bits: U+00E9 becomes C3 A9.
    if (codePoint <= 0x7FF)
    {
        *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
        return out;
    }
    if (codePoint <= 0xFFFF)
    {
        *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
        return out;
    }
    *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
    *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    return out;
}

char16_t* UTF8RangeToUTF16Units(const char* begin, const char* end, char16_t* out)
{
    const char* p = begin;
    while (p < end)
    {
        // Tried again after every character decoded below, so ASCII runs between other characters
        // also go eight bytes at a time.
        while (end - p >= 8)
        {
            const uint64_t word = LoadUTF8Word(p);
            if (word & kUTF8HighBits)
                break;
            for (int i = 0; i < 8; ++i)
                out[i] = static_cast<unsigned char>(p[i]);
            out += 8;
            p += 8;
        }
        // The loop above may have used up the input exactly; reading *p would then go past the
        // end.
        if (p == end)
            break;
        const unsigned char lead = static_cast<unsigned char>(*p);
        if (lead < 0x80)
        {
            *out++ = lead;
            ++p;
            continue;
        }
        // Decoding moves p by at least one byte even for malformed input, so the outer loop always
        // advances.
        out = WriteUTF16CodePoint(DecodeUTF8Sequence(&p, end), out);
    }
    return out;
}

bool UTF8BytesToUTF16Units(const char* bytes, int32_t count, char16_t* out, int32_t* outCount)
{
    const char* const end = count > 0 ? bytes + count : bytes;
    *outCount = static_cast<int32_t>(UTF8RangeToUTF16Units(bytes, end, out) - out);
    return true;
}

char* UTF16RangeToUTF8Bytes(const char16_t* begin, const char16_t* end, char* out)
{
    const char16_t* p = begin;
    while (p < end)
    {
        uint32_t codePoint = *p++;
        if (codePoint < 0x80)
        {
            *out++ = static_cast<char>(codePoint);
            continue;
        }
        // A pair joins ten bits from each half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. Its four bytes come from two units, so three bytes per unit remains enough
        // room.
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
        {
            // Only a high surrogate followed by a low one is a character; the
            // unit after a lone high surrogate is converted on its own.
            if (codePoint <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (uint32_t(*p++) - 0xDC00);
            else
                codePoint = kUnicodeReplacementCharacter;
        }
        out = EncodeUTF8Sequence(codePoint, out);
    }
    return out;
}

bool UTF16UnitsToUTF8Bytes(const char16_t* units, int32_t count, char* out, int32_t* outCount)
{
    const char16_t* const end = count > 0 ? units + count : units;
    *outCount = static_cast<int32_t>(UTF16RangeToUTF8Bytes(units, end, out) - out);
    return true;
}

int32_t ConvertUTF8toUTF16(const char* text, int32_t length, char16_t* out, int32_t& outLength)
{
    UTF8BytesToUTF16Units(text, length, out, &outLength);
    return outLength;
}
