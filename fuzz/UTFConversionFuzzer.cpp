// Converts arbitrary bytes as UTF-8 to UTF-16 and, read as 16-bit units, as
// UTF-16 to UTF-8, into exact-size buffers so that the sanitizers catch any
// access past them. Whatever the input, the output must be well formed and
// convert back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Utilities/UTF8.h"

namespace
{
bool IsWellFormedUTF16(const std::vector<char16_t>& units)
{
    for (size_t i = 0; i < units.size(); ++i)
    {
        const char16_t u = units[i];
        if (u >= 0xDC00 && u <= 0xDFFF)
            return false;
        if (u >= 0xD800 && u <= 0xDBFF && (++i == units.size() || units[i] < 0xDC00 || units[i] > 0xDFFF))
            return false;
    }
    return true;
}

std::vector<char16_t> ToUTF16(const std::vector<char>& bytes)
{
    std::vector<char16_t> units(bytes.size());
    int32_t count = -1;
    UTF8BytesToUTF16Units(bytes.data(), static_cast<int32_t>(bytes.size()), units.data(), &count);
    if (count < 0 || static_cast<size_t>(count) > bytes.size())
        __builtin_trap();
    units.resize(static_cast<size_t>(count));
    return units;
}

std::vector<char> ToUTF8(const std::vector<char16_t>& units)
{
    std::vector<char> bytes(3 * units.size());
    int32_t count = -1;
    UTF16UnitsToUTF8Bytes(units.data(), static_cast<int32_t>(units.size()), bytes.data(), &count);
    if (count < 0 || static_cast<size_t>(count) > bytes.size())
        __builtin_trap();
    bytes.resize(static_cast<size_t>(count));
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;

    const std::vector<char> bytes(data, data + size);
    const std::vector<char16_t> decoded = ToUTF16(bytes);
    if (!IsWellFormedUTF16(decoded) || ToUTF16(ToUTF8(decoded)) != decoded)
        __builtin_trap();

    std::vector<char16_t> units(size / 2);
    if (!units.empty())
        memcpy(units.data(), data, units.size() * sizeof(char16_t));
    const std::vector<char> encoded = ToUTF8(units);
    const std::vector<char16_t> back = ToUTF16(encoded);
    if (!IsWellFormedUTF16(back) || ToUTF8(back) != encoded)
        __builtin_trap();
    return 0;
}
