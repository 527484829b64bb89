#pragma once
// The read cursor of every binary transfer: walks the byte range
// [start, start + size) of a block source one locked block at a time. Values
// inside the locked block are copied inline; only block crossings, large
// reads and failures leave the header.
//
// A read outside the range, past the source's length or over bytes the source
// could not deliver raises the out-of-bounds flag once (with one logged
// error); from then on every read delivers zeros and the cursor stops, so the
// position that End returns shows where reading went wrong.
#include <cstdint>
#include <cstring>
#include <type_traits>
#include "Runtime/Serialize/SerializationCaching/ResourceImageGroup.h"

class CacheReaderBase;

class CachedReader
{
public:
    CachedReader();
    ~CachedReader();
    CachedReader(const CachedReader&) = delete;
    CachedReader& operator=(const CachedReader&) = delete;

    // Binds the reader to [position, position + size) of the cacher and moves
    // to position: a new read, clear of an earlier read's out-of-bounds flag.
    void InitRead(CacheReaderBase* cacher, uint64_t position, uint64_t size);
    void SetPosition(uint64_t position);
    uint64_t GetPosition() const;
    // Where the range ends (clipped to the source's length).
    uint64_t GetRangeEnd() const;
    // Releases the locked block and returns the position reached.
    uint64_t End();

    void Read(void* dst, uint64_t size)
    {
        if (size <= static_cast<uint64_t>(m_BlockEnd - m_Cursor))
        {
            CopyBytes(dst, m_Cursor, size);
            m_Cursor += size;
            return;
        }
        ReadSlow(dst, size);
    }

    // Reads a fixed-size value at an absolute position (the tolerant reader's
    // random access); the cursor ends after it.
    // Only numbers and enums: arrays and pointers go to the byte read above.
    template <class T>
        requires((std::is_arithmetic_v<T> || std::is_enum_v<T>) &&
                 (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8))
    void Read(T& value, int64_t position)
    {
        // A negative position lies far past any window.
        const uint64_t offset = static_cast<uint64_t>(position) - m_WindowStart;
        if (offset < m_WindowLength && m_WindowLength - offset >= sizeof(T))
        {
            m_Cursor = m_WindowBegin + offset;
            std::memcpy(&value, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
            return;
        }
        ReadAt(&value, position, sizeof(T));
    }
    // The read above when the value lies in the locked block and the reader
    // is in bounds; false (nothing read, nothing raised) otherwise.
    template <class T>
        requires((std::is_arithmetic_v<T> || std::is_enum_v<T>) &&
                 (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8))
    [[gnu::always_inline]] bool TryRead(T& value, int64_t position)
    {
        const uint64_t offset = static_cast<uint64_t>(position) - m_WindowStart;
        if (offset >= m_WindowLength || m_WindowLength - offset < sizeof(T))
            return false;
        uint8_t* const at = m_WindowBegin + offset;
        T read;
        std::memcpy(&read, at, sizeof(T));
        m_Cursor = at + sizeof(T);
        value = read;
        return true;
    }
    // Reads size bytes at an absolute position; the cursor ends after them.
    [[gnu::always_inline]] void ReadBytes(void* dst, int64_t position, uint64_t size)
    {
        const uint64_t offset = static_cast<uint64_t>(position) - m_WindowStart;
        if (offset <= m_WindowLength && m_WindowLength - offset >= size)
        {
            m_Cursor = m_WindowBegin + offset;
            CopyBytes(dst, m_Cursor, size);
            m_Cursor += size;
            return;
        }
        ReadBytesSlow(dst, position, size);
    }

    // The slow path of fixed-size reads (at most one block): the bytes at the
    // cursor, taken from as many blocks as they span.
    void ReadAcrossBlocks(void* dst, uint64_t size);
    void Skip(uint64_t count);
    // Moves the cursor to the next multiple of 4 from the block start.
    void Align4();

    // False (after logging) when [position, position + size) leaves the range
    // or the source; does nothing once the flag is set.
    bool CheckBounds(uint64_t position, uint64_t size);
    // What CheckBounds accepts, answered inline and without side effects;
    // false leaves the verdict (and its report) to CheckBounds.
    bool IsInRange(uint64_t position, uint64_t size) const
    {
        const uint64_t end = position + size;
        return !m_OutOfBoundsRead && end >= position && position >= m_MinimumPosition && end <= m_RangeLimit;
    }

    bool IsOutOfBounds() const { return m_OutOfBoundsRead; }
    CacheReaderBase* GetCacher() const { return m_Cacher; }
    ResourceImageGroup& GetResourceImageGroup() { return m_ResourceImageGroup; }
    void SetResourceImageGroup(const ResourceImageGroup& group) { m_ResourceImageGroup = group; }

    // Copies size bytes that the reader delivers. Long copies leave the
    // header: see CopyLongBytes.
    static void CopyBytes(void* dst, const void* src, uint64_t size)
    {
        if (size > kLongCopyBytes)
        {
            CopyLongBytes(dst, src, size);
            return;
        }
        if (size != 0)
            std::memcpy(dst, src, size);
    }

private:
    static constexpr uint64_t kLongCopyBytes = 2048;
    static void CopyLongBytes(void* dst, const void* src, uint64_t size);
    uint64_t GetBlockStart() const { return m_Block < 0 ? 0 : static_cast<uint64_t>(m_Block) * m_CacheSize; }
    void ReadSlow(void* dst, uint64_t size);
    void ReadAt(void* dst, int64_t position, uint64_t size);
    void ReadBytesSlow(void* dst, int64_t position, uint64_t size);
    // No positioned read is served inline any more: the flag is up or no block is locked.
    void CloseWindow() { m_WindowLength = 0; }
    void LockBlock(uint64_t block);
    void UnlockBlock();
    // Raises the flag for bytes the source did not deliver, logging once.
    void ReadFailed();
    void LogCorruption(const char* reason);
    void Unbind();

    uint8_t* m_Cursor;
    uint8_t* m_BlockBegin;
    uint8_t* m_BlockEnd;
    // The bytes of the locked block that positioned reads may take inline:
    // inside the range, the source's length and the block, and none once
    // the out-of-bounds flag is up. Starts at m_WindowStart, at m_WindowBegin.
    uint8_t* m_WindowBegin;
    uint64_t m_WindowStart;
    uint64_t m_WindowLength;
    // The end of the range clipped to the source's length, as of the last lock.
    uint64_t m_RangeLimit;
    CacheReaderBase* m_Cacher;
    int32_t m_Block;
    uint64_t m_CacheSize;
    uint64_t m_MinimumPosition;
    uint64_t m_MaximumPosition;
    bool m_OutOfBoundsRead;
    ResourceImageGroup m_ResourceImageGroup;
};
