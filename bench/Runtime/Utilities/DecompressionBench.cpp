// Block decoding through the archive's decoders against the libraries' own
// calls on the same data: LZ4 in 128 KiB blocks, LZMA whole and in 64 KiB
// streamed steps.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <lz4.h>
#include <lz4hc.h>
#include <lzma/LzmaDec.h>
#include <lzma/LzmaEnc.h>
#include <vector>
#include "Runtime/Utilities/Compression/Compression.h"

namespace
{
// With kBlockCount this makes 2 MiB of plain data per LZ4 iteration, the figure used for the
// reported throughput.
constexpr size_t kBlockSize = 128 * 1024;
constexpr size_t kBlockCount = 16;
constexpr size_t kLzmaSize = 1 << 20;
// Divides kLzmaSize into 16 steps when each step fills its output completely.
constexpr size_t kStreamStep = 64 * 1024;

// A request for zero bytes is raised to one, because malloc(0) may return null and the caller
// could take that for a failed allocation.
void* RawAlloc(void*, size_t size) { return std::malloc(size ? size : 1); }
void RawFree(void*, void* address) { std::free(address); }
ISzAlloc gRawAllocator = {RawAlloc, RawFree};

// Game-like content: runs of structure with some noise.
std::vector<uint8_t> Content(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = 1;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1664525u + 1013904223u;
        // In each group of 64 bytes the first 40 repeat one value and the other 24 are noise from
        // 0 to 31. Byte 100 is at position 36 of group 1, so it is 1; byte 110 is at position 46
        // and takes the top five bits of state.
        bytes[i] = (i % 64 < 40) ? static_cast<uint8_t>(i / 64 % 23) : static_cast<uint8_t>(state >> 27);
    }
    return bytes;
}

// Each packed entry decodes on its own to kBlockSize bytes, and all of them decode into the same
// out buffer, one after another.
struct Lz4Blocks
{
    std::vector<std::vector<char>> packed;
    std::vector<char> out = std::vector<char>(kBlockSize);
};

const Lz4Blocks& GetLz4Blocks()
{
    static Lz4Blocks blocks = [] {
        Lz4Blocks made;
        const std::vector<uint8_t> content = Content(kBlockSize * kBlockCount);
        for (size_t b = 0; b < kBlockCount; ++b)
        {
            // LZ4_compressBound gives the worst-case size, so the compression can't run out of
            // room. The buffer is then cut to the real size, because the decoders take
            // packed.size() as the exact length of the block.
            std::vector<char> packed(LZ4_compressBound(kBlockSize));
            const int size = LZ4_compress_HC(reinterpret_cast<const char*>(content.data() + b * kBlockSize), packed.data(), kBlockSize,
                                             static_cast<int>(packed.size()), LZ4HC_CLEVEL_DEFAULT);
            packed.resize(size);
            made.packed.push_back(packed);
        }
        return made;
    }();
    return blocks;
}

struct LzmaData
{
    std::vector<uint8_t> packed; // properties, then the coded data
    std::vector<uint8_t> out = std::vector<uint8_t>(kLzmaSize);
};

// Encodes the content once. The first 5 bytes of packed are the LZMA properties and the coded data
// starts at offset 5; the raw benchmarks split the buffer there.
const LzmaData& GetLzma()
{
    static LzmaData data = [] {
        LzmaData made;
        const std::vector<uint8_t> content = Content(kLzmaSize);
        CLzmaEncProps props;
        LzmaEncProps_Init(&props);
        // A dictionary as large as the content lets matches reach back to its very start.
        props.dictSize = 1 << 20;
        made.packed.resize(kLzmaSize + kLzmaSize / 2);
        // Holds the room behind the properties on entry and the coded length on return, which is
        // why 5 is subtracted here and added again in the resize.
        SizeT written = made.packed.size() - 5;
        SizeT propsSize = 5;
        LzmaEncode(made.packed.data() + 5, &written, content.data(), content.size(), &props, made.packed.data(), &propsSize, 0, nullptr,
                   &gRawAllocator, &gRawAllocator);
        made.packed.resize(written + 5);
        return made;
    }();
    return data;
}

void Lz4Raw(benchmark::State& state)
{
    // A private copy, because decoding writes to out while the shared blocks are const. It is made
    // before the timed loop.
    Lz4Blocks blocks = GetLz4Blocks();
    for (auto _ : state)
    {
        for (const std::vector<char>& packed : blocks.packed)
            benchmark::DoNotOptimize(LZ4_decompress_safe(packed.data(), blocks.out.data(), static_cast<int>(packed.size()), kBlockSize));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockSize * kBlockCount);
}

