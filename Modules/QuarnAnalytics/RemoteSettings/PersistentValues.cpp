#include "Modules/QuarnAnalytics/RemoteSettings/PersistentValues.h"
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Modules/QuarnAnalytics/RemoteSettings/PairArrayRead.h"
#include "Runtime/Containers/TriviallyRelocatable.h"

namespace
{
// One map entry as it is written: {"first": name, "second": n}.
struct RegisteredEventEntry
{
    static const char* GetTypeString() { return "pair"; }
    core::string first;
    int32_t second = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
} // namespace

template <>
struct IsTriviallyRelocatable<RegisteredEventEntry> : std::true_type
{
};

namespace
{

// Read as the list form of the limit maps, with integer values.
void ReadRegisteredEvents(JSONRead& reader, QuarnEngine::Analytics::RegisteredEvents& map)
{
    JSONRead::MemberScope scope;
    if (!reader.BeginMember("registered_events", 0, "map", false, scope))
        return;
    ReadPairArrayIntoMap(reader, map, [&](int32_t& value) { reader.TransferInt32(value, "second"); });
    reader.EndMember(scope);
}
} // namespace

namespace QuarnEngine
{
namespace Analytics
{
BasePersistentValues::BasePersistentValues()
    : configEtag(kMemCloudService)
    , engineVersion(kMemCloudService)
    , appVersion(kMemCloudService)
    , registeredEvents(LabelledAllocator<std::pair<const core::string, int32_t>>(kMemCloudService))
{
}

void BasePersistentValues::Reset()
{
    configEtag.clear();
    appInfoHash = 0;
    appInstalled = false;
}

void BasePersistentValues::Read(JSONRead& reader)
{
    reader.TransferString(configEtag, "config_etag");
    reader.TransferUInt32(appInfoHash, "app_info_hash");
    reader.TransferBool(appInstalled, "app_installed");
    reader.TransferString(engineVersion, "engine_ver");
    reader.TransferString(appVersion, "app_ver");
    ReadRegisteredEvents(reader, registeredEvents);
}

void BasePersistentValues::Write(JSONWrite& writer)
{
    writer.TransferString(configEtag, "config_etag");
    writer.TransferUInt32(appInfoHash, "app_info_hash");
    writer.TransferBool(appInstalled, "app_installed");
    writer.TransferString(engineVersion, "engine_ver");
    writer.TransferString(appVersion, "app_ver");
    dynamic_array<RegisteredEventEntry> entries(kMemTempAlloc);
    entries.reserve(registeredEvents.size());
    for (const auto& [name, value] : registeredEvents)
    {
        RegisteredEventEntry& entry = entries.emplace_back();
        entry.first = name;
        entry.second = value;
    }
    writer.Transfer(entries, "registered_events");
}
} // namespace Analytics
} // namespace QuarnEngine

bool ReadPersistentValuesFromText(QuarnEngine::Analytics::BasePersistentValues& values, const core::string& text)
{
    if (text.empty())
        return false;
    JSONRead reader(text.c_str(), 0);
    values.Read(reader);
    return true;
}

core::string PersistentValuesToText(QuarnEngine::Analytics::BasePersistentValues& values)
{
    JSONWrite writer(0);
    values.Write(writer);
    core::string text(kMemCloudService);
    writer.OutputToString(text, false);
    return text;
}
