// Shader property lookups against their standard-library baselines in one
// run: interning an already known name against a std::shared_mutex read lock
// plus std::unordered_map<std::string, int>::find (goal: at most 1x), and
// finding properties by id on a 40-entry sheet against
// std::unordered_map<int, int>::find of the same keys (goal: at most 1x).
#include <benchmark/benchmark.h>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
// Compares two kinds of property lookup with standard containers, all driven by the same fixed
// list of generated names. The first pair resolves a name to an id, the second finds a value by an
// id already resolved. Each benchmark fills its container or interns the names before its loop, so
// the timed lookups are all hits. The loops walk the list in order and start over at its end.
constexpr int kPropertyBenchNames = 40;

const std::vector<std::string>& PropertyBenchTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> built;
        // The factor spreads the numeric suffixes, from 0 for the first name to 39 * 7919 = 308841
        // for the last, so the texts differ in length as well.
        for (int i = 0; i < kPropertyBenchNames; ++i)
            built.push_back("_BenchProperty" + std::to_string(i * 7919));
        return built;
    }();
    return texts;
}

void BM_KnownNameSharedMutexMap(benchmark::State& state)
{
    std::shared_mutex mutex;
    std::unordered_map<std::string, int> ids;
    const std::vector<std::string>& texts = PropertyBenchTexts();
    for (int i = 0; i < kPropertyBenchNames; ++i)
        ids.emplace(texts[i], i);
    size_t next = 0;
    for (auto _ : state)
    {
        // The lock is taken and dropped in each iteration, so its uncontended cost is part of the
        // baseline.
        std::shared_lock lock(mutex);
        const auto found = ids.find(texts[next]);
        benchmark::DoNotOptimize(found->second);
        // Wraps by comparison, since 40 is not a power of two and a bit mask would not visit every
        // name.
        next = next + 1 == texts.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_KnownNameSharedMutexMap);

void BM_KnownNameInterning(benchmark::State& state)
{
    const std::vector<std::string>& texts = PropertyBenchTexts();
    // Interns every name once, so the timed loop meets only known names.
    for (const std::string& text : texts)
        PropertyNameFromString(text.c_str());
    size_t next = 0;
    for (auto _ : state)
    {
        // A fresh object per iteration makes each Init start from the same state.
        FastPropertyName name;
        name.Init(texts[next].c_str());
        benchmark::DoNotOptimize(name.index);
        next = next + 1 == texts.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_KnownNameInterning);

void BM_PropertyIdUnorderedMap(benchmark::State& state)
{
    std::unordered_map<int, int> values;
    std::vector<int> keys;
    for (const std::string& text : PropertyBenchTexts())
    {
        keys.push_back(PropertyNameFromString(text.c_str()));
        // The key is pushed first, so the stored values run from 1 to 40.
        values.emplace(keys.back(), int(keys.size()));
    }
    size_t next = 0;
    for (auto _ : state)
    {
        const auto found = values.find(keys[next]);
        benchmark::DoNotOptimize(found->second);
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_PropertyIdUnorderedMap);

void BM_PropertyIdSheet(benchmark::State& state)
{
    ShaderPropertySheet sheet;
    std::vector<ShaderPropertyID> keys;
    for (const std::string& text : PropertyBenchTexts())
    {
        keys.push_back(PropertyIDFromName(text.c_str()));
        // Stores the same 1 to 40 values as the map baseline, under ids made from the same texts.
        sheet.SetFloat(keys.back(), float(keys.size()));
    }
    size_t next = 0;
    for (auto _ : state)
    {
        const float* found = sheet.FindFloat(keys[next]);
        benchmark::DoNotOptimize(found);
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_PropertyIdSheet);
} // namespace
