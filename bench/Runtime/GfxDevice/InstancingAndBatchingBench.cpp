// Filling instancing buffers and building dynamic batches against copying
// the bytes they produce. Goals: packing 1024 instances of two matrices and
// a vector at most 3 times a memcpy of the filled buffer; batching 300 quads
// at most 6 times a memcpy of the transformed vertices.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/BatchRendering.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/GfxDevice/InstancingPacking.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
// Measures two kinds of per-object CPU work, packing instance properties into a constant buffer
// and merging small meshes into dynamic batches, each against a memcpy of as many bytes as it
// produces. Two setup objects, built on first use and kept on the heap, hold the inputs and output
// buffers, and benchmarks fetch them before their timed loops. The setups keep raw pointers into
// their own vectors, so those vectors must not grow once the setup is complete. The last pair of
// benchmarks repeats the batching over a range of sizes to show how the cost scales.
constexpr uint32_t kPackBenchInstances = 1024;
// Two 4x4 float matrices of 64 bytes each and one 16-byte vector: 64 + 64 + 16 = 144. The member
// offsets 0, 64 and 128 below follow from this, so a changed member means changing the stride too.
constexpr uint32_t kPackBenchStride = 144;
constexpr uint32_t kBatchBenchQuads = 300;
// Three position floats, three normal floats and two texture coordinates: 8 * 4 = 32 bytes per
// vertex.
constexpr uint32_t kBatchBenchStride = 32;

struct PackBenchSetup
{
    PackBenchSetup()
    {
        GpuStructParameter sp;
        sp.name = PropertyIDFromName("BenchPropsArray").index;
        sp.arraySize = int32_t(kPackBenchInstances);
        sp.structSize = int32_t(kPackBenchStride);
        sp.members.push_back({PropertyIDFromName("quarn_ObjectToWorldArray").index, 0, GpuProgramParameters::kValueFloat, 4, 4});
        sp.members.push_back({PropertyIDFromName("quarn_WorldToObjectArray").index, 64, GpuProgramParameters::kValueFloat, 4, 4});
        sp.members.push_back({PropertyIDFromName("_BenchColor").index, 128, GpuProgramParameters::kValueFloat, 1, 4});
        GpuConstantBuffer cb;
        cb.name = PropertyIDFromName("QuarnInstancing_Bench").index;
        cb.size = int32_t(kPackBenchStride * kPackBenchInstances);
        cb.kind = GpuProgramParameters::kConstantBufferInstancing;
        cb.structs.push_back(sp);
        GpuProgramParameters vertex;
        vertex.GetConstantBuffers().push_back(cb);
        // Only the first stage has parameters, so the instancing buffer is found there and the
        // null entries stand for stages without a program.
        const GpuProgramParameters* stages[kInstancingStageCount] = {&vertex, nullptr, nullptr, nullptr, nullptr, nullptr};
        batcher.Initialize(stages);

        material.SetVector(PropertyIDFromName("_BenchColor"), Vector4f(1, 0.5f, 0.25f, 1));
        for (uint32_t i = 0; i < kPackBenchInstances; ++i)
        {
            RenderNode node;
            node.worldMatrix.SetIdentity();
            node.worldMatrix.Get(0, 3) = float(i);
            // The scale runs from 1 to 7 and is never 0, so every world matrix has an inverse for
            // the world-to-object member. Node 9 gets an offset of 9 and a scale of 1 + 9 % 7 = 3.
            node.worldMatrix.Get(1, 1) = 1.0f + float(i % 7);
            nodes.push_back(node);
            records.push_back(InstanceRecord::ForNode(i, 0));
        }
        output.resize(kPackBenchInstances * kPackBenchStride);
        copySource.resize(output.size(), 1);
        // The job is filled in last because it takes raw pointers: an earlier push_back or resize
        // could have moved the storage of nodes, records or output.
        job.props = batcher.GetProperties();
        job.buffers.push_back(output.data());
        job.instanceCount = kPackBenchInstances;
        job.nodes = nodes.data();
        job.records = records.data();
        job.material = &material;
    }

    InstancingBatcher batcher;
    ShaderPropertySheet material;
    std::vector<RenderNode> nodes;
    std::vector<InstanceRecord> records;
    std::vector<uint8_t> output;
    std::vector<uint8_t> copySource;
    InstancingPackJobData job;
};

// The setup is never deleted or moved, so the addresses stored in its job stay valid for every
// benchmark run.
PackBenchSetup& GetPackBenchSetup()
{
    static PackBenchSetup* setup = new PackBenchSetup();
    return *setup;
}

void BM_PackInstanceProperties1024(benchmark::State& state)
{
    PackBenchSetup& setup = GetPackBenchSetup();
    for (auto _ : state)
    {
        // The job drops one reference; keep the data alive for the next run.
        setup.job.references.store(2);
        // Called directly, so the packing runs on the benchmark's own thread and its whole cost
        // falls inside the timed loop.
        PackInstanceProperties(&setup.job);
        benchmark::DoNotOptimize(setup.output.data());
        benchmark::ClobberMemory();
    }
}

void BM_PackInstanceMemcpyBaseline(benchmark::State& state)
{
    PackBenchSetup& setup = GetPackBenchSetup();
    for (auto _ : state)
    {
        // Writes to the same buffer as the packing, 1024 * 144 = 147,456 bytes, so both sides have
        // the same destination memory.
        std::memcpy(setup.output.data(), setup.copySource.data(), setup.output.size());
        benchmark::DoNotOptimize(setup.output.data());
        benchmark::ClobberMemory();
    }
}

