#include "Runtime/Serialize/SerializationCaching/CachedReader.h"
#include <climits>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/SerializationCaching/CacheReaderBase.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Serialize/SerializationCaching/CachedReader";

// Where the cursor points while no block is locked or a block came back
// empty, so that the cursor arithmetic never starts from null.
uint8_t gNoReadBlock[1];

void ZeroFill(void* dst, uint64_t size)
{
    if (size != 0)
        std::memset(dst, 0, size);
}
}

void CachedReader::CopyLongBytes(void* dst, const void* src, uint64_t size)
{
    // The C library copies long blocks with string-move instructions, which
    // on some processors run twenty times slower when the destination lies
    // less than a cache line after the source within a page (a float array
    // read into a fresh buffer meets this at random). Pieces of at most
    // kLongCopyBytes are copied with vector moves at any distance.
    constexpr uint64_t kPage = 4096;
    constexpr uint64_t kLine = 64;
    const uint64_t ahead = (reinterpret_cast<uintptr_t>(dst) - reinterpret_cast<uintptr_t>(src)) & (kPage - 1);
    if (ahead == 0 || ahead >= kLine)
    {
        std::memcpy(dst, src, size);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(dst);
    const uint8_t* in = static_cast<const uint8_t*>(src);
    for (uint64_t done = 0; done < size; done += kLongCopyBytes)
    {
        uint64_t piece = size - done < kLongCopyBytes ? size - done : kLongCopyBytes;
        // A copy the compiler knows to be short it makes a string move of its
        // own: hiding the length keeps the library's vector copy.
        asm("" : "+r"(piece));
        std::memcpy(out + done, in + done, piece);
    }
}

CachedReader::CachedReader()
    : m_Cursor(gNoReadBlock), m_BlockBegin(gNoReadBlock), m_BlockEnd(gNoReadBlock), m_WindowBegin(gNoReadBlock), m_WindowStart(0), m_WindowLength(0),
      m_RangeLimit(0),
      m_Cacher(nullptr), m_Block(-1),
      m_CacheSize(0), m_MinimumPosition(0), m_MaximumPosition(0), m_OutOfBoundsRead(false)
{
}

CachedReader::~CachedReader() { UnlockBlock(); }

void CachedReader::Unbind()
{
    m_Cursor = m_BlockBegin = m_BlockEnd = gNoReadBlock;
    m_Block = -1;
    CloseWindow();
}

void CachedReader::LogCorruption(const char* reason)
{
    const core::string path = m_Cacher ? m_Cacher->GetPathName() : core::string("");
    // The path comes from data: it is only ever part of the message, never a format.
    core::string message("The file '");
    message += path;
    message += "' is corrupted! Remove it and launch quarn again!\n";
    message += reason;
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__));
}

void CachedReader::ReadFailed()
{
    if (!m_OutOfBoundsRead)
        LogCorruption("[Read failed!]");
    m_OutOfBoundsRead = true;
    // No byte is available at the cursor any more: every read takes the slow
    // path, which delivers zeros. The cursor stays, and with it the position.
    m_BlockEnd = m_Cursor;
    CloseWindow();
}

bool CachedReader::CheckBounds(uint64_t position, uint64_t size)
{
    if (m_OutOfBoundsRead)
        return false;
    const uint64_t end = position + size;
    const bool wrapped = end < position;
    const uint64_t length = m_Cacher ? m_Cacher->GetFileLength() : 0;
    const char* const kReason = "[Position out of bounds!]";
    if (wrapped || end > length)
    {
        LogCorruption(kReason);
        m_OutOfBoundsRead = true;
    }
    if (wrapped || end > m_MaximumPosition)
    {
        LogCorruption(kReason);
        m_OutOfBoundsRead = true;
    }
    if (position < m_MinimumPosition)
    {
        LogCorruption(kReason);
        m_OutOfBoundsRead = true;
    }
    if (m_OutOfBoundsRead)
    {
        m_BlockEnd = m_Cursor;
        CloseWindow();
    }
    return !m_OutOfBoundsRead;
}

