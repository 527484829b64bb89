// Variant choice and blob-entry reading against baselines in the same run:
// Program::SelectVariant on a warm cache of 64 variants against
// std::unordered_map keyed by the 40-byte keyword set with the same XXH32
// hash (goal: at most 1x); LoadSubProgramFromBlobEntry of a 2 KiB entry
// against a memcpy of its code plus its names into std::strings (goal: at
// most 3x).
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxGenericHash.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramBlobEntry.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"

namespace
{
// Times two independent jobs, each next to a plain baseline: choosing a program variant by keyword
// set, and reading one serialized blob entry. The first pair cycles through the same generated
// keyword sets, once through Program and once through a hash map. The second pair shares a single
// entry, assembled in memory on first use and constant afterwards. Setup such as creating
// variants, filling the map and building the entry is done before the timed loops start.
constexpr int kBenchVariantCount = 64;

// Enables two keywords per variant: variant 5 gets 5 and 202, variant 6 gets 6 and 200. The second
// keyword is shared by about a third of the variants, so the first one is what keeps the sets
// distinct.
ShaderKeywordSet BenchKeys(int variant)
{
    ShaderKeywordSet keys;
    keys.Enable(variant);
    keys.Enable(200 + variant % 3);
    return keys;
}

struct KeywordSetStdHash
{
    // Hashes the whole word array, so sets with equal words get equal hashes, as the map requires.
    size_t operator()(const ShaderKeywordSet& set) const { return GfxGenericHashBytes(set.words, sizeof(set.words)); }
};

void BM_SelectVariantWarmCache(benchmark::State& state)
{
    GfxDeviceNull device;
    // Remembers the device installed by an earlier benchmark, if there is one, because this
    // benchmark puts its own local device in its place.
    GfxDevice* previous = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&device);
    {
        static const uint8_t kCode[] = {'v', 's'};
        Program* program = Program::Create(1, kBenchVariantCount);
        for (int i = 0; i < kBenchVariantCount; ++i)
            program->AddVariant(SubProgram::Create("Bench", 4, kCode, sizeof(kCode), nullptr, BenchKeys(i)));
        int32_t status = 0;
        // Selects each set once before timing, so the measured loop only repeats requests that
        // were already made.
        for (int i = 0; i < kBenchVariantCount; ++i)
            program->SelectVariant(BenchKeys(i), nullptr, status);
        int next = 0;
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(program->SelectVariant(BenchKeys(next), nullptr, status));
            // The mask wraps 63 + 1 = 64 back to 0. This works only while the variant count is a
            // power of two.
            next = (next + 1) & (kBenchVariantCount - 1);
        }
        // The program is released while the device it was created under is still installed.
        program->Release();
    }
    // The local device dies when this function returns, so the global pointer must stop referring
    // to it first. With no earlier device this sets null.
    SetGfxDevice(previous);
}
BENCHMARK(BM_SelectVariantWarmCache);

void BM_UnorderedMapKeywordSetBaseline(benchmark::State& state)
{
    std::unordered_map<ShaderKeywordSet, void*, KeywordSetStdHash, ShaderKeywordSetEqual> map;
    // The map's own address serves as a non-null dummy value; only the lookup matters.
    for (int i = 0; i < kBenchVariantCount; ++i)
        map.emplace(BenchKeys(i), &map);
    int next = 0;
    for (auto _ : state)
    {
        // The result is dereferenced without an end check because every set asked for was inserted
        // above.
        benchmark::DoNotOptimize(map.find(BenchKeys(next))->second);
        next = (next + 1) & (kBenchVariantCount - 1);
    }
}
BENCHMARK(BM_UnorderedMapKeywordSetBaseline);

// About 2 KiB: 1.5 KiB of code and a few dozen named records.
struct BenchEntry
{
    std::vector<uint8_t> bytes;
    // Names the baseline copies: one block, twelve values and four textures, 17 in all. The two
    // keyword names are not among them.
    std::vector<std::string> names;
    size_t codeSize = 0;
};

