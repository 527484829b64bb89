/*
 * Makes and frees private heap copies of shader strings, and hashes and compares such strings by
 * content, so a table can key on a pointer and still find an equal text at another address. Hash
 * and equality are both case-sensitive and read up to the terminator, so a key must be non-null
 * and stay alive as long as its table entry.
 */
#include "Runtime/Shaders/ShaderText.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
constexpr size_t kShaderTextAlignment = 16;
constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;

// memcpy reads a word at any alignment without breaking aliasing rules. The result follows the
// machine's byte order, so hashes are not portable between platforms.
uint64_t Load64(const char* bytes)
{
    uint64_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

uint32_t Load32(const char* bytes)
{
    uint32_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

uint64_t Mix(uint64_t state, uint64_t value)
{
    state = (state ^ value) * kMix;
    return state ^ (state >> 29);
}

// Names are short: whole words, the last one overlapping, never past the end.
uint64_t HashShortText(const char* text, size_t length)
{
    uint64_t state = length * kMix;
    if (length >= 8)
    {
        // For 11 bytes the loop mixes bytes 0-7 and the tail load bytes 3-10. The strict < leaves
        // the last word of an exact multiple to the tail: 16 bytes are read as 0-7 and 8-15.
        for (size_t offset = 0; offset + 8 < length; offset += 8)
            state = Mix(state, Load64(text + offset));
        return Mix(state, Load64(text + length - 8));
    }
    if (length >= 4)
        return Mix(state, (uint64_t(Load32(text)) << 32) | Load32(text + length - 4));
    uint64_t value = 0;
    for (size_t i = 0; i < length; ++i)
        value = (value << 8) | static_cast<uint8_t>(text[i]);
    return Mix(state, value);
}
} // namespace

char* CopyShaderText(const char* text)
{
    // The terminator is counted, so an empty text still allocates one byte.
    const size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(AllocateMemory(length, kShaderTextAlignment, kMemShader, 0, __FILE__, __LINE__));
    if (copy)
        std::memcpy(copy, text, length);
    return copy;
}

void FreeShaderText(const char* text)
{
    FreeMemory(const_cast<char*>(text), kMemShader);
}

uint32_t ShaderTextHash::operator()(const char* text) const
{
    const uint64_t hash = HashShortText(text, std::strlen(text));
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

bool ShaderTextEqual::operator()(const char* a, const char* b) const
{
    return std::strcmp(a, b) == 0;
}
