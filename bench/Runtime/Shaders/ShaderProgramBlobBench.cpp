// Unpacking the running platform's programs of a 200-variant shader asset
// (slice choice, LZ4 decompression, the entry table check and every entry
// looked up) against LZ4_decompress_safe of the same slice alone, same run
// (goal: at most 4x).
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Shaders/ShaderProgramBlob.h"

namespace
{
// Builds a synthetic program blob, compresses it into a two-platform asset, and times unpacking it
// against raw LZ4 decompression. The asset is created once on first use and is constant
// afterwards, so both benchmarks read the same compressed bytes. The unpacking loop chooses the
// slice, decompresses it and walks its entries, while the baseline decompresses that slice only.
// Both report throughput in decompressed bytes, which makes their rates directly comparable.
constexpr uint32_t kBenchVariants = 200;

// 200 GLSL-like entries of about 1.5 KiB each, alike enough to compress the
// way compiled variants of one pass do.
std::vector<uint8_t> MakeBenchProgramBlob()
{
    std::vector<std::string> entries;
    for (uint32_t i = 0; i < kBenchVariants; ++i)
    {
        std::string text = "#version 300 es\n#define VARIANT " + std::to_string(i) + "\n";
        for (int line = 0; line < 40; ++line)
        {
            char row[64];
            // The longest row, "_Param16_39", takes 32 characters plus the terminator, well within
            // the buffer. Variants 17 apart, such as 0 and 17, share all their rows and differ
            // only in the VARIANT line.
            std::snprintf(row, sizeof(row), "uniform highp vec4 _Param%u_%d;\n", i % 17, line);
            text += row;
        }
        entries.push_back(text);
    }
    // Reserves the header: a 4-byte count and 8 bytes per entry, 4 + 8 * 200 = 1604 bytes.
    std::vector<uint8_t> blob(4 + 8 * entries.size());
    uint32_t count = kBenchVariants;
    std::memcpy(blob.data(), &count, 4);
    // Offsets count from the start of the blob, so the first entry begins right after the header,
    // at 1604.
    uint32_t offset = static_cast<uint32_t>(blob.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const uint32_t size = static_cast<uint32_t>(entries[i].size());
        // Each table record is an offset followed by a size; entry 1 has them at bytes 12 and 16.
        std::memcpy(blob.data() + 4 + 8 * i, &offset, 4);
        std::memcpy(blob.data() + 8 + 8 * i, &size, 4);
        offset += size;
    }
    // Texts are appended without gaps in table order, which is what makes the running offsets
    // above correct.
    for (const std::string& entry : entries)
        blob.insert(blob.end(), entry.begin(), entry.end());
    return blob;
}

struct BenchProgramAsset
{
    ShaderPlatformPrograms programs{kMemTempAlloc};
    uint32_t rawSize = 0;

    BenchProgramAsset()
    {
        const std::vector<uint8_t> raw = MakeBenchProgramBlob();
        rawSize = static_cast<uint32_t>(raw.size());
        // LZ4_compressBound gives the worst-case size, so compression cannot run out of room even
        // if the data does not shrink.
        std::vector<char> packed(static_cast<size_t>(LZ4_compressBound(static_cast<int>(raw.size()))));
        const int packedSize = LZ4_compress_default(reinterpret_cast<const char*>(raw.data()), packed.data(), static_cast<int>(raw.size()),
                                                    static_cast<int>(packed.size()));
        // A second platform ahead of the device's, as content builds carry.
        programs.platforms.push_back(5);
        // The four arrays run in parallel, one element per platform. This first platform has an
        // empty slice, so the second one also starts at offset 0.
        programs.offsets.push_back(0);
        programs.compressedLengths.push_back(0);
        programs.decompressedLengths.push_back(0);
        programs.platforms.push_back(9);
        programs.offsets.push_back(0);
        programs.compressedLengths.push_back(static_cast<uint32_t>(packedSize));
        programs.decompressedLengths.push_back(rawSize);
        // Cuts the storage to the bytes really produced, dropping the unused rest of the
        // worst-case buffer.
        programs.compressedBlob.resize(static_cast<size_t>(packedSize));
        std::memcpy(programs.compressedBlob.data(), packed.data(), static_cast<size_t>(packedSize));
    }
};

const BenchProgramAsset& GetBenchProgramAsset()
{
    static const BenchProgramAsset asset;
    return asset;
}

void BM_UnpackProgramBlobOf200Variants(benchmark::State& state)
{
    const BenchProgramAsset& asset = GetBenchProgramAsset();
    // Declared outside the loop, so every iteration unpacks into the same array.
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    for (auto _ : state)
    {
        // The slice is chosen again in each iteration because that choice belongs to the measured
        // work.
        const int32_t index = SelectShaderPlatformIndex(11, asset.programs);
        if (!UnpackProgramBlob(asset.programs, index, "Bench", blob))
            state.SkipWithError("the slice did not unpack");
        uint64_t total = 0;
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        // The walk has no count of its own and ends when the lookup reports no entry at that
        // index. Summing the sizes gives the loop a result that depends on every lookup.
        for (uint32_t i = 0; GetProgramBlobEntry(blob, i, data, size); ++i)
            total += size;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * asset.rawSize);
}
BENCHMARK(BM_UnpackProgramBlobOf200Variants);

void BM_Lz4DecompressSafeOfTheSliceAlone(benchmark::State& state)
{
    const BenchProgramAsset& asset = GetBenchProgramAsset();
    // Sized to the exact decompressed length and allocated before timing starts.
    std::vector<char> out(asset.rawSize);
    for (auto _ : state)
    {
        // Index 1 is the platform with the real slice. Its offset is 0, so the blob's start can be
        // passed directly.
        const int produced = LZ4_decompress_safe(reinterpret_cast<const char*>(asset.programs.compressedBlob.data()), out.data(),
                                                 static_cast<int>(asset.programs.compressedLengths[1]), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(produced);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * asset.rawSize);
}
BENCHMARK(BM_Lz4DecompressSafeOfTheSliceAlone);
} // namespace
