/*
 * Stores a file as a table of equal blocks: a byte's position divided by the block size picks the
 * slot, and the remainder is its place in the block. Write and SetSize keep the table long enough
 * to cover m_Size, while a block gets memory only when a write first touches it. Bytes past m_Size
 * in an allocated block stay zero, so growing needs no clearing. One mutex guards the table and
 * size, and Lock keeps it held until Unlock.
 */
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MultiBlocksMemoryFileData.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/VirtualFileSystem/FileSystemMemory.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/VirtualFileSystem/MemoryFileSystem/MultiBlocksMemoryFileData";
// Table slots reserved up front; at the default block size of 8192 they cover 512 KiB before the
// table itself must be reallocated.
constexpr uint64_t kInitialBlockSlots = 64;
}

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabelId label, uint64_t blockSize)
    : MemoryFileData(label), m_BlockSize(blockSize ? blockSize : kDefaultBlockSize), m_Blocks(label), m_Size(0)
{
    m_Blocks.reserve(kInitialBlockSlots, true);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (uint8_t* block : m_Blocks)
        FreeMemory(block, m_Label);
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t offset, uint64_t size, void* dst)
{
    Mutex::AutoLock lock(m_Mutex);
    if (offset >= m_Size)
        return 0;
    // Compared by subtraction because offset + size could wrap; offset is already known to be
    // below m_Size.
    if (size > m_Size - offset)
        size = m_Size - offset;
    uint8_t* out = static_cast<uint8_t*>(dst);
    uint64_t done = 0;
    while (done < size)
    {
        const uint64_t position = offset + done;
        const uint64_t index = position / m_BlockSize;
        if (index >= m_Blocks.size())
            break;
        const uint64_t inBlock = position % m_BlockSize;
        uint64_t piece = m_BlockSize - inBlock;
        if (piece > size - done)
            piece = size - done;
        if (m_Blocks[index])
            memcpy(out + done, m_Blocks[index] + inBlock, piece);
        else
            memset(out + done, 0, piece);
        done += piece;
    }
    return done;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t offset, uint64_t size, const void* src)
{
    Mutex::AutoLock lock(m_Mutex);
    // The second test catches a sum that wrapped past 64 bits, which would make the end look
    // smaller than the start.
    if (size == 0 || offset + size < offset)
        return 0;
    const uint64_t end = offset + size;
    // Rounds up to whole blocks. With 8192-byte blocks, writing 1000 bytes at 8000 ends at 9000
    // and needs 2 blocks: the loop puts 192 bytes in the first and 808 in the second.
    const uint64_t needed = (end + m_BlockSize - 1) / m_BlockSize;
    // New slots start null, so blocks skipped by a write far past the end take no memory.
    if (m_Blocks.size() < needed)
        m_Blocks.resize_filled(needed, nullptr);
    const uint8_t* in = static_cast<const uint8_t*>(src);
    uint64_t done = 0;
    while (done < size)
    {
        const uint64_t position = offset + done;
        const uint64_t index = position / m_BlockSize;
        const uint64_t inBlock = position % m_BlockSize;
        uint64_t piece = m_BlockSize - inBlock;
        if (piece > size - done)
            piece = size - done;
        if (!m_Blocks[index])
        {
            m_Blocks[index] = static_cast<uint8_t*>(AllocateMemory(m_BlockSize, 16, m_Label, kAllocateOptionNone, kSourceFile, __LINE__));
            // A gap below the first write of a block reads as zeros.
            memset(m_Blocks[index], 0, m_BlockSize);
        }
        memcpy(m_Blocks[index] + inBlock, in + done, piece);
        done += piece;
    }
    if (end > m_Size)
        m_Size = end;
    return size;
}

