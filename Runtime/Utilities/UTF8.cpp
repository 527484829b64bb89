#include "Runtime/Utilities/UTF8.h"

namespace
{
constexpr char16_t kReplacementCharacter = 0xFFFD;

// Decodes one sequence starting at text[i]; returns its length in bytes, or
// 0 when it is malformed.
int32_t DecodeSequence(const unsigned char* text, int32_t i, int32_t length, uint32_t& codePoint)
{
    const unsigned char lead = text[i];
    int32_t size;
    uint32_t minimum;
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0)
        size = 2, minimum = 0x80, codePoint = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        size = 3, minimum = 0x800, codePoint = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        size = 4, minimum = 0x10000, codePoint = lead & 0x07;
    else
        return 0;
    if (length - i < size)
        return 0;
    for (int32_t k = 1; k < size; ++k)
    {
        const unsigned char c = text[i + k];
        if ((c & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (c & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return size;
}
}

int32_t ConvertUTF8toUTF16(const char* text, int32_t length, char16_t* out, int32_t& outLength)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    int32_t written = 0;
    int32_t i = 0;
    while (i < length)
    {
        uint32_t codePoint = 0;
        const int32_t size = DecodeSequence(bytes, i, length, codePoint);
        if (size == 0)
        {
            out[written++] = kReplacementCharacter;
            ++i;
            continue;
        }
        i += size;
        if (codePoint < 0x10000)
        {
            out[written++] = static_cast<char16_t>(codePoint);
            continue;
        }
        codePoint -= 0x10000;
        out[written++] = static_cast<char16_t>(0xD800 + (codePoint >> 10));
        out[written++] = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    }
    outLength = written;
    return written;
}
