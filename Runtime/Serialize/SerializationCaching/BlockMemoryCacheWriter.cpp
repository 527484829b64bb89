#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter";
}

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelId label)
    : m_Length(0), m_LockCount(0), m_Label(label), m_Blocks(label)
{
    m_Blocks.reserve(kInitialBlockCapacity, true);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter() { ResizeBlocks(0); }

void BlockMemoryCacheWriter::ResizeBlocks(uint64_t count)
{
    const uint64_t oldCount = m_Blocks.size();
    for (uint64_t i = count; i < oldCount; ++i)
        FreeMemory(m_Blocks[i], m_Label);
    if (count <= oldCount)
    {
        m_Blocks.resize(count);
        return;
    }
    if (m_Blocks.capacity() < count)
    {
        const uint64_t doubled = m_Blocks.capacity() * 2;
        m_Blocks.reserve(doubled >= count ? doubled : count, true);
    }
    m_Blocks.resize_zeroed(count);
    for (uint64_t i = oldCount; i < count; ++i)
        m_Blocks[i] = AllocateBlock();
}

uint8_t* BlockMemoryCacheWriter::AllocateBlock() const
{
    return static_cast<uint8_t*>(AllocateMemory(kBlockSize, 16, m_Label, kAllocateOptionNone, kSourceFile, __LINE__));
}

bool BlockMemoryCacheWriter::CompleteWriting(uint64_t length)
{
    m_Length = length;
    ResizeBlocks(length / kBlockSize + 1);
    return true;
}

void BlockMemoryCacheWriter::LockCacheBlock(uint32_t block, uint8_t** begin, uint8_t** end)
{
    if (m_Blocks.size() < static_cast<uint64_t>(block) + 1)
        ResizeBlocks(static_cast<uint64_t>(block) + 1);
    // A block the heap refused earlier is asked for again; while it stays
    // missing the cached writer sees an empty range and fails the write.
    if (!m_Blocks[block])
        m_Blocks[block] = AllocateBlock();
    *begin = m_Blocks[block];
    *end = *begin ? *begin + kBlockSize : nullptr;
    ++m_LockCount;
}

void BlockMemoryCacheWriter::UnlockCacheBlock(uint32_t) { --m_LockCount; }

core::string BlockMemoryCacheWriter::GetPathName() const { return core::string("MemoryStream"); }
