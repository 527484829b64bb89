#pragma once
// Splitting n items into block ranges for parallel-for jobs, stealing items
// between ranges, and packing items of several sources into evenly filled blocks.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

struct BlockRange
{
    uint64_t startIndex;
    uint64_t rangeSize;
    uint64_t rangesTotal;
};

// Never more blocks than this, however many workers.
constexpr int kMaxBlockRanges = 16;

// per block = ceil(n / desired); blocks = ceil(n / per block). Returns the block count.
int SplitIntoBlockRanges(BlockRange* ranges, uint64_t itemCount, int desiredBlocks);
// Desired blocks from the main queue's worker count (see BlockCountForWorkerCount).
int SplitIntoBlockRangesForWorkers(BlockRange* ranges, uint64_t itemCount, uint64_t minimumItemsPerBlock);
int SplitIntoBlockRangesForWorkerCount(BlockRange* ranges, uint64_t itemCount, uint64_t minimumItemsPerBlock, int workerCount);
// 1 without workers, else the smallest of 2 x workers + 2, ceil(n / minimum) and 16.
int BlockCountForWorkerCount(uint64_t itemCount, uint64_t minimumItemsPerBlock, int workerCount);
int GetBlockCountForWorkers(uint64_t itemCount, uint64_t minimumItemsPerBlock);
// Also at most the worker count; 1 for results below 2.
int BlockCountForWorkerCountCapped(uint64_t itemCount, uint64_t minimumItemsPerBlock, int workerCount);
int GetBlockCountForWorkersCapped(uint64_t itemCount, uint64_t minimumItemsPerBlock);

// Start + size of the last range that is not empty; 0 when all are.
uint64_t GetEndOfBlockRanges(const BlockRange* ranges, int count);
// Takes the last item of the latest non-empty range after ownIndex; -1 when
// there is none. Callers serialise access.
int64_t StealFromBlockRanges(BlockRange* ranges, int count, int ownIndex);

// Packs items of several sources into blocks of at most blockSize items.
class BlockPacker
{
public:
    struct Block
    {
        uint32_t firstRange;
        uint32_t rangeCount;
    };
    struct Range
    {
        uint32_t offset; // within its source
        uint32_t count;
    };
    struct Added
    {
        uint32_t firstRange;
        uint32_t rangeCount;
    };

    explicit BlockPacker(uint32_t blockSize);

    // Adds the items of the next source; its id is the number of sources added before.
    Added AddSource(uint32_t itemCount);

    const dynamic_array<Block>& GetBlocks() const { return m_Blocks; }
    const dynamic_array<Range>& GetRanges() const { return m_Ranges; }
    const dynamic_array<int32_t>& GetSourceIds() const { return m_SourceIds; }
    uint32_t GetBlockCount() const { return static_cast<uint32_t>(m_Blocks.size()); }

private:
    uint32_t m_CurrentBlock = 0;
    dynamic_array<Block> m_Blocks;
    uint32_t m_CurrentFill = 0;
    int32_t m_CurrentSource = -1;
    uint32_t m_BlockSize;
    uint32_t m_SourceCount = 0;
    dynamic_array<Range> m_Ranges;
    dynamic_array<int32_t> m_SourceIds;
};