struct BatchBenchSetup
{
    BatchBenchSetup()
    {
        for (uint32_t q = 0; q < kBatchBenchQuads; ++q)
        {
            SharedMeshData* mesh = SharedMeshData::Create(kMemGeometry);
            // Position, normal and first texture coordinate in one stream.
            mesh->GetVertexData().Resize(4, 0x13, 0, kChannelIndexOrder, kDefaultChannelFormats);
            float* v = reinterpret_cast<float*>(mesh->GetVertexData().GetDataPointer());
            // Fills 4 vertices of 8 floats, 128 bytes in all. The count relies on the channel mask
            // above giving a 32-byte vertex; with fewer channels this loop would write past the
            // vertex data.
            for (uint32_t i = 0; i < 4 * 8; ++i)
                v[i] = float(i % 5);
            // Two triangles that share the edge from vertex 0 to vertex 2. The index buffer is
            // sized in bytes, 12 here, while indexCount below counts indices.
            const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
            mesh->GetIndexBuffer().resize_uninitialized(sizeof(indices));
            std::memcpy(mesh->GetIndexBuffer().data(), indices, sizeof(indices));
            SubMesh sub;
            sub.indexCount = 6;
            sub.vertexCount = 4;
            mesh->GetSubMeshes().push_back(sub);
            meshes.push_back(mesh);
            RenderNode node;
            node.worldMatrix.SetIdentity();
            node.worldMatrix.Get(0, 3) = float(q);
            node.rendererData.mesh = mesh;
            nodes.push_back(node);
            BatchInstanceData item;
            // An item refers to its node by position, so items and nodes must be built in step and
            // passed to the batcher together.
            item.nodeIndex = q;
            items.push_back(item);
        }
        transformed.resize(kBatchBenchQuads * 4 * kBatchBenchStride);
        copySource.resize(transformed.size(), 1);
    }

    GfxDeviceNull device;
    std::vector<SharedMeshData*> meshes;
    std::vector<RenderNode> nodes;
    std::vector<BatchInstanceData> items;
    std::vector<uint8_t> transformed;
    std::vector<uint8_t> copySource;
};

BatchBenchSetup& GetBatchBenchSetup()
{
    static BatchBenchSetup* setup = new BatchBenchSetup();
    return *setup;
}

void BM_DynamicBatch300Quads(benchmark::State& state)
{
    BatchBenchSetup& setup = GetBatchBenchSetup();
    for (auto _ : state)
    {
        // The mask 0x13 must name the same channels the meshes were created with. The 300 quads
        // come to 300 * 4 * 32 = 38,400 bytes of vertices, the size the baseline copies.
        BatchRendering::DrawDynamicBatches(setup.device, setup.nodes.data(), setup.items.data(), kBatchBenchQuads, 0x13, kPrimitiveTriangles);
        benchmark::ClobberMemory();
    }
}

void BM_DynamicBatchMemcpyBaseline(benchmark::State& state)
{
    BatchBenchSetup& setup = GetBatchBenchSetup();
    for (auto _ : state)
    {
        std::memcpy(setup.transformed.data(), setup.copySource.data(), setup.transformed.size());
        benchmark::DoNotOptimize(setup.transformed.data());
        benchmark::ClobberMemory();
    }
}
} // namespace

// Dynamic batches of 16 to 30,000 quads: where writing them on the calling
// thread stops being faster than the geometry jobs (above 64 KB of output).
void BM_DynamicBatchQuads(benchmark::State& state)
{
    BatchBenchSetup& setup = GetBatchBenchSetup();
    const uint32_t quads = uint32_t(state.range(0));
    std::vector<RenderNode> nodes;
    std::vector<BatchInstanceData> items;
    for (uint32_t q = 0; q < quads; ++q)
    {
        // Sizes above 300 reuse the prepared nodes in turn: quad 301 is a copy of node 1, with the
        // same mesh and matrix. The item still stores 301, because it indexes this local vector
        // and not the one in the setup.
        nodes.push_back(setup.nodes[q % kBatchBenchQuads]);
        BatchInstanceData item;
        item.nodeIndex = q;
        items.push_back(item);
    }
    for (auto _ : state)
    {
        BatchRendering::DrawDynamicBatches(setup.device, nodes.data(), items.data(), quads, 0x13, kPrimitiveTriangles);
        benchmark::ClobberMemory();
    }
    // A quad counts as 4 * 32 = 128 bytes, so 16 quads are 2,048 bytes per round. Starting the
    // product from a 64-bit value keeps it from wrapping, and the memcpy baseline counts the same
    // way, so the two rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * quads * 4 * kBatchBenchStride);
}

// The baseline of each size: one memcpy of the transformed vertex bytes.
void BM_DynamicBatchQuadsMemcpy(benchmark::State& state)
{
    const size_t bytes = size_t(state.range(0)) * 4 * kBatchBenchStride;
    // The source is offset by a cache line so the two do not alias within a page.
    std::vector<uint8_t> source(bytes + 64, 1);
    std::vector<uint8_t> destination(bytes);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data() + 64, bytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

BENCHMARK(BM_PackInstanceProperties1024);
BENCHMARK(BM_PackInstanceMemcpyBaseline);
BENCHMARK(BM_DynamicBatch300Quads);
BENCHMARK(BM_DynamicBatchMemcpyBaseline);
// Sizes grow by a factor of 4 from 16 to 16,384, with 30,000 added. At 128 bytes a quad, 64 KB is
// reached at 512 quads, between the sizes 256 and 1,024. Real time is used because work done on
// job threads would not show in the calling thread's CPU time.
BENCHMARK(BM_DynamicBatchQuads)->RangeMultiplier(4)->Range(16, 16384)->Arg(30000)->UseRealTime();
BENCHMARK(BM_DynamicBatchQuadsMemcpy)->RangeMultiplier(4)->Range(16, 16384)->Arg(30000)->UseRealTime();
