// Reading about 1 MiB of JSON. Goal: a JSONRead built over a fresh copy of
// the text reaches at least 0.75x the throughput of RapidJSON's in-situ parse
// (default pool allocator) of a fresh copy, and reading every member into
// native values then takes at most as long again. simdjson's parse is the
// ceiling beside them.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include <rapidjson/document.h>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "bench/Modules/JSONSerialize/JSONBenchDocument.h"
#if QUARN_HAVE_SIMDJSON
#include <simdjson.h>
#endif

namespace
{
// A fresh NUL-terminated copy of the text per iteration, as both readers
// write into what they parse.
char* FreshCopy(std::vector<char>& buffer)
{
    const std::string& text = GetJSONBenchText();
    buffer.resize(text.size() + 1);
    memcpy(buffer.data(), text.c_str(), text.size() + 1);
    return buffer.data();
}

void SetJSONBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * GetJSONBenchText().size()));
}

void BM_RapidJSONParseInsitu(benchmark::State& state)
{
    std::vector<char> buffer;
    for (auto _ : state)
    {
        rapidjson::Document document;
        document.ParseInsitu(FreshCopy(buffer));
        benchmark::DoNotOptimize(document.HasParseError());
    }
    SetJSONBytes(state);
}

// Beside the baseline: RapidJSON's own parse with the reader's flags (the
// iterative parser, NaN and infinities) on its pool allocator, which tells
// the flags' share of the gap from the share of per-value temporary memory.
void BM_RapidJSONParseInsituReaderFlags(benchmark::State& state)
{
    std::vector<char> buffer;
    for (auto _ : state)
    {
        rapidjson::Document document;
        document.ParseInsitu<rapidjson::kParseNanAndInfFlag | rapidjson::kParseIterativeFlag>(FreshCopy(buffer));
        benchmark::DoNotOptimize(document.HasParseError());
    }
    SetJSONBytes(state);
}

void BM_JSONReadParse(benchmark::State& state)
{
    std::vector<char> buffer;
    for (auto _ : state)
    {
        JSONRead reader(FreshCopy(buffer), 0, true);
        benchmark::DoNotOptimize(reader.HasParseError());
    }
    SetJSONBytes(state);
}

void BM_JSONReadParseAndMembers(benchmark::State& state)
{
    std::vector<char> buffer;
    std::vector<JSONBenchItem> items;
    for (auto _ : state)
    {
        JSONRead reader(FreshCopy(buffer), 0, true);
        reader.Transfer(items, "items");
        benchmark::DoNotOptimize(items.data());
    }
    if (items.size() != GetJSONBenchItems().size() || items.back().m_Values.size() != 8)
        state.SkipWithError("the members did not read back");
    SetJSONBytes(state);
}

#if QUARN_HAVE_SIMDJSON
void BM_SimdjsonParse(benchmark::State& state)
{
    const simdjson::padded_string text(GetJSONBenchText());
    simdjson::dom::parser parser;
    for (auto _ : state)
    {
        simdjson::dom::element root;
        benchmark::DoNotOptimize(parser.parse(text).get(root));
    }
    SetJSONBytes(state);
}
BENCHMARK(BM_SimdjsonParse);
#endif
} // namespace

BENCHMARK(BM_RapidJSONParseInsitu);
BENCHMARK(BM_RapidJSONParseInsituReaderFlags);
BENCHMARK(BM_JSONReadParse);
BENCHMARK(BM_JSONReadParseAndMembers);