void CachedReader::LockBlock(uint64_t block)
{
    if (block > static_cast<uint64_t>(INT32_MAX))
    {
        ReadFailed();
        return;
    }
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    m_Cacher->LockCacheBlock(static_cast<uint32_t>(block), &begin, &end);
    m_Block = static_cast<int32_t>(block);
    if (!begin || end < begin)
        begin = end = gNoReadBlock;
    // Every block is clipped to the range and to the source's length, so
    // that the inline paths never read past either.
    const uint64_t blockStart = block * m_CacheSize;
    const uint64_t length = m_Cacher->GetFileLength();
    const uint64_t limit = m_MaximumPosition < length ? m_MaximumPosition : length;
    m_RangeLimit = limit;
    const uint64_t inRange = limit > blockStart ? limit - blockStart : 0;
    if (static_cast<uint64_t>(end - begin) > inRange)
        end = begin + inRange;
    m_BlockBegin = m_Cursor = begin;
    m_BlockEnd = end;
    const uint64_t windowStart = blockStart > m_MinimumPosition ? blockStart : m_MinimumPosition;
    const uint64_t blockEnd = blockStart + static_cast<uint64_t>(end - begin);
    m_WindowStart = windowStart;
    m_WindowBegin = begin + (windowStart < blockEnd ? windowStart - blockStart : 0);
    m_WindowLength = windowStart < blockEnd && !m_OutOfBoundsRead ? blockEnd - windowStart : 0;
}

void CachedReader::UnlockBlock()
{
    if (m_Cacher && m_Block >= 0)
        m_Cacher->UnlockCacheBlock(static_cast<uint32_t>(m_Block));
    Unbind();
}

void CachedReader::InitRead(CacheReaderBase* cacher, uint64_t position, uint64_t size)
{
    UnlockBlock();
    // A new read: the failure of an earlier one on this reader is not its own.
    m_OutOfBoundsRead = false;
    m_Cacher = cacher;
    m_MinimumPosition = position;
    m_MaximumPosition = position + size < position ? UINT64_MAX : position + size;
    m_RangeLimit = 0;
    m_CacheSize = cacher ? cacher->GetCacheSize() : 0;
    if (m_CacheSize == 0)
    {
        // Nothing can be read from a source without blocks.
        ReadFailed();
        return;
    }
    if (!CheckBounds(position, 0))
        return;
    LockBlock(position / m_CacheSize);
    SetPosition(position);
}

uint64_t CachedReader::GetPosition() const
{
    return static_cast<uint64_t>(m_Cursor - m_BlockBegin) + GetBlockStart();
}

void CachedReader::SetPosition(uint64_t position)
{
    if (m_CacheSize == 0 || !CheckBounds(position, 0))
        return;
    const uint64_t block = position / m_CacheSize;
    if (m_Block < 0 || block != static_cast<uint64_t>(m_Block))
    {
        UnlockBlock();
        LockBlock(block);
        if (m_OutOfBoundsRead)
            return;
    }
    const uint64_t offset = position - GetBlockStart();
    if (offset > static_cast<uint64_t>(m_BlockEnd - m_BlockBegin))
    {
        // The source delivered less of this block than the range holds.
        m_Cursor = m_BlockEnd;
        ReadFailed();
        return;
    }
    m_Cursor = m_BlockBegin + offset;
}

uint64_t CachedReader::GetRangeEnd() const
{
    const uint64_t length = m_Cacher ? m_Cacher->GetFileLength() : 0;
    return m_MaximumPosition < length ? m_MaximumPosition : length;
}

uint64_t CachedReader::End()
{
    const uint64_t position = GetPosition();
    CheckBounds(position, 0);
    UnlockBlock();
    return position;
}

