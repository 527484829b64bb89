#pragma once
// Canvas draw records built by hand: a rectangle, a material, a texture and a vertex count.
#include <vector>
#include "Modules/UI/BatchGenerator.h"
#include "Modules/UI/SortingGrid.h"

namespace BatchRecordSupport
{
inline UI::ElementDrawRecord MakeRecord(int32_t material, int32_t texture, float minX, float minY, float maxX, float maxY,
                                        uint32_t vertices = 4)
{
    UI::ElementDrawRecord record{};
    record.materialID = material;
    record.mainTextureID = texture;
    record.subMesh.vertexCount = vertices;
    record.subMesh.indexCount = vertices / 4 * 6;
    record.transform = Matrix4x4f::identity;
    record.canvasMin = Vector3f(minX, minY, 0.0f);
    record.canvasMax = Vector3f(maxX, maxY, 0.0f);
    record.rect = UI::MakeCanvasRectForms(record.canvasMin, record.canvasMax);
    for (float& c : record.color)
        c = 1.0f;
    record.inheritedAlpha = 1.0f;
    record.flat = 1;
    record.valid = 1;
    return record;
}

// Numbers the records by position, as the combine step does.
inline void Number(std::vector<UI::ElementDrawRecord>& records)
{
    for (size_t i = 0; i < records.size(); ++i)
        records[i].recordIndex = static_cast<int32_t>(i);
}

struct Batched
{
    std::vector<UI::ElementDrawRecord> sorted;
    std::vector<UI::BatchDrawItem> items;
};

// Sorts and batches the records the way the canvas's jobs do.
inline Batched SortAndBatch(UI::BatchGenerator& generator, std::vector<UI::ElementDrawRecord> records, int32_t cellSize = 120)
{
    Number(records);
    Batched out;
    out.sorted.resize(records.size());
    out.items.resize(records.size());
    UI::SortForBatching(records.data(), static_cast<uint32_t>(records.size()), out.sorted.data(), cellSize);
    generator.ResetForUpdate();
    generator.GenerateBatches(out.sorted.data(), out.items.data(), static_cast<uint32_t>(records.size()));
    return out;
}
} // namespace BatchRecordSupport
