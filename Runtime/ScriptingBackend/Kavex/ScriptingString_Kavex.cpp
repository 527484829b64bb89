// Managed strings to core::string: UTF-16 to UTF-8 in a scratch buffer of
// 4 bytes per code unit, on the stack up to 499 units.
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingStringConversion.h"
#include "Runtime/Utilities/UTF8.h"

namespace
{
constexpr int32_t kStackConversionUnits = 499;
} // namespace

size_t ConvertUTF16ToUTF8(const char16_t* units, int32_t count, char* out)
{
    const char16_t* const end = count > 0 ? units + count : units;
    return static_cast<size_t>(UTF16RangeToUTF8Bytes(units, end, out) - out);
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
