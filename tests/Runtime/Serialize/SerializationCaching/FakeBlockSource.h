/*
 * Serves patterned bytes in blocks of a chosen size to a reader under test and keeps a trace of
 * what was asked of it. Each lock raises m_Locked and each unlock lowers it, so a nonzero value
 * after reading means a block was left locked. The public fields let a test set up a failure
 * before the read that is to meet it.
 */
#pragma once
// A block source over a byte vector for the cached reader tests: records
// every direct read and lock, and can fail a direct read or hand out a
// short block, the way a failed file read would.
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Serialize/SerializationCaching/CacheReaderBase.h"

class FakeBlockSource : public CacheReaderBase
{
public:
    struct DirectCall
    {
        uint64_t position;
        uint64_t size;
    };

    FakeBlockSource(uint64_t length, uint64_t blockSize) : m_Bytes(length), m_BlockSize(blockSize)
    {
        for (uint64_t i = 0; i < length; ++i)
            m_Bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    }

    bool DirectRead(void* dst, uint64_t position, uint64_t size) override
    {
        // Recorded before the checks, so refused reads are listed too.
        m_DirectCalls.push_back({position, size});
        if (m_FailDirectRead || position + size > m_Bytes.size())
            return false;
        std::memcpy(dst, m_Bytes.data() + position, size);
        return true;
    }
    void LockCacheBlock(uint32_t block, uint8_t** begin, uint8_t** end) override
    {
        m_Locks.push_back(block);
        ++m_Locked;
        const uint64_t start = static_cast<uint64_t>(block) * m_BlockSize;
        // A block that starts at or past the end gives a null pair but still counts as locked, so
        // it needs its unlock. With 40 bytes in blocks of 16, block 2 has 8 bytes and block 3 is
        // null.
        if (start >= m_Bytes.size())
        {
            *begin = *end = nullptr;
            return;
        }
        uint64_t length = m_Bytes.size() - start < m_BlockSize ? m_Bytes.size() - start : m_BlockSize;
        if (static_cast<int64_t>(block) == m_ShortBlock)
            length = m_ShortLength;
        *begin = m_Bytes.data() + start;
        *end = *begin + length;
    }
    void UnlockCacheBlock(uint32_t) override { --m_Locked; }
    uint64_t GetCacheSize() const override { return m_BlockSize; }
    // A printf-style call would interpret %s and %n if this name were passed as its format instead
    // of as an argument.
    core::string GetPathName() const override { return core::string("fake/source %s %n"); }
    uint64_t GetFileLength() const override { return m_Bytes.size(); }

    uint8_t Byte(uint64_t position) const { return m_Bytes[position]; }

    std::vector<uint8_t> m_Bytes;
    uint64_t m_BlockSize;
    std::vector<DirectCall> m_DirectCalls;
    std::vector<uint32_t> m_Locks;
    int m_Locked = 0;
    bool m_FailDirectRead = false;
    // Block numbers are unsigned, so -1 matches no block and leaves the short block off.
    int64_t m_ShortBlock = -1;
    uint64_t m_ShortLength = 0;
};
