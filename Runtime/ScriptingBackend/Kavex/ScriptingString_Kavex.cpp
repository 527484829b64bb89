// Managed strings to core::string: UTF-16 to UTF-8 in a scratch buffer of
// 4 bytes per code unit, on the stack up to 499 units.
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingStringConversion.h"

namespace
{
constexpr int32_t kStackConversionUnits = 499;
constexpr uint32_t kReplacementCharacter = 0xFFFD;

size_t AppendUTF8(uint32_t codePoint, char* out)
{
    if (codePoint < 0x80)
    {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800)
    {
        out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000)
    {
        out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 4;
}
} // namespace

size_t ConvertUTF16ToUTF8(const char16_t* units, int32_t count, char* out)
{
    size_t written = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t codePoint = units[i];
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (uint32_t(units[i + 1]) - 0xDC00);
            ++i;
        }
        else if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
            codePoint = kReplacementCharacter; // a lone surrogate
        written += AppendUTF8(codePoint, out + written);
    }
    return written;
}

core::string Scripting::ScriptingStringToCoreString(ScriptingStringPtr string)
{
    if (!string)
        return core::string();
    const int32_t count = KavexStringGetLength(string);
    const char16_t* units = KavexStringGetChars(string);
    if (count <= kStackConversionUnits)
    {
        char buffer[kUTF8BytesPerUnit * kStackConversionUnits];
        return core::string(buffer, ConvertUTF16ToUTF8(units, count, buffer));
    }
    const char kFile[] = "Runtime/ScriptingBackend/Kavex/ScriptingString_Kavex";
    char* buffer = static_cast<char*>(
        AllocateMemory(size_t(kUTF8BytesPerUnit) * size_t(count), 16, kMemTempAlloc, 0, kFile, __LINE__));
    if (!buffer)
        return core::string();
    core::string result(buffer, ConvertUTF16ToUTF8(units, count, buffer));
    FreeMemory(buffer, kMemTempAlloc);
    return result;
}
