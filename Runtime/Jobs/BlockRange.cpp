/*
 * Divides item counts into contiguous ranges for parallel jobs and packs several sources into
 * fixed-size blocks. The worker-based splitters first derive a block count from the items and
 * threads, then let SplitIntoBlockRanges fill the caller's array. Stealing later shrinks those
 * ranges from the back, which GetEndOfBlockRanges takes into account. BlockPacker is separate and
 * keeps its fill position between AddSource calls, so the order of the sources decides the layout.
 */
#include "Runtime/Jobs/BlockRange.h"
#include <algorithm>
#include "Runtime/Jobs/Jobs.h"

namespace
{
uint64_t DivideRoundingUp(uint64_t value, uint64_t divisor)
{
    // The divisor must not be zero, and the sum must fit in 64 bits.
    return (value + divisor - 1) / divisor;
}
}

int SplitIntoBlockRanges(BlockRange* ranges, uint64_t itemCount, int desiredBlocks)
{
    if (itemCount == 0 || desiredBlocks <= 0)
        return 0;
    // Rounding up can give fewer blocks than desired, never more, so room for desiredBlocks
    // entries is enough. Five items in 4 desired blocks give 2 per block and 3 blocks, sized 2, 2
    // and 1.
    const uint64_t perBlock = DivideRoundingUp(itemCount, static_cast<uint64_t>(desiredBlocks));
    const uint64_t blocks = DivideRoundingUp(itemCount, perBlock);
    for (uint64_t i = 0; i < blocks; ++i)
    {
        const uint64_t start = i * perBlock;
        ranges[i].startIndex = start;
        ranges[i].rangeSize = i + 1 == blocks ? itemCount - start : perBlock;
        ranges[i].rangesTotal = blocks;
    }
    return static_cast<int>(blocks);
}

int BlockCountForWorkerCount(uint64_t itemCount, uint64_t minimumItemsPerBlock, int workerCount)
{
    if (workerCount <= 0)
        return 1;
    const uint64_t minimum = std::max<uint64_t>(minimumItemsPerBlock, 1);
    const uint64_t byItems = DivideRoundingUp(itemCount, minimum);
    const uint64_t byWorkers = static_cast<uint64_t>(workerCount) * 2 + 2;
    // For 100 items, a minimum of 10 and 3 workers, the candidates are 8, 10 and 16, so the result
    // is 8. Zero items give 0 when there are workers.
    return static_cast<int>(std::min({byWorkers, byItems, static_cast<uint64_t>(kMaxBlockRanges)}));
}

int GetBlockCountForWorkers(uint64_t itemCount, uint64_t minimumItemsPerBlock)
{
    return BlockCountForWorkerCount(itemCount, minimumItemsPerBlock, GetJobQueueThreadCount());
}

int BlockCountForWorkerCountCapped(uint64_t itemCount, uint64_t minimumItemsPerBlock, int workerCount)
{
    // In the same example the cap lowers 8 to 3. Without workers the minimum is 0, which the next
    // line turns into 1.
    const int blocks = std::min(BlockCountForWorkerCount(itemCount, minimumItemsPerBlock, workerCount), std::max(workerCount, 0));
    return blocks < 2 ? 1 : blocks;
}

int GetBlockCountForWorkersCapped(uint64_t itemCount, uint64_t minimumItemsPerBlock)
{
    return BlockCountForWorkerCountCapped(itemCount, minimumItemsPerBlock, GetJobQueueThreadCount());
}

int SplitIntoBlockRangesForWorkerCount(BlockRange* ranges, uint64_t itemCount, uint64_t minimumItemsPerBlock, int workerCount)
{
    return SplitIntoBlockRanges(ranges, itemCount, BlockCountForWorkerCount(itemCount, minimumItemsPerBlock, workerCount));
}

int SplitIntoBlockRangesForWorkers(BlockRange* ranges, uint64_t itemCount, uint64_t minimumItemsPerBlock)
{
    return SplitIntoBlockRangesForWorkerCount(ranges, itemCount, minimumItemsPerBlock, GetJobQueueThreadCount());
}

uint64_t GetEndOfBlockRanges(const BlockRange* ranges, int count)
{
    for (int i = count - 1; i >= 0; --i)
    {
        if (ranges[i].rangeSize != 0)
            return ranges[i].startIndex + ranges[i].rangeSize;
    }
    return 0;
}

int64_t StealFromBlockRanges(BlockRange* ranges, int count, int ownIndex)
{
    for (int i = count - 1; i > ownIndex; --i)
    {
        if (ranges[i].rangeSize == 0)
            continue;
        // Taking from the end leaves startIndex valid and the rest contiguous: a range of 3
        // starting at 3 yields item 5 and keeps 3 and 4.
        --ranges[i].rangeSize;
        return static_cast<int64_t>(ranges[i].startIndex + ranges[i].rangeSize);
    }
    return -1;
}

BlockPacker::BlockPacker(uint32_t blockSize)
    : m_Blocks(kMemDynamicArray)
    , m_BlockSize(std::max<uint32_t>(blockSize, 1))
    , m_Ranges(kMemDynamicArray)
    , m_SourceIds(kMemDynamicArray)
{
}

BlockPacker::Added BlockPacker::AddSource(uint32_t itemCount)
{
    m_CurrentSource = static_cast<int32_t>(m_SourceCount++);
    const Added added{static_cast<uint32_t>(m_Ranges.size()), 0};
    Added result = added;
    uint32_t offset = 0;
    while (offset < itemCount)
    {
        // A block is opened only when an item needs it, so none stays empty. A source without
        // items still uses up an id but adds no range.
        if (m_Blocks.empty() || m_CurrentFill == m_BlockSize)
        {
            if (!m_Blocks.empty())
                ++m_CurrentBlock;
            m_Blocks.push_back(Block{static_cast<uint32_t>(m_Ranges.size()), 0});
            m_CurrentFill = 0;
        }
        // With block size 4, sources of 3 and 6 items fill the blocks like this: the second source
        // is cut into pieces of 1, 4 and 1, the first of which tops up block 0. Its result is
        // first range 1, count 3.
        const uint32_t piece = std::min(itemCount - offset, m_BlockSize - m_CurrentFill);
        m_Ranges.push_back(Range{offset, piece});
        // One id is pushed for each range, so both arrays share an index.
        m_SourceIds.push_back(m_CurrentSource);
        ++m_Blocks[m_CurrentBlock].rangeCount;
        m_CurrentFill += piece;
        offset += piece;
        ++result.rangeCount;
    }
    return result;
}
