// A canvas of 2,000 elements with 10 materials: the sort and batch jobs' work against a
// std::stable_sort by (material, texture) plus a linear merge of the same records (goal: at most
// 1.5x), with the property sheets a steady canvas creates counted (goal: none after the first
// update); and the geometry job's writing of 2,000 quads into plain memory against a memcpy of the
// same bytes (goal: at most 3x).
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include "Modules/UI/BatchGenerator.h"
#include "Modules/UI/CanvasJobs.h"
#include "Modules/UI/SortingGrid.h"
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/2D/Sprite.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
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
    for (auto _ : state)
    {
        update();
        benchmark::DoNotOptimize(generator.GetBatches().data());
        benchmark::ClobberMemory();
    }
    state.counters["batches"] = static_cast<double>(generator.GetBatches().size());
    state.counters["sheetsCreatedWhileSteady"] = static_cast<double>(generator.GetCreatedSheetCount() - sheetsAfterFirst);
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
} // namespace

BENCHMARK(BM_CanvasSortAndBatch2000Elements);
BENCHMARK(BM_CanvasStableSortAndMergeBaseline);
BENCHMARK(BM_CanvasGeometry2000Quads);
BENCHMARK(BM_CanvasGeometryMemcpyBaseline);