void Lz4ThroughDecoder(benchmark::State& state)
{
    Lz4Blocks blocks = GetLz4Blocks();
    IDecompressor* decoder = CreateDecompressor(kCompressionLZ4HC, kMemDefault);
    for (auto _ : state)
    {
        for (const std::vector<char>& packed : blocks.packed)
        {
            // Both sizes are passed by address and so may be changed by the call; they are set
            // again for every block.
            uint64_t srcSize = packed.size();
            uint64_t dstSize = kBlockSize;
            benchmark::DoNotOptimize(decoder->DecompressMemory(packed.data(), &srcSize, blocks.out.data(), &dstSize));
        }
    }
    DestroyDecompressor(decoder, kMemDefault);
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockSize * kBlockCount);
}

void LzmaOneShotRaw(benchmark::State& state)
{
    LzmaData data = GetLzma();
    for (auto _ : state)
    {
        // In and out values as well: produced is the output room and then the bytes written,
        // consumed the input length and then the bytes used. Without the reset, a short result
        // would limit the next iteration.
        SizeT produced = kLzmaSize;
        SizeT consumed = data.packed.size() - 5;
        ELzmaStatus status;
        benchmark::DoNotOptimize(LzmaDecode(data.out.data(), &produced, data.packed.data() + 5, &consumed, data.packed.data(), 5, LZMA_FINISH_ANY,
                                            &status, &gRawAllocator));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLzmaSize);
}

void LzmaOneShotThroughDecoder(benchmark::State& state)
{
    LzmaData data = GetLzma();
    IDecompressor* decoder = CreateDecompressor(kCompressionLZMA, kMemDefault);
    for (auto _ : state)
    {
        // Covers the whole buffer including the 5 property bytes, which the raw call receives as a
        // separate argument.
        uint64_t srcSize = data.packed.size();
        uint64_t dstSize = kLzmaSize;
        benchmark::DoNotOptimize(decoder->DecompressMemory(data.packed.data(), &srcSize, data.out.data(), &dstSize));
    }
    DestroyDecompressor(decoder, kMemDefault);
    state.SetBytesProcessed(int64_t(state.iterations()) * kLzmaSize);
}

void LzmaStreamedRaw(benchmark::State& state)
{
    LzmaData data = GetLzma();
    for (auto _ : state)
    {
        CLzmaDec decoder;
        // The order is fixed: Construct clears the pointers, Allocate reads the properties and
        // gets the tables and dictionary, and Init prepares for a new stream. This and the
        // matching Free are repeated per iteration and count in the time.
        LzmaDec_Construct(&decoder);
        LzmaDec_Allocate(&decoder, data.packed.data(), 5, &gRawAllocator);
        LzmaDec_Init(&decoder);
        size_t consumed = 5;
        size_t produced = 0;
        while (produced < kLzmaSize)
        {
            // On entry room is the space offered, at most 64 KiB and never past the end of out; on
            // return it is the number of bytes produced. available likewise goes from input left
            // to input used, so both positions advance by what was really done.
            SizeT room = std::min(kStreamStep, kLzmaSize - produced);
            SizeT available = data.packed.size() - consumed;
            ELzmaStatus status;
            LzmaDec_DecodeToBuf(&decoder, data.out.data() + produced, &room, data.packed.data() + consumed, &available, LZMA_FINISH_ANY, &status);
            consumed += available;
            produced += room;
            // A step without output would repeat forever, since produced would never reach
            // kLzmaSize.
            if (room == 0)
                break;
        }
        LzmaDec_Free(&decoder, &gRawAllocator);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLzmaSize);
}

void LzmaStreamedThroughDecoder(benchmark::State& state)
{
    LzmaData data = GetLzma();
    IDecompressor* decoder = CreateDecompressor(kCompressionLZMA, kMemDefault);
    void* stream = nullptr;
    for (auto _ : state)
    {
        decoder->CreateStreamState(&stream);
        // Starts at 0, not at 5 as in the raw loop, because this decoder is given the property
        // bytes as part of the stream.
        uint64_t consumed = 0;
        uint64_t produced = 0;
        while (produced < kLzmaSize)
        {
            uint64_t srcSize = data.packed.size() - consumed;
            uint64_t dstSize = std::min<uint64_t>(kStreamStep, kLzmaSize - produced);
            // Stops on a reported failure and also on a step that yields nothing, which would
            // otherwise keep the loop running without end.
            if (!decoder->DecompressStream(stream, data.packed.data() + consumed, &srcSize, data.out.data() + produced, &dstSize, false) || dstSize == 0)
                break;
            consumed += srcSize;
            produced += dstSize;
        }
    }
    decoder->ReleaseStreamState(stream);
    DestroyDecompressor(decoder, kMemDefault);
    state.SetBytesProcessed(int64_t(state.iterations()) * kLzmaSize);
}
}

BENCHMARK(Lz4Raw);
BENCHMARK(Lz4ThroughDecoder);
BENCHMARK(LzmaOneShotRaw);
BENCHMARK(LzmaOneShotThroughDecoder);
BENCHMARK(LzmaStreamedRaw);
BENCHMARK(LzmaStreamedThroughDecoder);
