/*
 * Converts between bytes and Base64 text. Decoding runs the same walk twice: first without an
 * output, to check the characters and count the bytes, then with one, to write them. Bad text or a
 * short buffer is thus found before the first byte is written. Encoding is a single pass whose
 * length follows from the input size alone.
 */
#include "Runtime/Utilities/Base64.h"
#include <cstdint>

namespace
{
constexpr int kSkip = -1;
constexpr int kPad = -2;
constexpr int kInvalid = -3;

int Classify(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    switch (c)
    {
        case '+': return 62;
        case '/': return 63;
        case '=': return kPad;
        case '\0':
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
        case ' ': return kSkip;
        default: return kInvalid;
    }
}

// Walks the text group by group. When `out` is set, writes the bytes of
// each group. Returns false on a character outside the alphabet; `decoded`
// receives the number of bytes the text decodes to.
bool Walk(const unsigned char* text, size_t length, unsigned char* out, size_t& decoded)
{
    decoded = 0;
    int values[4];
    int count = 0;
    auto flush = [&]() {
        // Characters the group lacks count as zero bits, and their stale entries in values are not
        // read. "TWE=" gives 19, 22, 4 and so two bytes, "Ma"; a lone character gives none.
        if (count > 1 && out)
        {
            const uint32_t bits = (static_cast<uint32_t>(values[0]) << 18) | (static_cast<uint32_t>(count > 1 ? values[1] : 0) << 12) |
                                  (static_cast<uint32_t>(count > 2 ? values[2] : 0) << 6) | static_cast<uint32_t>(count > 3 ? values[3] : 0);
            for (int i = 0; i < count - 1; ++i)
                out[decoded + i] = static_cast<unsigned char>(bits >> (16 - 8 * i));
        }
        if (count > 1)
            decoded += static_cast<size_t>(count - 1);
        count = 0;
    };
    for (size_t i = 0; i < length; ++i)
    {
        const int value = Classify(text[i]);
        if (value == kSkip)
            continue;
        if (value == kInvalid)
            return false;
        if (value == kPad)
        {
            // Closes a short group. In "TQ==" the first "=" yields one byte, and the second finds
            // count 0 and adds nothing. Text after the padding starts a new group.
            flush();
            continue;
        }
        values[count++] = value;
        if (count == 4)
            flush();
    }
    flush();
    return true;
}
}

size_t Base64Decode(const char* text, size_t length, void* out, size_t outSize)
{
    if (!text)
        return length * 3 / 4 + 3;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t exact = 0;
    // A result of 0 therefore means either invalid text or text that decodes to nothing.
    if (!Walk(bytes, length, nullptr, exact))
        return 0;
    if (!out || outSize == 0)
        return exact;
    if (outSize < exact)
        return 0;
    size_t written = 0;
    // The result needs no check: the first walk accepted this same text and its size fits.
    Walk(bytes, length, static_cast<unsigned char*>(out), written);
    return written;
}

size_t Base64Encode(const void* data, size_t size, char* out)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const size_t length = (size + 2) / 3 * 4;
    if (!out)
        return length;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0, o = 0; i < size; i += 3, o += 4)
    {
        const size_t left = size - i;
        // Bytes past the end count as zero and are not read. The single byte "M" (77) gives
        // indices 19 and 16, then two pads: "TQ==".
        const uint32_t group = uint32_t(bytes[i]) << 16 | (left > 1 ? uint32_t(bytes[i + 1]) << 8 : 0u) | (left > 2 ? bytes[i + 2] : 0u);
        out[o] = kAlphabet[group >> 18 & 63];
        out[o + 1] = kAlphabet[group >> 12 & 63];
        out[o + 2] = left > 1 ? kAlphabet[group >> 6 & 63] : '=';
        out[o + 3] = left > 2 ? kAlphabet[group & 63] : '=';
    }
    return length;
}
