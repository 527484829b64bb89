#pragma once
// Fills "{n}" placeholders with the text of the n-th argument: C strings as
// they are, integers in decimal. The result is labelled TempAlloc.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include "Runtime/Containers/CoreString.h"

// One argument of FormatPlaceholders: how to turn it into text.
struct FormatPlaceholderArg
{
    enum Kind : uint8_t
    {
        kCString,
        kSigned,
        kUnsigned,
    };

    Kind kind;
    union
    {
        const char* text;
        int64_t signedValue;
        uint64_t unsignedValue;
    };

    FormatPlaceholderArg(const char* value) : kind(kCString), text(value) {}
    FormatPlaceholderArg(const core::string& value) : kind(kCString), text(value.c_str()) {}
    template <class T>
        requires std::is_integral_v<T>
    FormatPlaceholderArg(T value)
    {
        if constexpr (std::is_signed_v<T>)
        {
            kind = kSigned;
            signedValue = value;
        }
        else
        {
            kind = kUnsigned;
            unsignedValue = value;
        }
    }
};

// "{n}" with n below the argument count becomes that argument; any other
// text, including a placeholder without a matching argument, is copied.
core::string FormatPlaceholdersFromTable(const char* format, size_t length, const FormatPlaceholderArg* args, size_t count);

template <class... Args>
    requires(std::is_constructible_v<FormatPlaceholderArg, const Args&> && ...)
core::string FormatPlaceholders(TextSpan format, const Args&... args)
{
    if constexpr (sizeof...(Args) == 0)
        return FormatPlaceholdersFromTable(format.data(), format.size(), nullptr, 0);
    else
    {
        const FormatPlaceholderArg table[] = {FormatPlaceholderArg(args)...};
        return FormatPlaceholdersFromTable(format.data(), format.size(), table, sizeof...(Args));
    }
}