void CachedReader::ReadAcrossBlocks(void* dst, uint64_t size)
{
    uint8_t* out = static_cast<uint8_t*>(dst);
    const uint64_t position = GetPosition();
    if (!CheckBounds(position, size))
    {
        ZeroFill(out, size);
        return;
    }
    uint64_t done = 0;
    while (done < size)
    {
        SetPosition(position + done);
        if (m_OutOfBoundsRead)
            break;
        const uint64_t available = static_cast<uint64_t>(m_BlockEnd - m_Cursor);
        if (available == 0)
        {
            // Inside the range but the block holds nothing here: a short read.
            ReadFailed();
            break;
        }
        const uint64_t n = available < size - done ? available : size - done;
        CopyBytes(out + done, m_Cursor, n);
        m_Cursor += n;
        done += n;
    }
    ZeroFill(out + done, size - done);
}

void CachedReader::ReadSlow(void* dst, uint64_t size)
{
    uint8_t* out = static_cast<uint8_t*>(dst);
    uint64_t position = GetPosition();
    if (!m_Cacher || !CheckBounds(position, size))
    {
        ZeroFill(out, size);
        return;
    }
    // The rest of the current block comes from the cache.
    const uint64_t intoBlock = position % m_CacheSize;
    if (intoBlock != 0)
    {
        const uint64_t head = size < m_CacheSize - intoBlock ? size : m_CacheSize - intoBlock;
        ReadAcrossBlocks(out, head);
        out += head;
        position += head;
        size -= head;
    }
    // Whole blocks go straight into the destination.
    if (!m_OutOfBoundsRead && size >= m_CacheSize)
    {
        const uint64_t direct = (size / m_CacheSize) * m_CacheSize;
        if (!m_Cacher->DirectRead(out, position, direct))
        {
            ReadFailed();
            ZeroFill(out, size);
            return;
        }
        out += direct;
        position += direct;
        size -= direct;
        SetPosition(position);
    }
    // The tail, through the cache.
    while (size > 0)
    {
        const uint64_t n = size < m_CacheSize ? size : m_CacheSize;
        ReadAcrossBlocks(out, n);
        out += n;
        size -= n;
    }
}

void CachedReader::ReadAt(void* dst, int64_t position, uint64_t size)
{
    if (position < 0 || !CheckBounds(static_cast<uint64_t>(position), size))
    {
        if (position < 0 && !m_OutOfBoundsRead)
        {
            LogCorruption("[Position out of bounds!]");
            m_OutOfBoundsRead = true;
            m_BlockEnd = m_Cursor;
            CloseWindow();
        }
        ZeroFill(dst, size);
        return;
    }
    SetPosition(static_cast<uint64_t>(position));
    ReadAcrossBlocks(dst, size);
}

void CachedReader::ReadBytesSlow(void* dst, int64_t position, uint64_t size)
{
    if (position < 0)
    {
        // Reported as the positioned read of a value reports it.
        ReadAt(dst, position, 0);
        ZeroFill(dst, size);
        return;
    }
    SetPosition(static_cast<uint64_t>(position));
    Read(dst, size);
}

void CachedReader::Skip(uint64_t count)
{
    if (count <= static_cast<uint64_t>(m_BlockEnd - m_Cursor))
    {
        m_Cursor += count;
        return;
    }
    const uint64_t position = GetPosition();
    const uint64_t target = position + count < position ? UINT64_MAX : position + count;
    SetPosition(target);
}

void CachedReader::Align4()
{
    const uint32_t offset = static_cast<uint32_t>(m_Cursor - m_BlockBegin);
    const uint32_t aligned = (offset + 3u) & ~3u;
    if (aligned <= static_cast<uint64_t>(m_BlockEnd - m_BlockBegin))
    {
        m_Cursor = m_BlockBegin + aligned;
        return;
    }
    SetPosition(GetBlockStart() + aligned);
}
