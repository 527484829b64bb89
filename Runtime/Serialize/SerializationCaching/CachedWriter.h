#pragma once
// The write cursor of every binary transfer: fills the blocks of a sink one
// locked block at a time.
#include <cstdint>
#include <cstring>

class CacheWriterBase;

class CachedWriter
{
public:
    CachedWriter();
    CachedWriter(const CachedWriter&) = delete;
    CachedWriter& operator=(const CachedWriter&) = delete;

    // Binds the writer and locks block 0.
    void InitWrite(CacheWriterBase* writer);

    void Write(const void* src, uint64_t size)
    {
        // Strictly less: a write that ends exactly at the block end moves on
        // to the next block.
        if (size < static_cast<uint64_t>(m_BlockEnd - m_Cursor))
        {
            if (size != 0)
                std::memcpy(m_Cursor, src, size);
            m_Cursor += size;
            return;
        }
        WriteSlow(src, size);
    }

    // Copies what fits before the block end, then the rest (at most one
    // block) into the next block.
    void WriteAcrossBlocks(const void* src, uint64_t size);
    void SetPosition(uint64_t position);
    uint64_t GetPosition() const;
    // Writes zero bytes up to the next multiple of 4 from the block start.
    void Align4();
    // Releases the last block and hands the length to the sink; false also
    // when the sink could not give a whole block at some point.
    bool CompleteWriting();

    CacheWriterBase* GetCacheWriter() const { return m_Writer; }

private:
    void WriteSlow(const void* src, uint64_t size);
    void LockBlock(uint32_t block);
    void UnlockBlock();

    uint8_t* m_Cursor;
    uint8_t* m_BlockBegin;
    uint8_t* m_BlockEnd;
    int32_t m_Block;
    CacheWriterBase* m_Writer;
    bool m_Failed;
};
