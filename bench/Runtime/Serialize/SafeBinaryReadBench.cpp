// The tolerant read of an object whose stored layout has its fields reordered
// and one renamed, against the plain binary read of the same object from its
// running layout, in the same run. Goal: at most 3x the plain read. The
// argument is the length of the object's float array: 32 (the per-field
// lookups dominate) and 4096 (the data dominates). One reader reads every
// object, as a serialized file's objects are read; the reader-per-object case
// makes a reader per object, which learns the stored tree and its plan each
// time. The in-turn cases time both reads within each iteration, so that the
// machine's load changing between two benchmarks cannot skew the ratio:
// tolerant_over_plain is the goal's figure.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/SerializationCaching/ExternalMemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"

namespace
{

// One Transfer template serves both readers.
struct Sample
{
    int32_t m_Id = 0;
    float m_Speed = 0;
    Vector3f m_Position;
    core::string m_Name{kMemString};
    dynamic_array<float> m_Weights{kMemSerialization};
    uint32_t m_Flags = 0;
    uint8_t m_Enabled = 0;

    static const char* GetTypeString() { return "Sample"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Id, "m_Id");
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_Flags, "m_Flags");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
    }
};

// The running layout's bytes.
StoredBytes RunningBytes(int weightCount)
{
    StoredBytes bytes;
    bytes.Put<int32_t>(42).Put<float>(2.5f).Put<float>(1).Put<float>(2).Put<float>(3).PutString("sample object");
    bytes.Put<int32_t>(weightCount);
    for (int i = 0; i < weightCount; ++i)
        bytes.Put<float>(static_cast<float>(i));
    bytes.Put<uint32_t>(7).Put<uint8_t>(1).Align4();
    return bytes;
}

// An older layout as classes change: the id under its old name, position
// stored before speed, the flags after the enabled byte.
void BuildStoredChanged(StoredTreeBuilder& tree, StoredBytes& bytes, int weightCount)
{
    tree.Open("Base", "Sample").Leaf("m_Identifier", "int", 4);
    tree.Open("m_Position", "Vector3f").Leaf("x", "float", 4).Leaf("y", "float", 4).Leaf("z", "float", 4).Close();
    tree.Leaf("m_Speed", "float", 4).String("m_Name");
    tree.Open("m_Weights", "vector").OpenArray().Leaf("data", "float", 4).Close().Close().Align();
    tree.Leaf("m_Enabled", "UInt8", 1).Align().Leaf("m_Flags", "unsigned int", 4).Close();
    bytes.Put<int32_t>(42).Put<float>(1).Put<float>(2).Put<float>(3).Put<float>(2.5f).PutString("sample object");
    bytes.Put<int32_t>(weightCount);
    for (int i = 0; i < weightCount; ++i)
        bytes.Put<float>(static_cast<float>(i));
    bytes.Put<uint8_t>(1).Align4().Put<uint32_t>(7);
}

// The running layout itself: no search ever fails, the floor of the lookups.
void BuildStoredSame(StoredTreeBuilder& tree, StoredBytes& bytes, int weightCount)
{
    tree.Open("Base", "Sample").Leaf("m_Id", "int", 4).Leaf("m_Speed", "float", 4);
    tree.Open("m_Position", "Vector3f").Leaf("x", "float", 4).Leaf("y", "float", 4).Leaf("z", "float", 4).Close();
    tree.String("m_Name");
    tree.Open("m_Weights", "vector").OpenArray().Leaf("data", "float", 4).Close().Close().Align();
    tree.Leaf("m_Flags", "unsigned int", 4).Leaf("m_Enabled", "UInt8", 1).Align().Close();
    bytes = RunningBytes(weightCount);
}

// The worst order: every field moved, the id renamed.
void BuildStoredShuffled(StoredTreeBuilder& tree, StoredBytes& bytes, int weightCount)
{
    tree.Open("Base", "Sample").String("m_Name").Leaf("m_Flags", "unsigned int", 4).Leaf("m_Identifier", "int", 4);
    tree.Open("m_Position", "Vector3f").Leaf("x", "float", 4).Leaf("y", "float", 4).Leaf("z", "float", 4).Close();
    tree.Leaf("m_Speed", "float", 4);
    tree.Open("m_Weights", "vector").OpenArray().Leaf("data", "float", 4).Close().Close().Align();
    tree.Leaf("m_Enabled", "UInt8", 1).Align().Close();
    bytes.PutString("sample object").Put<uint32_t>(7).Put<int32_t>(42).Put<float>(1).Put<float>(2).Put<float>(3).Put<float>(2.5f);
    bytes.Put<int32_t>(weightCount);
    for (int i = 0; i < weightCount; ++i)
        bytes.Put<float>(static_cast<float>(i));
    bytes.Put<uint8_t>(1).Align4();
}

dynamic_array<uint8_t> ToArray(const StoredBytes& bytes)
{
    dynamic_array<uint8_t> out(kMemSerialization);
    out.resize(bytes.Bytes().size());
    for (uint64_t i = 0; i < out.size(); ++i)
        out[i] = bytes.Bytes()[i];
    return out;
}

void BM_PlainBinaryRead(benchmark::State& state)
{
    const dynamic_array<uint8_t> data = ToArray(RunningBytes(static_cast<int>(state.range(0))));
    Sample sample;
    for (auto _ : state)
    {
        BinaryReadTransfer transfer(0, data.data(), data.size(), kMemSerialization);
        transfer.TransferRoot(sample, "Sample");
        benchmark::DoNotOptimize(sample.m_Id);
        if (transfer.HasFailed() || transfer.End() != data.size())
            state.SkipWithError("plain read failed");
    }
}
BENCHMARK(BM_PlainBinaryRead)->Arg(32)->Arg(4096);