// The entry's bytes written word by word in the blob layout.
class BenchEntryWriter
{
public:
    explicit BenchEntryWriter(std::vector<uint8_t>& out) : m_Out(out) {}
    void Word(uint32_t value)
    {
        // Emits the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02
        // 01.
        for (int i = 0; i < 4; ++i)
            m_Out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    // Writes a length word, the data, then zeros up to the next multiple of four. "DIRECTIONAL"
    // has 11 bytes, so it takes 4 + 11 + 1 = 16. The length word holds the unpadded size.
    void Bytes(const void* data, size_t size)
    {
        Word(static_cast<uint32_t>(size));
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Out.insert(m_Out.end(), bytes, bytes + size);
        // Padding is measured from the start of the whole output, which therefore has to start out
        // empty or already aligned.
        while (m_Out.size() % 4)
            m_Out.push_back(0);
    }
    void String(const std::string& text) { Bytes(text.data(), text.size()); }

private:
    std::vector<uint8_t>& m_Out;
};

const BenchEntry& TwoKilobyteEntry()
{
    static const BenchEntry entry = [] {
        BenchEntry built;
        BenchEntryWriter writer(built.bytes);
        for (uint32_t word : {kGpuProgramBlobCurrentVersion, 4u, 0u, 0u, 0u, 0u})
            writer.Word(word);
        // A count comes before the items it covers, so it has to change together with the strings
        // that follow.
        writer.Word(2);
        writer.String("DIRECTIONAL");
        writer.String("SHADOWS_SCREEN");
        writer.Word(0);
        std::string code(1536, 'x');
        built.codeSize = code.size();
        writer.Bytes(code.data(), code.size());
        writer.Word(0); // requirements
        writer.Word(0); // channels
        writer.Word(2); // blocks
        writer.String("");
        for (uint32_t word : {0u, 0u, 0u})
            writer.Word(word);
        writer.String("PerMaterial");
        built.names.push_back("PerMaterial");
        writer.Word(256);
        writer.Word(12);
        for (uint32_t i = 0; i < 12; ++i)
        {
            built.names.push_back("_BenchValue" + std::to_string(i));
            writer.String(built.names.back());
            // The last word steps by 16 per value, from 0 to 176.
            for (uint32_t word : {0u, 1u, 4u, 0u, 0u, i * 16})
                writer.Word(word);
        }
        writer.Word(0); // structs
        writer.Word(4); // resources
        for (uint32_t i = 0; i < 4; ++i)
        {
            built.names.push_back("_BenchTexture" + std::to_string(i));
            writer.String(built.names.back());
            for (uint32_t word : {0u, i, i, 4u})
                writer.Word(word);
        }
        return built;
    }();
    return entry;
}

void BM_LoadSubProgramFromBlobEntry(benchmark::State& state)
{
    // Has to come before the global keyword map is used to build the keyword space below.
    InitializeShaderKeywords();
    const BenchEntry& entry = TwoKilobyteEntry();
    ShaderKeywordSpace space(GetShaderGlobalKeywordMap());
    for (auto _ : state)
    {
        // Reset for each iteration because the loader receives it by name as a variable of its
        // own, separate from the entry pointers.
        int32_t offset = 0;
        SerializedSubProgram* sub = LoadSubProgramFromBlobEntry(entry.bytes.data(), entry.bytes.data() + entry.bytes.size(), offset, space);
        benchmark::DoNotOptimize(sub);
        // Deleting inside the loop keeps memory from piling up, and its cost is part of the
        // measured time, as freeing the vectors is in the baseline.
        DeleteBlobSubProgram(sub);
    }
    state.SetLabel(std::to_string(entry.bytes.size()) + " bytes");
}
BENCHMARK(BM_LoadSubProgramFromBlobEntry);

void BM_CopyCodeAndNamesBaseline(benchmark::State& state)
{
    const BenchEntry& entry = TwoKilobyteEntry();
    for (auto _ : state)
    {
        std::vector<uint8_t> code(entry.codeSize);
        std::memcpy(code.data(), entry.bytes.data() + 40, entry.codeSize);
        std::vector<std::string> names;
        // Reserving up front keeps regrowth of the vector out of the baseline.
        names.reserve(entry.names.size() + 2);
        for (const std::string& name : entry.names)
            names.emplace_back(name.data(), name.size());
        benchmark::DoNotOptimize(code.data());
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(BM_CopyCodeAndNamesBaseline);
} // namespace
