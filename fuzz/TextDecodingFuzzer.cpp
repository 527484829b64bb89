// Decodes arbitrary bytes as Base64 and as UTF-8: exact-size output buffers
// let the sanitizers catch any write or read past them.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Utilities/Base64.h"
#include "Runtime/Utilities/UTF8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);

    const size_t exact = Base64Decode(text, size, nullptr, 0);
    std::vector<uint8_t> decoded(exact);
    if (exact != 0 && Base64Decode(text, size, decoded.data(), decoded.size()) != exact)
        __builtin_trap();
    if (exact > Base64Decode(nullptr, size, nullptr, 0))
        __builtin_trap();

    if (size > 1u << 20)
        return 0;
    const int32_t length = static_cast<int32_t>(size);
    std::vector<char16_t> units(size);
    int32_t written = 0;
    if (ConvertUTF8toUTF16(text, length, units.data(), written) > length)
        __builtin_trap();
    return 0;
}
