// Arbitrary bytes as the text of a legacy analytics "values" file: the user
// id found in it lies inside the text, whatever quotes, keys or NULs it holds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Misc/QuarnConnectSettings.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "fuzz/Support/ExactSizeBuffer.h"
#include "fuzz/Support/SilentConsole.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = [] {
        RuntimeInitialize();
        return SilenceConsole();
    }();
    if (!sStarted)
        return 0;
    const ExactSizeBuffer text(size, data);
    const char* const begin = reinterpret_cast<const char*>(text.Data());
    const core::string id = ExtractLegacyCloudUserId(begin, size);
    if (id.size() > size || memchr(id.c_str(), '"', id.size()) != nullptr)
        __builtin_trap();
    if (!id.empty())
    {
        // The id is the text right after the first key.
        const char* key = static_cast<const char*>(memmem(begin, size, "\"userid\":\"", 10));
        if (!key || memcmp(key + 10, id.c_str(), id.size()) != 0)
            __builtin_trap();
    }
    return 0;
}