void MultiBlocksMemoryFileData::SetSize(uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    const uint64_t keep = (size + m_BlockSize - 1) / m_BlockSize;
    // Blocks wholly past the new end must be freed before the table shrinks, since it holds the
    // only pointers to them.
    for (uint64_t i = keep; i < m_Blocks.size(); ++i)
        FreeMemory(m_Blocks[i], m_Label);
    if (keep < m_Blocks.size())
        m_Blocks.resize(keep);
    else
        m_Blocks.resize_filled(keep, nullptr);
    // Bytes past the new end inside the last kept block read as zeros again.
    if (size < m_Size && keep > 0 && m_Blocks[keep - 1])
    {
        // Shrinking to 10000 with 8192-byte blocks keeps 2 blocks and clears the second from byte
        // 1808 on. Without this, a later growth would bring the old bytes back. A size that fills
        // its last block exactly has nothing to clear.
        const uint64_t inBlock = size % m_BlockSize;
        if (inBlock)
            memset(m_Blocks[keep - 1] + inBlock, 0, m_BlockSize - inBlock);
    }
    m_Size = size;
}

uint64_t MultiBlocksMemoryFileData::GetSize()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

bool MultiBlocksMemoryFileData::Lock(void** data)
{
    // The mutex stays held on return, so each Lock needs a matching Unlock, and other threads wait
    // in between.
    m_Mutex.Lock();
    if (m_Size == 0)
    {
        *data = nullptr;
        return true;
    }
    // Callers get one contiguous range, so contents that span blocks, or whose first block is
    // null, are gathered into a temporary buffer. Changes made in that buffer do not reach the
    // blocks.
    if (m_Size > m_BlockSize || m_Blocks.empty() || !m_Blocks[0])
    {
        void* copy = AllocateMemory(m_Size, 16, m_Label, kAllocateOptionNone, kSourceFile, __LINE__);
        // Read takes m_Mutex again on the same thread, so this path depends on the mutex being
        // re-entrant.
        Read(0, m_Size, copy);
        *data = copy;
        return true;
    }
    *data = m_Blocks[0];
    return true;
}

void MultiBlocksMemoryFileData::Unlock(void* data)
{
    // Any pointer other than the first block is the temporary buffer from Lock and is freed here.
    // The comparison works because the mutex was held throughout, so the first block cannot have
    // been replaced by another thread.
    if (data && (m_Blocks.empty() || data != m_Blocks[0]))
        FreeMemory(data, m_Label);
    m_Mutex.Unlock();
}

MemoryFileData* MultiBlocksMemoryFileData::Clone()
{
    Mutex::AutoLock lock(m_Mutex);
    // The copy lives under kMemFile whatever this object's label is, so its blocks are allocated
    // with kMemFile too, matching the label its destructor frees with.
    MultiBlocksMemoryFileData* copy = NewFileSystemObject<MultiBlocksMemoryFileData>(kMemFile, kSourceFile, __LINE__, kMemFile, m_BlockSize);
    copy->m_Size = m_Size;
    copy->m_Blocks.resize_filled(m_Blocks.size(), nullptr);
    for (uint64_t i = 0; i < m_Blocks.size(); ++i)
    {
        // Null blocks stay null in the copy, so gaps cost no memory there either.
        if (!m_Blocks[i])
            continue;
        copy->m_Blocks[i] = static_cast<uint8_t*>(AllocateMemory(m_BlockSize, 16, kMemFile, kAllocateOptionNone, kSourceFile, __LINE__));
        memcpy(copy->m_Blocks[i], m_Blocks[i], m_BlockSize);
    }
    return copy;
}

uint64_t MultiBlocksMemoryFileData::BlockCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Blocks.size();
}

bool MultiBlocksMemoryFileData::IsBlockAllocated(uint64_t index)
{
    Mutex::AutoLock lock(m_Mutex);
    return index < m_Blocks.size() && m_Blocks[index] != nullptr;
}

MemoryFileData* CreateMultiBlocksMemoryFileData(MemLabelId label, uint64_t blockSize)
{
    return NewFileSystemObject<MultiBlocksMemoryFileData>(label, kSourceFile, __LINE__, label, blockSize);
}
