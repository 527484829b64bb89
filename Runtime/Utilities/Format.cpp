/*
 * Formats text with vsnprintf into stack buffers and copies the result into a string. The string
 * functions share FormatInto, which reports the length actually held, while VFormatToBuffer writes
 * straight to the caller's memory and reports truncation through its result. The variadic forms
 * only wrap the va_list ones.
 */
#include "Runtime/Utilities/Format.h"
#include <cstdio>

namespace
{
// Formats into `buffer` (capacity bytes) and returns how many characters of
// the output it holds, or -1 when formatting failed.
int64_t FormatInto(char* buffer, size_t capacity, const char* format, va_list args)
{
    const int full = vsnprintf(buffer, capacity, format, args);
    if (full < 0)
        return -1;
    // vsnprintf returns the length the full output would need, not what it wrote. With a capacity
    // of 10240 and 20000 characters of output, 10239 are held, the last byte being the terminator.
    const size_t held = capacity - 1;
    return static_cast<size_t>(full) < held ? full : static_cast<int64_t>(held);
}
}

core::string VFormat(const char* format, va_list args)
{
    char buffer[kFormatMaxLength + 1];
    const int64_t length = FormatInto(buffer, sizeof(buffer), format, args);
    if (length <= 0)
        return core::string(kMemString);
    return core::string(buffer, static_cast<uint64_t>(length), kMemString);
}

core::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    core::string result = VFormat(format, args);
    va_end(args);
    return result;
}

core::string VFormatTempString(const char* format, va_list args)
{
    char buffer[kFormatTempMaxLength + 1];
    const int64_t length = FormatInto(buffer, sizeof(buffer), format, args);
    if (length <= 0)
        return core::string(kMemString);
    return core::string(buffer, static_cast<uint64_t>(length), kMemTempAlloc);
}

core::string FormatTempString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    core::string result = VFormatTempString(format, args);
    va_end(args);
    return result;
}

size_t VFormatToBuffer(char* buffer, size_t size, const char* format, va_list args)
{
    if (size == 0)
        return 0;
    const int full = vsnprintf(buffer, size, format, args);
    buffer[size - 1] = '\0';
    if (full < 0)
    {
        buffer[0] = '\0';
        return 0;
    }
    // A result equal to size means the text was cut: with size 8, seven characters return 7, while
    // ten return 8 although only seven are stored. Don't use the result as an index without
    // checking for that.
    return static_cast<size_t>(full) < size ? static_cast<size_t>(full) : size;
}

size_t FormatToBuffer(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const size_t result = VFormatToBuffer(buffer, size, format, args);
    va_end(args);
    return result;
}

core::string FormatBytes(int64_t bytes)
{
    // Each unit starts at half its size, so 512 bytes print as "0.5 KB". The larger units divide
    // as integers first: 1610612736 bytes become 1536 whole megabytes, then "1.50 GB".
    if (bytes < 0)
        return core::string("Unknown", kMemTempAlloc);
    if (bytes <= 511)
        return FormatTempString("%lld B", static_cast<long long>(bytes));
    if (bytes < 524288)
        return FormatTempString("%01.1f KB", static_cast<double>(bytes) / 1024.0);
    if (bytes <= 0x1FFFFFFF)
        return FormatTempString("%01.1f MB", static_cast<double>(bytes / 1024) / 1024.0);
    return FormatTempString("%01.2f GB", static_cast<double>(bytes / 1048576) / 1024.0);
}
