// Writing the benchmark document. Goal: JSONWrite's field routines and a
// compact OutputToString (the tree is built first) reach at least 0.6x the
// throughput of RapidJSON's Writer<StringBuffer> streaming the same values.
#include <benchmark/benchmark.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "bench/Modules/JSONSerialize/JSONBenchDocument.h"

namespace
{
// Counts the size of the shared text for each iteration, whatever the row itself produced. The
// rows can so be compared in bytes per second, even the one that builds a tree and prints nothing.
void SetJSONWriteBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * GetJSONBenchText().size()));
}

// The calls spell out by hand what JSONBenchItem::Transfer does through the writer. A member
// added, renamed or moved there must be changed here too, or the baseline no longer writes the
// same document.
void BM_RapidJSONWriterStream(benchmark::State& state)
{
    const std::vector<JSONBenchItem>& items = GetJSONBenchItems();
    size_t size = 0;
    for (auto _ : state)
    {
        // A new buffer each iteration, so its growth is part of the baseline's time.
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        writer.Key("items");
        writer.StartArray();
        for (const JSONBenchItem& item : items)
        {
            writer.StartObject();
            writer.Key("id");
            writer.Int(item.m_Id);
            writer.Key("weight");
            writer.Double(item.m_Weight);
            writer.Key("name");
            writer.String(item.m_Name.c_str());
            writer.Key("position");
            writer.StartObject();
            writer.Key("x");
            writer.Double(item.m_Position.x);
            writer.Key("y");
            writer.Double(item.m_Position.y);
            writer.Key("z");
            writer.Double(item.m_Position.z);
            writer.EndObject();
            writer.Key("values");
            writer.StartArray();
            for (int32_t value : item.m_Values)
                writer.Int(value);
            writer.EndArray();
            writer.EndObject();
        }
        writer.EndArray();
        writer.EndObject();
        // Kept outside the loop for the check after it, which then costs no measured time.
        size = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    // Compares lengths only, so it catches a missing member or a number printed with more digits,
    // but not two members in swapped order.
    if (size != GetJSONBenchText().size())
        state.SkipWithError("the baseline wrote another document");
    SetJSONWriteBytes(state);
}

void BM_JSONWriteToString(benchmark::State& state)
{
    std::vector<JSONBenchItem>& items = const_cast<std::vector<JSONBenchItem>&>(GetJSONBenchItems());
    core::string out;
    for (auto _ : state)
    {
        // The writer lives for one iteration, so building and freeing its tree are both timed
        // along with the printing.
        JSONWrite writer;
        writer.Transfer(items, "items");
        writer.OutputToString(out, false);
        benchmark::DoNotOptimize(out.c_str());
    }
    SetJSONWriteBytes(state);
}

// The two halves of BM_JSONWriteToString, to tell where its time goes:
// building and freeing the tree, and printing a finished one.
void BM_JSONWriteTreeOnly(benchmark::State& state)
{
    std::vector<JSONBenchItem>& items = const_cast<std::vector<JSONBenchItem>&>(GetJSONBenchItems());
    for (auto _ : state)
    {
        JSONWrite writer;
        writer.Transfer(items, "items");
        // Nothing is printed here, so the node's address is handed out to keep the tree's
        // construction from being optimised away.
        benchmark::DoNotOptimize(&writer.GetCurrentNode());
    }
    SetJSONWriteBytes(state);
}

void BM_JSONWriteOutputOnly(benchmark::State& state)
{
    // The tree is built once, before the timed loop, and every iteration prints that same tree.
    JSONWrite writer;
    writer.Transfer(const_cast<std::vector<JSONBenchItem>&>(GetJSONBenchItems()), "items");
    core::string out;
    for (auto _ : state)
    {
        writer.OutputToString(out, false);
        benchmark::DoNotOptimize(out.c_str());
    }
    // Checks the last print byte for byte. Since the string is reused, this also shows that
    // OutputToString replaces its content and does not append to it.
    if (std::string(out.c_str(), out.size()) != GetJSONBenchText())
        state.SkipWithError("the tree printed another document");
    SetJSONWriteBytes(state);
}
} // namespace

BENCHMARK(BM_RapidJSONWriterStream);
BENCHMARK(BM_JSONWriteToString);
BENCHMARK(BM_JSONWriteTreeOnly);
BENCHMARK(BM_JSONWriteOutputOnly);
