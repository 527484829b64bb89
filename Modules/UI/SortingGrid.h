#pragma once
// Orders a canvas's records for batching: overlapping records keep their hierarchy order while
// records that overlap nothing they cannot batch with come together by material and texture.
#include <cstdint>
#include <map>
#include <utility>
#include "Modules/UI/BatchGenerator.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace UI
{
struct BatchSortKey
{
    int32_t recordIndex;
    int32_t depth;
    int32_t materialID;
    uint32_t textureID;
    float texelSize[4];
};

// The records placed in one cell, with the depths (relative to the grid's base) they were placed at.
struct SortingCell
{
    dynamic_array<CanvasRectForms> rects{kMemTempJobAlloc};
    dynamic_array<BatchSortKey> keys{kMemTempJobAlloc};
    dynamic_array<int32_t> depths{kMemTempJobAlloc};

    int32_t ComputeDepth(const ElementDrawRecord& record, const ElementDrawRecord* records) const;
    void Add(const ElementDrawRecord& record, const BatchSortKey& key, int32_t depth);
};

class SortingGrid
{
public:
    SortingGrid(const ElementDrawRecord* records, float cellSize) : m_Records(records), m_CellSize(cellSize) {}

    // The record's depth: one past the deepest overlapped record it cannot batch with.
    int32_t AssignDepth(const ElementDrawRecord& record, const BatchSortKey& key);
    void Reset(int32_t depthBase);

private:
    const ElementDrawRecord* m_Records;
    float m_CellSize;
    int32_t m_DepthBase = 0;
    std::map<std::pair<int32_t, int32_t>, SortingCell> m_Cells;
};

// Writes the count records into output in drawing order; records[i].recordIndex must be i.
void SortForBatching(const ElementDrawRecord* records, uint32_t count, ElementDrawRecord* output, int32_t cellSize);

// The side of a sorting cell: records' bounds size against the canvas's own size.
int32_t ChooseSortingCellSize(uint32_t recordCount, const Vector3f& boundsMin, const Vector3f& boundsMax, float normalizedSize,
                              int32_t canvasCellSize);
// The canvas's part of the cell size, from its rect (120 without one).
int32_t CanvasSortingCellSize(bool hasRect, float width, float height, float normalizedSize);
} // namespace UI
