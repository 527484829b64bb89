#pragma once
// Writing and reading graphics commands on a ThreadedStreamBuffer.
//
// A command is an i32 id followed by its payload; there are no lengths, so writer
// and reader must describe every payload item the same way. Positions stay
// multiples of 4: 4-byte values, one-byte flags (in a 4-byte cell) and byte arrays
// sit at the next multiple of 4, 8-byte values and 8-aligned blocks at the next
// multiple of 8 unless marked 4-aligned. Gaps and padding are written as zeros so
// that a stream's bytes depend only on what was written.
//
//     GfxCommandWriter writer(ring);
//     writer.WriteCommand(kGfxCmd_SetOddNegativeScale);
//     writer.WriteFlag(true);
//     writer.Submit();
//
//     GfxCommandReader reader(ring);
//     int32_t id = reader.ReadCommand();
//     bool odd = reader.ReadFlag();
//     reader.Release();
#include <cstdint>
#include <cstring>
#include "Runtime/GfxDevice/threaded/GfxCommandIds.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

// Data blocks larger than the stream's in-place limit travel in pieces of this
// size, or of the in-place limit where a small ring's is lower.
constexpr uint32_t kGfxStreamedPieceSize = 4096;
uint32_t GetGfxStreamedPieceSize(const ThreadedStreamBuffer& stream);
// The largest reservation WriteBlock hands out for in-place filling.
constexpr uint32_t kGfxMaxCommandBlockSize = 256;

class GfxCommandWriter
{
public:
    explicit GfxCommandWriter(ThreadedStreamBuffer& stream) : m_Stream(&stream) {}

    ThreadedStreamBuffer& GetStream() const { return *m_Stream; }

    void WriteCommand(GfxCommandId id) { WriteValue(static_cast<int32_t>(id)); }

    // 4-byte values at 4, 8-byte values at 8.
    // Inline: these are the bulk of every command.
    template <class T>
    void WriteValue(const T& value)
    {
        static_assert(sizeof(T) == 4 || sizeof(T) == 8, "stream values are 4 or 8 bytes");
        if (sizeof(T) == 8)
            AlignTo(8);
        WriteCells(&value, sizeof(T));
    }
    // An 8-byte value where the stream keeps it 4-aligned.
    template <class T>
    void WriteValue4Aligned(const T& value)
    {
        static_assert(sizeof(T) == 8, "only 8-byte values have a 4-aligned form");
        WriteCells(&value, sizeof(T));
    }
    void WritePointer(const void* pointer) { WriteValue(reinterpret_cast<uint64_t>(pointer)); }
    // A one-byte value in the first byte of a zeroed 4-byte cell.
    void WriteFlag(bool value) { WriteByteCell(value ? 1 : 0); }
    void WriteByteCell(uint8_t value);

    // Reserves size bytes (at most kGfxMaxCommandBlockSize) at the alignment (4 or 8),
    // zeroed, for filling in place; the address holds until the next write.
    void* WriteBlock(uint32_t size, uint32_t alignment);
    template <class T>
    void WriteBlockOf(const T& block, uint32_t alignment)
    {
        std::memcpy(WriteBlock(sizeof(T), alignment), &block, sizeof(T));
    }
    // count elements back to back from the alignment on, padded to 4.
    void WriteArray(const void* elements, uint32_t count, uint32_t elementSize, uint32_t alignment);
    // n bytes at the next multiple of 4, padded to 4.
    void WriteBytes(const void* bytes, uint32_t n) { WriteAligned(bytes, n, 4); }

    // A data block of n bytes: a pointer to the caller's bytes when they stay valid
    // until the reader used them, else the bytes in place when n is at most the
    // stream's in-place limit, else streamed. False (logged, nothing written) for a
    // copy of 2^32 bytes or more.
    bool WriteData(const void* source, uint64_t n, bool byReference);
    // The streamed form whatever n is: u32 n, then pieces of at most 4096 bytes,
    // each published at once.
    bool WriteStreamed(const void* source, uint64_t n);

    // Publishes the write position and wakes a waiting reader.
    void Submit();

