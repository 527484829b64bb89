// A canvas of 2,000 elements with 10 materials: the sort and batch jobs' work against a
// std::stable_sort by (material, texture) plus a linear merge of the same records (goal: at most
// 1.5x), with the property sheets a steady canvas creates counted (goal: none after the first
// update); and the geometry job's writing of 2,000 quads into plain memory against a memcpy of the
// same bytes (goal: at most 3x). The same work also runs as the canvas does it: the whole job
// chain scheduled and waited for over 2,000 elements of registered materials, with the
// allocations under the sheets' memory label counted, and the geometry written by the device's geometry job
// into the null device's plain-memory buffers; beside it the same chain's steps called in turn on
// one thread, which tells the hand-overs' share from the work the chain adds to the sort and batch.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include "Modules/UI/BatchGenerator.h"
#include "Modules/UI/CanvasJobs.h"
#include "Modules/UI/SortingGrid.h"
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/2D/Sprite.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Shaders/Material.h"
#include "tests/Modules/UI/BatchRecordSupport.h"

namespace
{
constexpr uint32_t kCanvasBenchElements = 2000;
constexpr int32_t kCanvasBenchMaterials = 10;
constexpr uint32_t kCanvasBenchStride = 24;

struct CanvasBatchingBenchSetup
{
    CanvasBatchingBenchSetup()
    {
        SpriteRenderData data(kMemSprites);
        quad = data.AcquireUniqueData();
        const Vector3f corners[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
        const Vector2f uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
        SetSpriteVertexCount(*quad, 4);
        SetSpriteChannelData(*quad, kShaderChannelPosition, corners, 4);
        SetSpriteChannelData(*quad, kShaderChannelTexCoord0, uvs, 4);
        SetSpriteIndexCount(*quad, 6);
        std::memcpy(quad->GetIndexBuffer().data(), indices, sizeof(indices));
        SetSpriteSingleSubMesh(*quad);
        // Elements in rows of 50 on a 1000 x 800 canvas, 16 units apart, each 12 units wide.
        for (uint32_t i = 0; i < kCanvasBenchElements; ++i)
        {
            const float x = static_cast<float>(i % 50) * 16.0f;
            const float y = static_cast<float>(i / 50) * 16.0f;
            UI::ElementDrawRecord record = BatchRecordSupport::MakeRecord(1 + static_cast<int32_t>((i * 7) % kCanvasBenchMaterials),
                                                                          100 + static_cast<int32_t>(i % 3), x, y, x + 12.0f, y + 12.0f);
            record.meshData = quad;
            record.subMesh = quad->GetSubMeshes()[0];
            record.recordIndex = static_cast<int32_t>(i);
            record.transform.SetTranslate(Vector3f(x, y, 0.0f));
            records.push_back(record);
        }
        sorted.resize(records.size());
        items.resize(records.size());
        for (uint32_t i = 0; i < kCanvasBenchElements; ++i)
        {
            UI::BatchDrawItem& item = items[i];
            item = UI::BatchDrawItem{quad, 0, 4, 0, 6, records[i].transform, {1.0f, 0.5f, 0.25f}, 1.0f, 0, 1};
        }
        vertices.resize(size_t(kCanvasBenchElements) * 4 * kCanvasBenchStride);
        indices16.resize(size_t(kCanvasBenchElements) * 6);
        copySource.resize(vertices.size() + indices16.size() * 2, 1);
        copyTarget.resize(copySource.size());
    }

    SharedMeshData* quad;
    std::vector<UI::ElementDrawRecord> records;
    std::vector<UI::ElementDrawRecord> sorted;
    std::vector<UI::BatchDrawItem> items;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices16;
    std::vector<uint8_t> copySource;
    std::vector<uint8_t> copyTarget;
};

CanvasBatchingBenchSetup& GetCanvasBatchingBenchSetup()
{
    static CanvasBatchingBenchSetup* setup = new CanvasBatchingBenchSetup();
    return *setup;
}

void BM_CanvasSortAndBatch2000Elements(benchmark::State& state)
{
    CanvasBatchingBenchSetup& setup = GetCanvasBatchingBenchSetup();
    UI::BatchGenerator generator;
    const auto update = [&] {
        UI::SortForBatching(setup.records.data(), kCanvasBenchElements, setup.sorted.data(), 120);
        generator.ResetForUpdate();
        generator.GenerateBatches(setup.sorted.data(), setup.items.data(), kCanvasBenchElements);
    };
    update();
    const uint64_t sheetsAfterFirst = generator.GetCreatedSheetCount();
    // Every allocation under the sheets' label, their storage's included.
    GetMemoryManager()->CountAllocationsOfLabel(kMemRenderer);
    for (auto _ : state)
    {
        update();
        benchmark::DoNotOptimize(generator.GetBatches().data());
        benchmark::ClobberMemory();
    }
    const uint64_t sheetLabelAllocations = GetMemoryManager()->GetCountedAllocations();
    GetMemoryManager()->StopCountingAllocations();
    state.counters["batches"] = static_cast<double>(generator.GetBatches().size());
    state.counters["sheetsCreatedWhileSteady"] = static_cast<double>(generator.GetCreatedSheetCount() - sheetsAfterFirst);
    state.counters["sheetLabelAllocationsPerUpdate"] = static_cast<double>(sheetLabelAllocations) / static_cast<double>(state.iterations());
    // The batch job's items take no mesh references here: the records' are the bench's own.
}

// The baseline: order the same records by (material, texture) and merge runs of equal keys.
void BM_CanvasStableSortAndMergeBaseline(benchmark::State& state)
{
    CanvasBatchingBenchSetup& setup = GetCanvasBatchingBenchSetup();
    std::vector<UI::ElementDrawRecord> work(setup.records.size());
    std::vector<uint32_t> runStarts;
    for (auto _ : state)
    {
        std::copy(setup.records.begin(), setup.records.end(), work.begin());
        std::stable_sort(work.begin(), work.end(), [](const UI::ElementDrawRecord& a, const UI::ElementDrawRecord& b) {
            return a.materialID != b.materialID ? a.materialID < b.materialID : a.mainTextureID < b.mainTextureID;
        });
        runStarts.clear();
        for (uint32_t i = 0; i < work.size(); ++i)
        {
            if (i == 0 || work[i].materialID != work[i - 1].materialID || work[i].mainTextureID != work[i - 1].mainTextureID)
                runStarts.push_back(i);
        }
        benchmark::DoNotOptimize(runStarts.data());
        benchmark::ClobberMemory();
    }
    state.counters["runs"] = static_cast<double>(runStarts.size());
}

void BM_CanvasGeometry2000Quads(benchmark::State& state)
{
    CanvasBatchingBenchSetup& setup = GetCanvasBatchingBenchSetup();
    const UI::CanvasGeometryWrite write{setup.items.data(), kCanvasBenchElements, 0, 0, kCanvasBenchStride, setup.vertices.data(),
                                        static_cast<uint32_t>(setup.vertices.size()), setup.indices16.data(),
                                        static_cast<uint32_t>(setup.indices16.size() * 2)};
    for (auto _ : state)
    {
        UI::WriteCanvasGeometry(write);
        benchmark::DoNotOptimize(setup.vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(setup.copySource.size()));
}

void BM_CanvasGeometryMemcpyBaseline(benchmark::State& state)
{
    CanvasBatchingBenchSetup& setup = GetCanvasBatchingBenchSetup();
    for (auto _ : state)
    {
        std::memcpy(setup.copyTarget.data(), setup.copySource.data(), setup.copySource.size());
        benchmark::DoNotOptimize(setup.copyTarget.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(setup.copySource.size()));
}
// The canvas's own road: elements of registered materials, a device with plain-memory buffers
// and workers to run the chain on; not ready when the object model does not start.
struct CanvasJobsBenchWorld
{
    bool ready = false;
    std::vector<UI::CanvasElement> elements;
    uint32_t vertexTotal = 0;
    uint32_t indexTotal = 0;
};

CanvasJobsBenchWorld& GetCanvasJobsBenchWorld()
{
    static CanvasJobsBenchWorld* world = [] {
        auto* made = new CanvasJobsBenchWorld();
        if (!GetJobQueue())
            CreateJobQueue("Job", "Worker", 4);
        InitializeBaseObjectModule();
        if (!StartObjectModelClasses())
            return made;
        if (!IsGfxDeviceCreated())
        {
            GfxDeviceNull* device = new GfxDeviceNull();
            SetRealGfxDevice(device);
            SetGfxDevice(device);
        }
        CanvasBatchingBenchSetup& setup = GetCanvasBatchingBenchSetup();
        int32_t materials[kCanvasBenchMaterials];
        for (int32_t& material : materials)
            material = NewRegisteredObject<Material>()->GetInstanceID();
        for (uint32_t i = 0; i < kCanvasBenchElements; ++i)
        {
            const UI::ElementDrawRecord& record = setup.records[i];
            UI::CanvasElement element;
            element.materialIDs[0] = materials[(i * 7) % kCanvasBenchMaterials];
            element.subMeshes[0] = record.subMesh;
            element.slotCount = 1;
            element.mainTextureID = record.mainTextureID;
            setup.quad->Retain();
            element.meshData = setup.quad;
            element.transform = record.transform;
            element.canvasMin = record.canvasMin;
            element.canvasMax = record.canvasMax;
            element.rect = UI::MakeCanvasRectForms(record.canvasMin, record.canvasMax);
            made->elements.push_back(element);
            made->vertexTotal += record.subMesh.vertexCount;
            made->indexTotal += record.subMesh.indexCount;
        }
        made->ready = true;
        return made;
    }();
    return *world;
}


// The world, or null with the row skipped when it is not ready.
CanvasJobsBenchWorld* ReadyCanvasJobsBenchWorld(benchmark::State& state)
{
    CanvasJobsBenchWorld& world = GetCanvasJobsBenchWorld();
    if (world.ready)
        return &world;
    state.SkipWithError("no object model");
    return nullptr;
}

void BM_CanvasJobsSortAndBatch2000Elements(benchmark::State& state)
{
    CanvasJobsBenchWorld* const ready = ReadyCanvasJobsBenchWorld(state);
    if (!ready)
        return;
    CanvasJobsBenchWorld& world = *ready;
    UI::BatchGenerator generator;
    const UI::CanvasJobSettings settings{1, 0.0f, 120, 0};
    const auto update = [&] {
        UI::ScheduleCanvasJobs(generator, kCanvasBenchElements, world.elements.data(), world.vertexTotal, world.indexTotal, settings);
        UI::WaitForCanvasJobs(generator);
    };
    update();
    const uint64_t sheetsAfterFirst = generator.GetCreatedSheetCount();
    GetMemoryManager()->CountAllocationsOfLabel(kMemRenderer);
    for (auto _ : state)
    {
        update();
        benchmark::DoNotOptimize(generator.GetBatches().data());
    }
    const uint64_t allocations = GetMemoryManager()->GetCountedAllocations();
    GetMemoryManager()->StopCountingAllocations();
    state.counters["batches"] = static_cast<double>(generator.GetBatches().size());
    state.counters["sheetLabelAllocationsPerUpdate"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["sheetsCreatedWhileSteady"] = static_cast<double>(generator.GetCreatedSheetCount() - sheetsAfterFirst);
    UI::ReleaseCanvasBatches(generator);
}

// The same work as the job chain, called in turn on this thread: each element's records
// prepared, sorted at the cell size the sort job chooses, batched, the geometry written into
// plain memory and the mesh references given back as the jobs give them back. Beside the
// issue's baseline it shows what the hand-overs between the jobs cost.
void BM_CanvasDirectPrepareSortBatchAndGeometry2000Elements(benchmark::State& state)
{
    CanvasJobsBenchWorld* const ready = ReadyCanvasJobsBenchWorld(state);
    if (!ready)
        return;
    CanvasJobsBenchWorld& world = *ready;
    CanvasBatchingBenchSetup& setup = GetCanvasBatchingBenchSetup();
    UI::BatchGenerator generator;
    std::vector<UI::ElementDrawRecord> records(world.elements.size());
    std::vector<UI::ElementDrawRecord> sorted(world.elements.size());
    std::vector<UI::BatchDrawItem> items(world.elements.size());
    const auto update = [&] {
        UI::CanvasMaterialLookup materials;
        uint32_t count = 0;
        Vector3f min(INFINITY, INFINITY, INFINITY);
        Vector3f max(-INFINITY, -INFINITY, -INFINITY);
        for (const UI::CanvasElement& element : world.elements)
        {
            UI::ElementDrawRecord& record = records[count];
            if (!UI::PrepareElementDrawRecord(element, 0, true, record, &materials))
                continue;
            record.recordIndex = static_cast<int32_t>(count++);
            min = Vector3f(std::min(min.x, record.canvasMin.x), std::min(min.y, record.canvasMin.y), std::min(min.z, record.canvasMin.z));
            max = Vector3f(std::max(max.x, record.canvasMax.x), std::max(max.y, record.canvasMax.y), std::max(max.z, record.canvasMax.z));
        }
        UI::SortForBatching(records.data(), count, sorted.data(), UI::ChooseSortingCellSize(count, min, max, 0.0f, 120));
        generator.ResetForUpdate();
        generator.GenerateBatches(sorted.data(), items.data(), count);
        const UI::CanvasGeometryWrite write{items.data(), count, 0, 0, kCanvasBenchStride, setup.vertices.data(),
                                            static_cast<uint32_t>(setup.vertices.size()), setup.indices16.data(),
                                            static_cast<uint32_t>(setup.indices16.size() * 2)};
        UI::WriteCanvasGeometry(write);
        for (uint32_t i = 0; i < count; ++i)
        {
            if (items[i].valid && items[i].meshData)
                items[i].meshData->Release();
            else if (!sorted[i].nestedCanvas && sorted[i].meshData)
                sorted[i].meshData->Release();
        }
    };
    update();
    for (auto _ : state)
    {
        update();
        benchmark::DoNotOptimize(generator.GetBatches().data());
        benchmark::ClobberMemory();
    }
    state.counters["batches"] = static_cast<double>(generator.GetBatches().size());
    UI::ReleaseCanvasBatches(generator);
}

// What the device's geometry job hands the canvas's write: the mapped output first.
struct CanvasGeometryBenchJob
{
    GeometryJobOutput output;
    const UI::BatchDrawItem* items;
};

void WriteCanvasGeometryBenchJob(void* userData)
{
    const CanvasGeometryBenchJob& job = *static_cast<const CanvasGeometryBenchJob*>(userData);
    const UI::CanvasGeometryWrite write{job.items, kCanvasBenchElements, 0, 0, kCanvasBenchStride, job.output.vertexData,
                                        job.output.vertexSize, job.output.indexData, job.output.indexSize};
    UI::WriteCanvasGeometry(write);
}

void BM_CanvasGeometryJob2000QuadsIntoDeviceBuffers(benchmark::State& state)
{
    if (!ReadyCanvasJobsBenchWorld(state))
        return;
    CanvasBatchingBenchSetup& setup = GetCanvasBatchingBenchSetup();
    UI::BatchGenerator generator;
    UI::EnsureCanvasGeometryBuffers(generator, kCanvasBenchElements * 4, kCanvasBenchElements * 6, 0);
    if (!generator.m_Buffers)
    {
        state.SkipWithError("no geometry buffers");
        return;
    }
    CanvasGeometryBenchJob job{GeometryJobOutput(), setup.items.data()};
    for (auto _ : state)
    {
        job.output = GeometryJobOutput();
        GeometryJobInstruction instruction;
        instruction.fence = GetGeometryJobTasks().CreateFence();
        instruction.userData = &job;
        instruction.vertexBuffer = generator.m_Buffers->vertexBuffer;
        instruction.vertexSize = kCanvasBenchElements * 4 * kCanvasBenchStride;
        instruction.indexBuffer = generator.m_Buffers->indexBuffer;
        instruction.indexSize = kCanvasBenchElements * 6 * 2;
        GetGfxDevice().ScheduleGeometryJobs(&WriteCanvasGeometryBenchJob, &instruction, 1);
        GeometryJobFence fence = instruction.fence;
        GetGfxDevice().PutGeometryJobFence(fence);
    }
    state.counters["mapped"] = job.output.vertexData ? 1.0 : 0.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(setup.copySource.size()));
    UI::ReleaseCanvasBatches(generator);
}
} // namespace

BENCHMARK(BM_CanvasSortAndBatch2000Elements);
BENCHMARK(BM_CanvasStableSortAndMergeBaseline);
BENCHMARK(BM_CanvasGeometry2000Quads);
BENCHMARK(BM_CanvasGeometryMemcpyBaseline);
BENCHMARK(BM_CanvasJobsSortAndBatch2000Elements);
BENCHMARK(BM_CanvasDirectPrepareSortBatchAndGeometry2000Elements);
BENCHMARK(BM_CanvasGeometryJob2000QuadsIntoDeviceBuffers);
