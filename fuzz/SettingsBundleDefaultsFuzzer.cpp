// The Settings folder's reader over arbitrary panes: the bytes split at NULs
// are the panes "Root", "1", "2", ...; any other name is a missing pane. What
// it collects is sorted by key, one entry per key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "PlatformDependent/iPhonePlayer/SettingsBundleDefaults.h"

namespace
{
struct FuzzPanes
{
    std::vector<core::string> texts;
};

SettingsPaneRead ReadFuzzPane(void* context, const core::string& name, core::string& text, core::string&)
{
    const FuzzPanes& panes = *static_cast<const FuzzPanes*>(context);
    size_t index = 0;
    if (!name.equals("Root"))
    {
        char* end = nullptr;
        const unsigned long number = strtoul(name.c_str(), &end, 10);
        if (name.empty() || *end != '\0' || number >= panes.texts.size())
            return SettingsPaneRead::kMissing;
        index = number;
    }
    text = panes.texts[index];
    return SettingsPaneRead::kRead;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzPanes panes;
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i)
    {
        if (i == size || text[i] == '\0')
        {
            panes.texts.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    PlayerPrefsEntries defaults;
    CollectSettingsDefaults(&ReadFuzzPane, &panes, defaults);
    for (size_t i = 1; i < defaults.size(); ++i)
    {
        if (defaults[i - 1].key.compare(defaults[i].key) >= 0)
            abort();
    }
    return 0;
}
