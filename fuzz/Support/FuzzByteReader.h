#pragma once
// A fuzzer's input read front to back as the values a target needs; past its
// end every read gives zeros, so a target never runs out of input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

struct FuzzByteReader
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;

    bool Done() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // Four bytes, little-endian.
    uint32_t Word()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(Byte()) << (8 * i);
        return value;
    }
    float Float()
    {
        const uint32_t bits = Word();
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    // Up to limit bytes straight from the input; the count copied.
    size_t Copy(void* out, size_t limit)
    {
        const size_t n = std::min(limit, size - std::min(at, size));
        std::memcpy(out, data + at, n);
        at += n;
        return n;
    }
};
