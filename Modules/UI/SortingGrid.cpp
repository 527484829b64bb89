/*
 * Gives each record a depth and sorts by it, then by material and texture, so that records able to
 * share a batch become neighbours. SortForBatching walks the records in hierarchy order and asks
 * the grid for each flat one's depth, which the grid finds by comparing it with earlier records in
 * the cells it touches. Records that are not flat, or that hold a nested canvas, act as barriers
 * with a depth of their own. The two cell size functions choose how coarse the grid is.
 */
#include "Modules/UI/SortingGrid.h"
#include <algorithm>
#include <cmath>

namespace UI
{
namespace
{
constexpr int32_t kDefaultSortingCellSize = 120;
constexpr float kDefaultNormalizedSortingSize = 0.1f;
// The largest float below 2^31; limiting to it keeps the conversion to int32_t in range.
constexpr float kLargestSortingCellSize = 2147483520.0f;
// Cell indices beyond this are out of any real canvas; records reaching them are clamped.
constexpr float kLargestSortingCellIndex = 1048576.0f;

// The record index settles ties, so the order is total: std::sort is not stable, yet equal keys
// keep their hierarchy order.
bool SortKeyBefore(const BatchSortKey& a, const BatchSortKey& b)
{
    if (a.depth != b.depth)
        return a.depth < b.depth;
    if (a.materialID != b.materialID)
        return a.materialID < b.materialID;
    if (a.textureID != b.textureID)
        return a.textureID < b.textureID;
    return a.recordIndex < b.recordIndex;
}

// The limit is applied before the cast, because converting a float outside the int range is
// undefined.
int32_t CellIndex(float value)
{
    return static_cast<int32_t>(std::fmin(std::fmax(value, -kLargestSortingCellIndex), kLargestSortingCellIndex));
}
} // namespace

// Only the deepest overlapped level decides. Overlapping a breaking entry at 2 and a matching one
// at 3 gives 3; a second entry at 3 that breaks gives 4. With no overlap the result is 0.
int32_t SortingCell::ComputeDepth(const ElementDrawRecord& record, const ElementDrawRecord* records) const
{
    int32_t highest = -1;
    bool breaks = false;
    for (uint64_t i = 0; i < rects.size(); ++i)
    {
        if (!CanvasRectsOverlap(rects[i], record.rect))
            continue;
        const bool entryBreaks = GetBatchBreakReason(records[keys[i].recordIndex], record) != kBatchBreakNone;
        if (depths[i] > highest)
        {
            highest = depths[i];
            breaks = entryBreaks;
        }
        else if (depths[i] == highest)
        {
            breaks = breaks || entryBreaks;
        }
    }
    if (highest < 0)
        return 0;
    return highest + (breaks ? 1 : 0);
}

void SortingCell::Add(const ElementDrawRecord& record, const BatchSortKey& key, int32_t depth)
{
    rects.push_back(record.rect);
    keys.push_back(key);
    depths.push_back(depth);
}

void SortingGrid::Reset(int32_t depthBase)
{
    m_Cells.clear();
    m_DepthBase = depthBase;
}

int32_t SortingGrid::AssignDepth(const ElementDrawRecord& record, const BatchSortKey& key)
{
    const float s = m_CellSize;
    const float minX = record.rect.low[0] / s;
    const float minY = record.rect.low[1] / s;
    // low[2] and low[3] hold the negated maximum edges, hence the sign.
    const float maxX = -record.rect.low[2] / s;
    const float maxY = -record.rect.low[3] / s;
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY))
        return m_DepthBase;
    const int32_t firstX = CellIndex(std::floor(minX));
    // With cells of 120, a rect from x = 100 to 250 covers cells 0 to 2. One ending exactly at 240
    // stops at cell 1, since ceil(2) - 1 is 1.
    const int32_t lastX = CellIndex(std::ceil(maxX)) - 1;
    const int32_t firstY = CellIndex(std::floor(minY));
    const int32_t lastY = CellIndex(std::ceil(maxY)) - 1;
    int32_t depth = 0;
    for (int32_t x = firstX; x <= lastX; ++x)
    {
        for (int32_t y = firstY; y <= lastY; ++y)
            depth = std::max(depth, m_Cells[{x, y}].ComputeDepth(record, m_Records));
    }
    // A second pass, because each touched cell must store the final depth, the maximum over all of
    // them.
    for (int32_t x = firstX; x <= lastX; ++x)
    {
        for (int32_t y = firstY; y <= lastY; ++y)
            m_Cells[{x, y}].Add(record, key, depth);
    }
    return m_DepthBase + depth;
}

