// Parses arbitrary bytes as response lines of an HTTP server, split at line
// feeds: each as a status line and as a header line, and each header's
// value as a "Content-Length".
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include "Platform/Net/WebSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    std::string name, value;
    while (start < size)
    {
        const void* newline = memchr(text + start, '\n', size - start);
        const size_t end = newline != nullptr ? static_cast<size_t>(static_cast<const char*>(newline) - text) + 1 : size;
        Net::ParseResponseStatusLine(text + start, end - start);
        if (Net::ParseResponseHeaderLine(text + start, end - start, name, value))
        {
            if (name.empty())
                __builtin_trap();
            Net::IsImpossibleContentLength(value.c_str());
        }
        start = end;
    }
    return 0;
}
