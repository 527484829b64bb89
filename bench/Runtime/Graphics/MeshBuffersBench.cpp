// Uploading a mesh of 65,536 vertices (position and normal in one stream,
// uv0 in a second) and 98,304 16-bit indices to the null device (its log
// off) against one memcpy of the same vertex and index bytes, in one run
// (goals: at most 1.5x memcpy, and 3x with a quad sub-mesh's triangle-list
// conversion). The null device copies every upload into its own buffer and
// folds the bytes into its frame hash; the same uploads to a device that
// only takes the pointers show what the mesh's path itself costs.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "bench/Runtime/Graphics/GraphicsBenchObjectModel.h"

namespace
{
constexpr uint32_t kBenchVertices = 65536;
constexpr uint32_t kBenchIndices = 98304;

// Takes each upload's pointer and reads none of its bytes.
class PointerTakingMeshDevice : public GfxDeviceNull
{
public:
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override
    {
        benchmark::DoNotOptimize(buffer);
        benchmark::DoNotOptimize(data);
        benchmark::DoNotOptimize(flags);
    }
};

Mesh* MakeBenchMesh(int32_t topology)
{
    Mesh* mesh = NewRegisteredObject<Mesh>();
    ChannelOrder order = kChannelIndexOrder;
    order.entries[0] = kShaderChannelPosition;
    order.entries[1] = kShaderChannelNormal;
    order.entries[2] = uint8_t((1 << 4) | kShaderChannelTexCoord0);
    const uint32_t mask = (1u << kShaderChannelPosition) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0);
    mesh->ResizeVertices(kBenchVertices, mask, kDefaultChannelFormats, mask, order);
    std::vector<int32_t> indices(kBenchIndices);
    for (uint32_t i = 0; i < kBenchIndices; ++i)
        indices[i] = int32_t((i * 7u) % kBenchVertices);
    mesh->SetIndices(indices.data(), kBenchIndices, 0, topology, true, 0);
    return mesh;
}

void UploadMeshRepeatedly(benchmark::State& state, GfxDeviceNull& device, int32_t topology)
{
    if (!StartGraphicsBenchObjectModel())
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    device.SetLogging(false);
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    Mesh* mesh = MakeBenchMesh(topology);
    if (mesh->GetVertexData().GetStream(1).channelMask == 0)
        state.SkipWithError("the mesh did not get two streams");
    for (auto _ : state)
    {
        mesh->MarkModified(kShaderChannelsAll, true);
        mesh->CreateGpuBuffers();
        benchmark::DoNotOptimize(mesh->GetGpuIndexBuffer());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(mesh->GetVertexData().GetDataSize() + kBenchIndices * 2));
    DestroySingleObject(mesh);
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
}

void BM_MeshUploadMemcpyBaseline(benchmark::State& state)
{
    // Position and normal (24 bytes) plus uv0 (8 bytes) per vertex, 2 bytes per index.
    const size_t bytes = size_t(kBenchVertices) * 32 + size_t(kBenchIndices) * 2;
    std::vector<uint8_t> source(bytes, 1), target(bytes);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_MeshUploadMemcpyBaseline);

void BM_MeshUploadNullDevice(benchmark::State& state)
{
    GfxDeviceNull device;
    UploadMeshRepeatedly(state, device, int32_t(state.range(0)));
}
// 0: triangles; 2: quads (their triangle lists are built and uploaded too).
BENCHMARK(BM_MeshUploadNullDevice)->Arg(kMeshTopologyTriangles)->Arg(kMeshTopologyQuads);

void BM_MeshUploadPointerTaking(benchmark::State& state)
{
    PointerTakingMeshDevice device;
    UploadMeshRepeatedly(state, device, int32_t(state.range(0)));
}
BENCHMARK(BM_MeshUploadPointerTaking)->Arg(kMeshTopologyTriangles)->Arg(kMeshTopologyQuads);
} // namespace