void SortForBatching(const ElementDrawRecord* records, uint32_t count, ElementDrawRecord* output, int32_t cellSize)
{
    dynamic_array<BatchSortKey> keys(kMemTempJobAlloc);
    keys.resize_uninitialized(count);
    SortingGrid grid(records, static_cast<float>(std::max(cellSize, 1)));
    int32_t highest = 0;
    bool afterBarriers = false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ElementDrawRecord& record = records[i];
        BatchSortKey& key = keys[i];
        key = BatchSortKey{record.recordIndex, 0, 0, 0, {record.texelSize[0], record.texelSize[1], record.texelSize[2], record.texelSize[3]}};
        if (record.flat && !record.nestedCanvas)
        {
            // For flat, barrier, flat the depths are 0, 1, 2. Consecutive barriers each take one
            // more level, and the grid is reset only when a flat record follows.
            if (afterBarriers)
            {
                // Everything after a barrier draws after it: start a fresh grid above it.
                ++highest;
                grid.Reset(highest);
                afterBarriers = false;
            }
            key.materialID = record.materialID;
            key.textureID = static_cast<uint32_t>(record.mainTextureID);
            key.depth = grid.AssignDepth(record, key);
            highest = std::max(highest, key.depth);
            continue;
        }
        key.depth = ++highest;
        afterBarriers = true;
    }
    std::sort(keys.begin(), keys.end(), &SortKeyBefore);
    // Records are read from the input while output is written, so the two arrays must not overlap.
    for (uint32_t i = 0; i < count; ++i)
        output[i] = records[keys[i].recordIndex];
}

int32_t ChooseSortingCellSize(uint32_t recordCount, const Vector3f& boundsMin, const Vector3f& boundsMax, float normalizedSize,
                              int32_t canvasCellSize)
{
    const float n = normalizedSize == 0.0f ? kDefaultNormalizedSortingSize : normalizedSize;
    int32_t boundsSize = kDefaultSortingCellSize;
    // Bounds still at their starting infinities enclose nothing, and subtracting them would give
    // an infinite extent.
    const bool empty = (boundsMin.x == INFINITY && boundsMin.y == INFINITY && boundsMin.z == INFINITY) ||
                       (boundsMax.x == -INFINITY && boundsMax.y == -INFINITY && boundsMax.z == -INFINITY);
    if (recordCount != 0 && !empty)
    {
        // Bounds of 800 by 300 with a normalizedSize of 0 give 800 * 0.1 = 80; a canvas size of
        // 120 then wins.
        const float extent = std::fabs(std::max(boundsMax.x - boundsMin.x, boundsMax.y - boundsMin.y)) * n;
        boundsSize = static_cast<int32_t>(std::fmin(extent, kLargestSortingCellSize));
    }
    return std::max(boundsSize, canvasCellSize);
}

int32_t CanvasSortingCellSize(bool hasRect, float width, float height, float normalizedSize)
{
    if (!hasRect)
        return kDefaultSortingCellSize;
    const float n = normalizedSize == 0.0f ? kDefaultNormalizedSortingSize : normalizedSize;
    const float extent = std::fabs(std::max(width, height)) * n;
    return std::max(1, static_cast<int32_t>(std::fmin(extent, kLargestSortingCellSize)));
}
} // namespace UI