    // Where the next write goes, relative to the stream's current space.
    uint32_t GetPosition() const;

private:
    void WriteAligned(const void* source, uint32_t size, uint32_t alignment);
    // An 8-aligned item after an odd cell leaves a zeroed cell; ring sizes are
    // multiples of 8, so the gap never crosses the end.
    void AlignTo(uint32_t alignment)
    {
        if (alignment == 8 && (m_Stream->GetWritePosition() & 7) != 0)
            WriteGapCell();
    }
    void WriteGapCell();
    // size is 4 or 8.
    void WriteCells(const void* value, uint32_t size)
    {
        if (char* cells = m_Stream->ReserveWriteBytes(size))
            std::memcpy(cells, value, size);
    }
    static bool RefuseHugeBlock(uint64_t n);

    ThreadedStreamBuffer* m_Stream;
};

class GfxCommandReader
{
public:
    explicit GfxCommandReader(ThreadedStreamBuffer& stream) : m_Stream(&stream) {}

    ThreadedStreamBuffer& GetStream() const { return *m_Stream; }

    int32_t ReadCommand() { return ReadValue<int32_t>(); }

    template <class T>
    T ReadValue()
    {
        static_assert(sizeof(T) == 4 || sizeof(T) == 8, "stream values are 4 or 8 bytes");
        if (sizeof(T) == 8)
            AlignTo(8);
        T value;
        ReadCells(&value, sizeof(T));
        return value;
    }
    template <class T>
    T ReadValue4Aligned()
    {
        static_assert(sizeof(T) == 8, "only 8-byte values have a 4-aligned form");
        T value;
        ReadCells(&value, sizeof(T));
        return value;
    }
    template <class T>
    T* ReadPointer()
    {
        return reinterpret_cast<T*>(ReadValue<uint64_t>());
    }
    bool ReadFlag() { return ReadByteCell() != 0; }
    uint8_t ReadByteCell();

    // The bytes of a block in the stream. Use them before the next read: a read that
    // waits for the writer publishes the position, and the writer may then reuse them.
    const void* ReadBlock(uint32_t size, uint32_t alignment);
    template <class T>
    T ReadBlockOf(uint32_t alignment)
    {
        T block;
        std::memcpy(&block, ReadBlock(sizeof(T), alignment), sizeof(T));
        return block;
    }
    void ReadArray(void* elements, uint32_t count, uint32_t elementSize, uint32_t alignment);
    // Bytes written with WriteBytes, in the stream, as ReadBlock gives them. Null when
    // the stream cannot give them (logged).
    const void* ReadBytesInPlace(uint32_t n) { return ReadInPlace(n, 4); }
    void ReadBytes(void* destination, uint32_t n) { ReadAligned(destination, n, 4); }

    // The mirror of WriteData into the destination (n bytes; null skips them).
    // False when the block cannot be read (logged; the destination is zeroed).
    bool ReadData(void* destination, uint64_t n, bool byReference);
    // The mirror of WriteData without a copy where the bytes are in place or
    // referenced (in place: use them before the next read); streamed bytes land in
    // scratch (n bytes). Null when unreadable.
    const void* ReadDataPointer(uint64_t n, bool byReference, void* scratch);
    bool ReadStreamed(void* destination, uint64_t n);

    // Publishes the read position and wakes a waiting writer.
    void Release();

    uint32_t GetPosition() const;

private:
    void ReadAligned(void* destination, uint32_t size, uint32_t alignment);
    const void* ReadInPlace(uint32_t size, uint32_t alignment);
    void AlignTo(uint32_t alignment)
    {
        if (alignment == 8 && (m_Stream->GetReadPosition() & 7) != 0)
            m_Stream->ReserveReadBytes(4);
    }
    // size is 4 or 8; zeros when the stream runs dry.
    void ReadCells(void* value, uint32_t size)
    {
        if (const char* cells = m_Stream->ReserveReadBytes(size))
            std::memcpy(value, cells, size);
        else
            std::memset(value, 0, size);
    }
    bool IsInPlace(uint64_t n) const;

    ThreadedStreamBuffer* m_Stream;
};
