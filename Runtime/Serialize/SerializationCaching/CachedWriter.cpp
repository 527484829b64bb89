#include "Runtime/Serialize/SerializationCaching/CachedWriter.h"
#include <climits>
#include "Runtime/Serialize/SerializationCaching/CacheWriterBase.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Serialize/SerializationCaching/CachedWriter";

uint8_t gNoWriteBlock[1];
}

CachedWriter::CachedWriter()
    : m_Cursor(gNoWriteBlock), m_BlockBegin(gNoWriteBlock), m_BlockEnd(gNoWriteBlock), m_Block(-1), m_Writer(nullptr), m_Failed(false)
{
}

void CachedWriter::LockBlock(uint32_t block)
{
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    m_Writer->LockCacheBlock(block, &begin, &end);
    m_Block = static_cast<int32_t>(block);
    if (!begin || end < begin)
        begin = end = gNoWriteBlock;
    if (static_cast<uint64_t>(end - begin) < m_Writer->GetCacheSize() && !m_Failed)
    {
        // Bytes written into the missing part are dropped; the write fails
        // at the end instead of running over the sink's memory.
        m_Failed = true;
        core::string message("The block sink '");
        message += m_Writer->GetPathName();
        message += "' could not provide a whole block";
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__));
    }
    m_BlockBegin = m_Cursor = begin;
    m_BlockEnd = end;
}

void CachedWriter::UnlockBlock()
{
    if (m_Writer && m_Block >= 0)
        m_Writer->UnlockCacheBlock(static_cast<uint32_t>(m_Block));
    m_Cursor = m_BlockBegin = m_BlockEnd = gNoWriteBlock;
    m_Block = -1;
}

void CachedWriter::InitWrite(CacheWriterBase* writer)
{
    UnlockBlock();
    m_Writer = writer;
    m_Failed = false;
    if (!m_Writer || m_Writer->GetCacheSize() == 0)
    {
        m_Failed = true;
        return;
    }
    LockBlock(0);
}

uint64_t CachedWriter::GetPosition() const
{
    if (!m_Writer || m_Block < 0)
        return 0;
    return static_cast<uint64_t>(m_Cursor - m_BlockBegin) + static_cast<uint64_t>(m_Block) * m_Writer->GetCacheSize();
}

void CachedWriter::SetPosition(uint64_t position)
{
    if (!m_Writer)
        return;
    const uint64_t cacheSize = m_Writer->GetCacheSize();
    if (cacheSize == 0)
        return;
    const uint64_t block = position / cacheSize;
    if (block > static_cast<uint64_t>(INT32_MAX))
    {
        m_Failed = true;
        return;
    }
    if (m_Block < 0 || block != static_cast<uint64_t>(m_Block))
    {
        UnlockBlock();
        LockBlock(static_cast<uint32_t>(block));
    }
    uint64_t offset = position - block * cacheSize;
    if (offset > static_cast<uint64_t>(m_BlockEnd - m_BlockBegin))
        offset = static_cast<uint64_t>(m_BlockEnd - m_BlockBegin);
    m_Cursor = m_BlockBegin + offset;
}

void CachedWriter::WriteAcrossBlocks(const void* src, uint64_t size)
{
    if (!m_Writer || m_Block < 0)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(src);
    const uint64_t position = GetPosition();
    const uint64_t room = static_cast<uint64_t>(m_BlockEnd - m_Cursor);
    const uint64_t first = size < room ? size : room;
    if (first != 0)
        std::memcpy(m_Cursor, in, first);
    SetPosition(position + size);
    const uint64_t rest = size - first;
    if (rest == 0)
        return;
    // The cursor stands `rest` bytes into the new block; the bytes go before it.
    const uint64_t placed = static_cast<uint64_t>(m_Cursor - m_BlockBegin);
    const uint64_t n = rest < placed ? rest : placed;
    if (n != 0)
        std::memcpy(m_BlockBegin, in + first, n);
    if (n < rest)
        m_Failed = true;
}

void CachedWriter::WriteSlow(const void* src, uint64_t size)
{
    if (!m_Writer || m_Block < 0)
        return;
    const uint64_t cacheSize = m_Writer->GetCacheSize();
    const uint8_t* in = static_cast<const uint8_t*>(src);
    while (size > 0)
    {
        const uint64_t n = size < cacheSize ? size : cacheSize;
        WriteAcrossBlocks(in, n);
        in += n;
        size -= n;
    }
}

void CachedWriter::Align4()
{
    static const uint8_t kZero = 0;
    // At most three bytes; the bound also ends the loop over a short block.
    for (int i = 0; i < 3 && ((m_Cursor - m_BlockBegin) & 3) != 0; ++i)
    {
        if (m_Cursor + 1 < m_BlockEnd)
            *m_Cursor++ = 0;
        else
            WriteAcrossBlocks(&kZero, 1);
        if (!m_Writer || m_Block < 0)
            return;
    }
}

bool CachedWriter::CompleteWriting()
{
    if (!m_Writer)
        return false;
    const uint64_t length = GetPosition();
    UnlockBlock();
    const bool written = m_Writer->CompleteWriting(length);
    return written && !m_Failed;
}
