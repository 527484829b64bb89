// Arbitrary text as a downloaded remote configuration: applied to a store
// with a section listener and a registered listener, applied again (the
// hash path), then re-parsed after the hash is cleared, and the value tree
// walked. Deep nesting, huge numbers, repeated names and malformed text must
// end in a consistent tree (an array tagged uniform holds one tag), never a
// crash or a read past the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Modules/QuarnAnalytics/RemoteSettings/RemoteSettings.h"
#include "Modules/QuarnAnalytics/Public/RemoteSettings/RemoteSettingsStore.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Threads/Mutex.h"
#include "fuzz/Support/SilentConsole.h"

using namespace QuarnEngine::Analytics;

namespace
{
size_t WalkRemoteSettingsValue(const RemoteSettingsValue& value)
{
    size_t count = 1;
    if (value.tag == kRemoteSettingsArray)
    {
        for (const RemoteSettingsValue& element : value.elements)
        {
            if (element.tag != value.elements[0].tag)
                abort();
        }
    }
    if ((value.tag == kRemoteSettingsObject) != (value.members != nullptr))
        abort();
    for (const RemoteSettingsValue& element : value.elements)
        count += WalkRemoteSettingsValue(element);
    if (value.members)
    {
        for (const auto& member : *value.members)
            count += WalkRemoteSettingsValue(member.second);
    }
    return count;
}

void OnFuzzSection(void* count, const core::string&, JSONRead&, bool, bool present)
{
    *static_cast<size_t*>(count) += present ? 1 : 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = [] {
        RuntimeInitialize();
        return SilenceConsole();
    }();
    if (!sStarted)
        return 0;
    const core::string text(reinterpret_cast<const char*>(data), size);

    RemoteSettingsStore* store = CreateRemoteSettingsStore();
    size_t present = 0;
    store->RegisterSectionListener("connect", &OnFuzzSection, &present);
    RemoteSettings listener;
    listener.Init("prefs", nullptr, &present);
    listener.Register(store);

    store->ApplyConfiguration(text, true, true, 200);
    store->ApplyConfiguration(text, true, true, 200);
    store->ClearHash();
    store->ApplyConfiguration(text, false, true, 200);
    {
        Mutex::AutoLock lock(store->GetMutex());
        size_t nodes = 0;
        for (const auto& member : store->GetValues())
            nodes += WalkRemoteSettingsValue(member.second);
        if (listener.GetSectionValues() && !FindRemoteSettingsObject(store->GetValues(), "prefs"))
            abort();
        (void)nodes;
    }
    listener.Unregister();
    store->Release();
    return 0;
}
