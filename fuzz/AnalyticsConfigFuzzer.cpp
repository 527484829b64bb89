// Arbitrary text as an analytics configuration document and as the persisted
// analytics values: read over records that already hold values, as the
// analytics core reads each new document. Malformed text, wrong member
// kinds, long lists and repeated names must end in kept or replaced fields,
// never a crash or a read past the text; the values written back must read
// again.
#include <cstddef>
#include <cstdint>
#include <string>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/QuarnAnalytics/Public/RemoteSettings/ConfigValue.h"
#include "Modules/QuarnAnalytics/RemoteSettings/PersistentValues.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "fuzz/Support/SilentConsole.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = [] {
        RuntimeInitialize();
        return SilenceConsole();
    }();
    if (!sStarted)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    ConfigValue value;
    {
        JSONRead reader(text.c_str(), 0);
        ReadConfigValue(reader, value, "connect");
    }
    {
        // The same text as the "analytics" section's limit maps.
        JSONRead reader(text.c_str(), 0);
        ReadNamedLimitEventConfig(reader, value.events.limits, "custom_limits");
    }

    QuarnEngine::Analytics::PersistentValues values;
    if (ReadPersistentValuesFromText(values, core::string(text.c_str(), text.size())))
    {
        const core::string written = PersistentValuesToText(values);
        QuarnEngine::Analytics::PersistentValues again;
        if (!ReadPersistentValuesFromText(again, written) || PersistentValuesToText(again) != written)
            __builtin_trap();
    }
    return 0;
}
