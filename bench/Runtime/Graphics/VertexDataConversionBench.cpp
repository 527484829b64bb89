// ConvertVertexData of 100,000 vertices against memcpy of the source block in
// one run: positions Float32 x3 -> Float16 x3 with colours Float32 x4 ->
// UNorm8 x4 (goal: at most 4x the memcpy), and the same layout copied in its
// own formats (goal: at most 1.2x).
#include <benchmark/benchmark.h>
#include <cstring>
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"

namespace
{
constexpr uint32_t kVertices = 100000;
constexpr uint32_t kMask = (1u << kShaderChannelPosition) | (1u << kShaderChannelColor);

ChannelFormatTable FloatFormats()
{
    ChannelFormatTable formats = kDefaultChannelFormats;
    formats.channels[kShaderChannelColor] = {kChannelFormatFloat32, 4};
    return formats;
}

ChannelFormatTable PackedFormats()
{
    ChannelFormatTable formats = kDefaultChannelFormats;
    formats.channels[kShaderChannelPosition] = {kChannelFormatFloat16, 3};
    return formats;
}

// Positions and colours with values in range, 28 bytes per vertex.
VertexData MakeSource()
{
    VertexData data;
    data.Resize(kVertices, kMask, 0, kChannelIndexOrder, FloatFormats());
    float* values = reinterpret_cast<float*>(data.GetDataPointer());
    for (uint32_t v = 0; v < kVertices; ++v)
        for (uint32_t i = 0; i < 7; ++i)
            values[v * 7 + i] = float((v * 7 + i) % 997) * (i < 3 ? 0.37f : 0.001f);
    return data;
}

void Convert(benchmark::State& state, const ChannelFormatTable& destinationFormats)
{
    const VertexData source = MakeSource();
    VertexData destination;
    destination.Resize(kVertices, kMask, 0, kChannelIndexOrder, destinationFormats);
    for (auto _ : state)
    {
        ConvertVertexChannels(kVertices, kMask, source, source.GetDataPointer(), destination, destination.GetDataPointer());
        benchmark::DoNotOptimize(destination.GetDataPointer());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.GetDataSize()));
}

void BM_SourceBlockMemcpy(benchmark::State& state)
{
    const VertexData source = MakeSource();
    VertexData destination;
    destination.Resize(kVertices, kMask, 0, kChannelIndexOrder, FloatFormats());
    for (auto _ : state)
    {
        std::memcpy(destination.GetDataPointer(), source.GetDataPointer(), size_t(source.GetDataSize()));
        benchmark::DoNotOptimize(destination.GetDataPointer());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.GetDataSize()));
}
BENCHMARK(BM_SourceBlockMemcpy);

void BM_ConvertToHalfPositionsAndByteColors(benchmark::State& state)
{
    Convert(state, PackedFormats());
}
BENCHMARK(BM_ConvertToHalfPositionsAndByteColors);

void BM_ConvertSameFormats(benchmark::State& state)
{
    Convert(state, FloatFormats());
}
BENCHMARK(BM_ConvertSameFormats);
} // namespace