void RunTolerant(benchmark::State& state, void (*build)(StoredTreeBuilder&, StoredBytes&, int), bool readerPerObject = false)
{
    RegisterAllowNameConversion("Sample", "m_Identifier", "m_Id");
    StoredTreeBuilder tree;
    StoredBytes bytes;
    const int weightCount = static_cast<int>(state.range(0));
    build(tree, bytes, weightCount);
    const dynamic_array<uint8_t> data = ToArray(bytes);
    // The block source of the plain read: the caller's bytes as one block.
    ExternalMemoryCacheReader source(data.data(), data.size());
    Sample sample;
    SafeBinaryRead shared;
    auto readOnce = [&](SafeBinaryRead& transfer) {
        transfer.Init(tree.Root(), 0, static_cast<int64_t>(data.size()), 0, kMemSerialization).InitRead(&source, 0, data.size());
        transfer.TransferRoot(sample, "Sample");
        transfer.GetCachedReader().End();
        benchmark::DoNotOptimize(sample.m_Id);
    };
    for (auto _ : state)
    {
        if (readerPerObject)
        {
            SafeBinaryRead own;
            readOnce(own);
        }
        else
        {
            readOnce(shared);
        }
    }
    if (sample.m_Id != 42 || sample.m_Weights.size() != static_cast<uint64_t>(weightCount) || sample.m_Speed != 2.5f)
        state.SkipWithError("tolerant read gave wrong values");
}

void BM_TolerantReadRenamedReordered(benchmark::State& state) { RunTolerant(state, &BuildStoredChanged); }
BENCHMARK(BM_TolerantReadRenamedReordered)->Arg(32)->Arg(4096);

void BM_TolerantReadSameLayout(benchmark::State& state) { RunTolerant(state, &BuildStoredSame); }
BENCHMARK(BM_TolerantReadSameLayout)->Arg(32)->Arg(4096);

void BM_TolerantReadEveryFieldMoved(benchmark::State& state) { RunTolerant(state, &BuildStoredShuffled); }
BENCHMARK(BM_TolerantReadEveryFieldMoved)->Arg(32)->Arg(4096);

void BM_TolerantReadRenamedReorderedReaderPerObject(benchmark::State& state) { RunTolerant(state, &BuildStoredChanged, true); }
BENCHMARK(BM_TolerantReadRenamedReorderedReaderPerObject)->Arg(32)->Arg(4096);
// Reads in turn, a batch of each per iteration: one read of 32 floats lasts
// about as long as reading the clock, so each batch is timed as a whole.
constexpr int kReadsPerTurn = 64;

void RunTolerantAgainstPlainInTurn(benchmark::State& state, void (*build)(StoredTreeBuilder&, StoredBytes&, int))
{
    using Clock = std::chrono::steady_clock;
    RegisterAllowNameConversion("Sample", "m_Identifier", "m_Id");
    const int weightCount = static_cast<int>(state.range(0));
    StoredTreeBuilder tree;
    StoredBytes bytes;
    build(tree, bytes, weightCount);
    const dynamic_array<uint8_t> stored = ToArray(bytes);
    const dynamic_array<uint8_t> running = ToArray(RunningBytes(weightCount));
    ExternalMemoryCacheReader source(stored.data(), stored.size());
    Sample plainSample;
    Sample tolerantSample;
    SafeBinaryRead reader;
    Clock::duration plain{};
    Clock::duration tolerant{};
    bool plainFailed = false;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kReadsPerTurn; ++i)
        {
            BinaryReadTransfer transfer(0, running.data(), running.size(), kMemSerialization);
            transfer.TransferRoot(plainSample, "Sample");
            benchmark::DoNotOptimize(plainSample.m_Id);
            plainFailed |= transfer.HasFailed() || transfer.End() != running.size();
        }
        const Clock::time_point plainDone = Clock::now();
        for (int i = 0; i < kReadsPerTurn; ++i)
        {
            reader.Init(tree.Root(), 0, static_cast<int64_t>(stored.size()), 0, kMemSerialization).InitRead(&source, 0, stored.size());
            reader.TransferRoot(tolerantSample, "Sample");
            reader.GetCachedReader().End();
            benchmark::DoNotOptimize(tolerantSample.m_Id);
        }
        tolerant += Clock::now() - plainDone;
        plain += plainDone - start;
    }
    if (plainFailed)
        state.SkipWithError("plain read failed");
    if (tolerantSample.m_Id != 42 || tolerantSample.m_Weights.size() != static_cast<uint64_t>(weightCount) || tolerantSample.m_Speed != 2.5f)
        state.SkipWithError("tolerant read gave wrong values");
    state.SetItemsProcessed(state.iterations() * kReadsPerTurn);
    if (plain.count() > 0)
        state.counters["tolerant_over_plain"] = static_cast<double>(tolerant.count()) / static_cast<double>(plain.count());
}

void BM_TolerantRenamedReorderedAgainstPlainInTurn(benchmark::State& state) { RunTolerantAgainstPlainInTurn(state, &BuildStoredChanged); }
BENCHMARK(BM_TolerantRenamedReorderedAgainstPlainInTurn)->Arg(32)->Arg(4096);

void BM_TolerantSameLayoutAgainstPlainInTurn(benchmark::State& state) { RunTolerantAgainstPlainInTurn(state, &BuildStoredSame); }
BENCHMARK(BM_TolerantSameLayoutAgainstPlainInTurn)->Arg(32)->Arg(4096);
} // namespace
