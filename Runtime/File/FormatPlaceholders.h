#pragma once
// Builds text from a format with placeholders in braces:
//
//     FormatPlaceholders("{0}.{1} {2}", threadName, workerName, index);
//     FormatPlaceholders("{count,6:D3} {unit}", FormatNamed("count", n), FormatNamed("unit", "ms"));
//
// A placeholder is key[,alignment][:format]. A key starting with a digit is the
// argument's index, any other key the name of a named argument. "{{" and "}}"
// give one brace. A placeholder without a matching argument is copied back.
// Integers take a format letter (D, F, E, X, G and their lower-case forms) with
// an optional precision; text arguments ignore the format. The result is
// labelled TempAlloc.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include "Runtime/Containers/CoreString.h"

// Appends the value pointed to, shaped by the placeholder's format text.
using FormatArgFormatter = void (*)(core::string& out, const void* value, TextSpan format);

void FormatInt32Arg(core::string& out, const void* value, TextSpan format);
void FormatUInt64Arg(core::string& out, const void* value, TextSpan format);
void FormatTextSpanArg(core::string& out, const void* value, TextSpan format);
void FormatCoreStringArg(core::string& out, const void* value, TextSpan format);
// The value is the C string itself (null appends nothing).
void FormatCStringArg(core::string& out, const void* value, TextSpan format);

struct FormatArg
{
    const void* value;
    FormatArgFormatter formatter;
    // Null for an argument selected only by index.
    const char* name;
};

// The argument list of one call; bit i of namedMask marks argument i as named.
struct FormatArgs
{
    static constexpr uint32_t kMaxCount = 64;

    const FormatArg* args = nullptr;
    uint32_t count = 0;
    uint64_t namedMask = 0;
};

core::string FormatPlaceholders(TextSpan format, const FormatArgs& args);

// An argument that a placeholder may also select by name.
template <class T>
struct FormatNamedValue
{
    const char* name;
    const T& value;
};

template <class T>
FormatNamedValue<T> FormatNamed(const char* name, const T& value)
{
    return FormatNamedValue<T>{name, value};
}

namespace format_placeholders_detail
{
template <class T>
constexpr bool kIsSignedSmall = std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) <= 4;
template <class T>
constexpr bool kIsUnsigned = std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>;

// Integers are widened into `scratch` so the formatter sees i32 or u64.
struct Scratch
{
    int32_t i32;
    uint64_t u64;
};

template <class T>
concept Formattable = kIsSignedSmall<T> || kIsUnsigned<T> || std::is_convertible_v<const T&, const char*> ||
                      std::is_same_v<T, core::string> || std::is_same_v<T, TextSpan>;

template <class T>
FormatArg MakeArg(const T& value, Scratch& scratch, const char* name)
{
    if constexpr (std::is_same_v<T, core::string>)
        return FormatArg{&value, &FormatCoreStringArg, name};
    else if constexpr (std::is_same_v<T, TextSpan>)
        return FormatArg{&value, &FormatTextSpanArg, name};
    else if constexpr (std::is_convertible_v<const T&, const char*>)
        return FormatArg{static_cast<const char*>(value), &FormatCStringArg, name};
    else if constexpr (kIsSignedSmall<T>)
    {
        scratch.i32 = static_cast<int32_t>(value);
        return FormatArg{&scratch.i32, &FormatInt32Arg, name};
    }
    else
    {
        scratch.u64 = static_cast<uint64_t>(value);
        return FormatArg{&scratch.u64, &FormatUInt64Arg, name};
    }
}

template <class T>
FormatArg MakeArg(const FormatNamedValue<T>& named, Scratch& scratch, const char*)
{
    return MakeArg(named.value, scratch, named.name);
}

template <class T>
struct IsNamed : std::false_type
{
};
template <class T>
struct IsNamed<FormatNamedValue<T>> : std::true_type
{
};

template <class T>
struct Unnamed
{
    using type = T;
};
template <class T>
struct Unnamed<FormatNamedValue<T>>
{
    using type = T;
};
}

template <class... Args>
    requires(format_placeholders_detail::Formattable<typename format_placeholders_detail::Unnamed<Args>::type> && ...)
core::string FormatPlaceholders(TextSpan format, const Args&... args)
{
    static_assert(sizeof...(Args) <= FormatArgs::kMaxCount, "too many format arguments");
    if constexpr (sizeof...(Args) == 0)
        return FormatPlaceholders(format, FormatArgs());
    else
    {
        using namespace format_placeholders_detail;
        Scratch scratch[sizeof...(Args)];
        size_t index = 0;
        const FormatArg table[] = {MakeArg(args, scratch[index++], nullptr)...};
        FormatArgs list;
        list.args = table;
        list.count = sizeof...(Args);
        uint64_t bit = 1;
        ((list.namedMask |= IsNamed<Args>::value ? bit : 0, bit <<= 1), ...);
        return FormatPlaceholders(format, list);
    }
}
