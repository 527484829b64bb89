// Boot configuration text and arguments from arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Bootstrap/BootConfigOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first NUL (if any) ends the file text; what follows, split at NULs,
    // becomes the arguments.
    char* copy = static_cast<char*>(malloc(size + 1));
    if (!copy)
        return 0;
    if (size)
        memcpy(copy, data, size);
    copy[size] = '\0';

    const char* arguments[16];
    int argumentCount = 0;
    size_t pos = strlen(copy);
    while (pos < size && argumentCount < 16)
    {
        ++pos;
        arguments[argumentCount++] = copy + pos;
        pos += strlen(copy + pos);
    }

    BootConfigData config;
    config.Parse(arguments, argumentCount, copy);
    for (uint32_t k = 0; k < config.GetKeyCount(); ++k)
    {
        const char* key = config.GetKeyAt(k);
        const uint32_t count = config.GetValueCount(key);
        for (uint32_t v = 0; v <= count; ++v)
        {
            const BootConfigIntOption intOption(key, 1, &config);
            const BootConfigUIntOption uintOption(key, 1, &config);
            const BootConfigBoolOption boolOption(key, false, &config);
            (void)intOption.Get(v);
            (void)uintOption.Get(v);
            (void)boolOption.Get(v);
            const char* value = config.GetValue(key, v);
            if ((v < count) != (value != nullptr))
                abort();
        }
    }
    free(copy);
    return 0;
}
