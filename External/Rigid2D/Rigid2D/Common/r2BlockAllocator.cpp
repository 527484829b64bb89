/*
 * Serves small requests by popping a block off the free list of the matching size class, and takes
 * blocks back by pushing them on its front. An empty list is refilled by cutting a fresh chunk
 * into blocks, and the chunk is recorded in a growing array so that the destructor can release it.
 * The size alone picks the class, through one table shared by all allocators, so a free must pass
 * the size of its allocation.
 */
#include "External/Rigid2D/Rigid2D/Common/r2BlockAllocator.h"

#include <cstring>
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"

// Laid over the first bytes of a free block, so the lists need no memory of their own.
struct r2FreeBlock
{
    r2FreeBlock* next;
};

namespace
{
// All are multiples of 16, so blocks cut from a 16-byte aligned chunk are aligned as well.
constexpr int32_t kR2BlockSizes[r2BlockAllocator::kSizeClassCount] = {16,  32,  64,  96,  128, 160, 192,
                                                                      224, 256, 320, 384, 448, 512, 640};

// Request size 0..640 to size class, filled by the first allocator built.
uint8_t gR2SizeClassOfSize[r2BlockAllocator::kMaxBlockSize + 1];
bool gR2SizeClassTableFilled = false;

void FillR2SizeClassTable()
{
    if (gR2SizeClassTableFilled)
        return;
    int sizeClass = 0;
    for (int32_t size = 1; size <= r2BlockAllocator::kMaxBlockSize; ++size)
    {
        // Sizes rise by one and cross at most one class limit per step, so a single increment is
        // enough: 96 is in class 3, 97 in class 4.
        if (size > kR2BlockSizes[sizeClass])
            ++sizeClass;
        gR2SizeClassOfSize[size] = static_cast<uint8_t>(sizeClass);
    }
    gR2SizeClassTableFilled = true;
}
} // namespace

r2BlockAllocator::r2BlockAllocator(MemLabelId label)
    : m_ChunkCount(0), m_ChunkSpace(kChunkArrayIncrement), m_Label(label), m_FreeLists{}
{
    m_Chunks = static_cast<r2BlockChunk*>(r2Alloc(m_ChunkSpace * static_cast<int32_t>(sizeof(r2BlockChunk)), m_Label));
    std::memset(m_Chunks, 0, static_cast<size_t>(m_ChunkSpace) * sizeof(r2BlockChunk));
    FillR2SizeClassTable();
}

r2BlockAllocator::~r2BlockAllocator()
{
    for (int32_t i = 0; i < m_ChunkCount; ++i)
        r2Free(m_Chunks[i].blocks, m_Label);
    r2Free(m_Chunks, m_Label);
}

int32_t r2BlockAllocator::GetSizeClassBlockSize(int32_t size)
{
    FillR2SizeClassTable();
    return kR2BlockSizes[gR2SizeClassOfSize[size]];
}

void* r2BlockAllocator::Allocate(int32_t size)
{
    if (size <= 0)
        return nullptr;
    if (size > kMaxBlockSize)
        return r2Alloc(size, m_Label);

    const int sizeClass = gR2SizeClassOfSize[size];
    if (r2FreeBlock* block = m_FreeLists[sizeClass])
    {
        m_FreeLists[sizeClass] = block->next;
        return block;
    }

    if (m_ChunkCount == m_ChunkSpace)
    {
        r2BlockChunk* old = m_Chunks;
        m_ChunkSpace += kChunkArrayIncrement;
        m_Chunks = static_cast<r2BlockChunk*>(r2Alloc(m_ChunkSpace * static_cast<int32_t>(sizeof(r2BlockChunk)), m_Label));
        // Only the records move. The chunks themselves stay put, so blocks already handed out
        // remain valid.
        std::memcpy(m_Chunks, old, static_cast<size_t>(m_ChunkCount) * sizeof(r2BlockChunk));
        std::memset(m_Chunks + m_ChunkCount, 0, kChunkArrayIncrement * sizeof(r2BlockChunk));
        r2Free(old, m_Label);
    }

    r2BlockChunk* chunk = m_Chunks + m_ChunkCount;
    const int32_t blockSize = kR2BlockSizes[sizeClass];
    auto* memory = static_cast<uint8_t*>(r2Alloc(kChunkSize, m_Label));
    chunk->blocks = memory;
    chunk->blockSize = blockSize;
    // Rounds down and leaves the tail unused: 16384 / 96 gives 170 blocks and 64 spare bytes.
    const int32_t blockCount = kChunkSize / blockSize;
    for (int32_t i = 0; i < blockCount - 1; ++i)
        reinterpret_cast<r2FreeBlock*>(memory + blockSize * i)->next = reinterpret_cast<r2FreeBlock*>(memory + blockSize * (i + 1));
    reinterpret_cast<r2FreeBlock*>(memory + blockSize * (blockCount - 1))->next = nullptr;
    // The first block goes to the caller, so the list starts at the second.
    m_FreeLists[sizeClass] = reinterpret_cast<r2FreeBlock*>(memory)->next;
    ++m_ChunkCount;
    return memory;
}

void r2BlockAllocator::Free(void* ptr, int32_t size)
{
    if (size <= 0)
        return;
    if (size > kMaxBlockSize)
    {
        r2Free(ptr, m_Label);
        return;
    }
    auto* block = static_cast<r2FreeBlock*>(ptr);
    const int sizeClass = gR2SizeClassOfSize[size];
    // The link is written into the block itself, so ptr must not be null on this path.
    block->next = m_FreeLists[sizeClass];
    m_FreeLists[sizeClass] = block;
}
