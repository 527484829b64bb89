#include "Runtime/File/FormatPlaceholders.h"
#include <cstdio>
#include <cstring>

namespace
{
void AppendArgument(core::string& out, const FormatPlaceholderArg& arg)
{
    char digits[24];
    int n = 0;
    switch (arg.kind)
    {
        case FormatPlaceholderArg::kCString:
            if (arg.text)
                out.append(arg.text, strlen(arg.text));
            return;
        case FormatPlaceholderArg::kSigned:
            n = snprintf(digits, sizeof(digits), "%lld", static_cast<long long>(arg.signedValue));
            break;
        case FormatPlaceholderArg::kUnsigned:
            n = snprintf(digits, sizeof(digits), "%llu", static_cast<unsigned long long>(arg.unsignedValue));
            break;
    }
    if (n > 0)
        out.append(digits, static_cast<uint64_t>(n));
}
}

core::string FormatPlaceholdersFromTable(const char* format, size_t length, const FormatPlaceholderArg* args, size_t count)
{
    core::string out(kMemTempAlloc);
    out.reserve(length);
    size_t i = 0;
    while (i < length)
    {
        const char c = format[i];
        if (c != '{')
        {
            out.push_back(c);
            ++i;
            continue;
        }
        // "{" digits "}" naming an argument; anything else is plain text.
        size_t j = i + 1;
        uint64_t index = 0;
        while (j < length && format[j] >= '0' && format[j] <= '9' && j - i <= 18)
            index = index * 10 + static_cast<uint64_t>(format[j++] - '0');
        const bool placeholder = j > i + 1 && j < length && format[j] == '}' && index < count;
        if (!placeholder)
        {
            out.push_back(c);
            ++i;
            continue;
        }
        AppendArgument(out, args[index]);
        i = j + 1;
    }
    return out;
}
