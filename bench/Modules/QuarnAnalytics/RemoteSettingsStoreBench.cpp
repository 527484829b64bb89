// Applying a changed 50 KB remote configuration (hash, parse, conversion
// into the value tree, no listeners) against rapidjson's Document::Parse of
// the same text alone. The hash is cleared before each apply so that every
// apply parses. Goal: at most 2.5 times the baseline's time.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <cstdio>
#include <string>
#include "Modules/QuarnAnalytics/Public/RemoteSettings/RemoteSettingsStore.h"

namespace
{
constexpr size_t kDocumentBytes = 50 * 1024;

// Sections of settings as a configuration server sends them: flags, limits,
// texts, numbers of every width and small lists.
const std::string& RemoteSettingsBenchText()
{
    static const std::string text = [] {
        std::string out = "{\"connect\":{\"enabled\":true,\"limits\":[1,2,3]}";
        char entry[256];
        for (int section = 0; out.size() < kDocumentBytes; ++section)
        {
            std::snprintf(entry, sizeof(entry), ",\"section_%d\":{", section);
            out += entry;
            for (int key = 0; key < 16; ++key)
            {
                std::snprintf(entry, sizeof(entry),
                              "%s\"key_%d\":{\"on\":%s,\"count\":%d,\"big\":%lld,\"ratio\":%.3f,\"label\":\"value %d-%d\",\"list\":[%d,%d,%d]}",
                              key ? "," : "", key, key % 2 ? "true" : "false", key * 7, 3000000000LL + section, key / 3.0, section,
                              key, key, key + 1, key + 2);
                out += entry;
            }
            out += "}";
        }
        out += "}";
        return out;
    }();
    return text;
}

void BM_RemoteSettingsApplyConfiguration(benchmark::State& state)
{
    const core::string text(RemoteSettingsBenchText().c_str(), RemoteSettingsBenchText().size());
    QuarnEngine::Analytics::RemoteSettingsStore* store = QuarnEngine::Analytics::CreateRemoteSettingsStore();
    for (auto _ : state)
    {
        store->ClearHash();
        store->ApplyConfiguration(text, true, true, 200);
    }
    store->Release();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RemoteSettingsApplyConfiguration);

void BM_RemoteSettingsRapidJSONParseBaseline(benchmark::State& state)
{
    const std::string& text = RemoteSettingsBenchText();
    for (auto _ : state)
    {
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RemoteSettingsRapidJSONParseBaseline);
} // namespace
