/*
 * Moves command values, blocks and bulk data through a ThreadedStreamBuffer, with a writer and a
 * reader that mirror each other step by step. Each item is aligned, rounded up to whole 4-byte
 * cells and then reserved, and the reader must repeat the same sizes and alignments to stay in
 * step. Written bytes reach the other side on Submit, and read bytes give their room back on
 * Release. Bulk data goes by pointer, in place or in pieces; no marker in the stream says which,
 * so both sides work it out from the same arguments and the same limit.
 */
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kCommandStreamFile = "Runtime/GfxDevice/threaded/GfxCommandStream";
constexpr uint32_t kCell = 4;

// Rounds up to a multiple of 4: 5 becomes 8, 8 stays 8 and 0 stays 0.
uint32_t RoundUpToCell(uint32_t n)
{
    return (n + kCell - 1) & ~(kCell - 1);
}

void LogStreamError(const char* message, int line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kCommandStreamFile, line));
}

// Stands in for a reservation the stream refused, so that callers never write
// through a stale address.
char* RefusedBlock()
{
    // One block per thread, cleared on each refusal. A second refusal on the same thread hands out
    // the same memory again, so its contents must not be kept across calls.
    alignas(8) static thread_local char block[kGfxMaxCommandBlockSize];
    std::memset(block, 0, sizeof(block));
    return block;
}
} // namespace

uint32_t GetGfxStreamedPieceSize(const ThreadedStreamBuffer& stream)
{
    // A piece must fit the ring while the reader still holds the one before.
    const int32_t limit = stream.GetWriterBlockLimit();
    // A negative limit sets no bound here and gives the full 4096. Smaller limits are rounded down
    // to whole cells, so 1002 gives 1000, and anything below 4 gives a single cell.
    if (limit < 0 || static_cast<uint32_t>(limit) >= kGfxStreamedPieceSize)
        return kGfxStreamedPieceSize;
    return limit >= static_cast<int32_t>(kCell) ? static_cast<uint32_t>(limit) & ~(kCell - 1) : kCell;
}

// ---- writer ----

uint32_t GfxCommandWriter::GetPosition() const
{
    return m_Stream->GetWritePosition();
}

void GfxCommandWriter::WriteGapCell()
{
    if (char* gap = m_Stream->ReserveWriteBytes(kCell))
        std::memset(gap, 0, kCell);
}

void GfxCommandWriter::WriteAligned(const void* source, uint32_t size, uint32_t alignment)
{
    AlignTo(alignment);
    const uint32_t reserved = RoundUpToCell(size);
    char* target = m_Stream->ReserveWriteBytes(reserved);
    if (!target)
        return;
    if (size > 0)
        std::memcpy(target, source, size);
    // Clears the tail of the last cell: 5 bytes reserve 8, and the remaining 3 become zero.
    std::memset(target + size, 0, reserved - size);
}

void GfxCommandWriter::WriteByteCell(uint8_t value)
{
    const uint8_t cell[kCell] = {value, 0, 0, 0};
    WriteCells(cell, kCell);
}

void* GfxCommandWriter::WriteBlock(uint32_t size, uint32_t alignment)
{
    if (size > kGfxMaxCommandBlockSize)
    {
        LogStreamError("Command block is larger than a command block may be", __LINE__);
        return RefusedBlock();
    }
    AlignTo(alignment);
    const uint32_t reserved = RoundUpToCell(size);
    char* block = m_Stream->ReserveWriteBytes(reserved);
    if (!block)
        return RefusedBlock();
    std::memset(block, 0, reserved);
    return block;
}

void GfxCommandWriter::WriteArray(const void* elements, uint32_t count, uint32_t elementSize, uint32_t alignment)
{
    WriteAligned(elements, count * elementSize, alignment);
}

bool GfxCommandWriter::RefuseHugeBlock(uint64_t n)
{
    if (n <= 0xFFFFFFFFull)
        return false;
    LogStreamError("Graphics data block of 4 GiB or more cannot be sent to the render thread", __LINE__);
    return true;
}

bool GfxCommandWriter::WriteData(const void* source, uint64_t n, bool byReference)
{
    // Only the address is written, not n, so the reader has to learn the size from the command's
    // other values. The source must stay valid until the reader has used it.
    if (byReference)
    {
        WritePointer(source);
        Submit();
        return true;
    }
    if (RefuseHugeBlock(n))
        return false;
    const int32_t limit = m_Stream->GetWriterBlockLimit();
    // This must stay the same test as IsInPlace in the reader. A block of exactly the limit still
    // goes in place, and a negative limit sends everything to the streamed form.
    if (limit >= 0 && n <= static_cast<uint64_t>(limit))
    {
        // Publishes the cells already written, so the reader can take them while the writer is
        // still finding room for the block.
        Submit();
        WriteBytes(source, static_cast<uint32_t>(n));
        Submit();
        return true;
    }
    return WriteStreamed(source, n);
}

bool GfxCommandWriter::WriteStreamed(const void* source, uint64_t n)
{
    if (RefuseHugeBlock(n))
        return false;
    const uint32_t size = static_cast<uint32_t>(n);
    WriteValue(size);
    const char* bytes = static_cast<const char*>(source);
    const uint32_t pieceSize = GetGfxStreamedPieceSize(*m_Stream);
    // With 4096-byte pieces, 10000 bytes go out as 4096, 4096 and 1808. Submitting after each
    // piece lets the reader free its room before the next one is reserved.
    for (uint32_t offset = 0; offset < size;)
    {
        const uint32_t remaining = size - offset;
        const uint32_t piece = remaining < pieceSize ? remaining : pieceSize;
        WriteBytes(bytes + offset, piece);
        offset += piece;
        Submit();
    }
    // For an empty block the loop never runs, and this call is what publishes the size cell.
    Submit();
    return true;
}

void GfxCommandWriter::Submit()
{
    m_Stream->WriteSubmitData();
}

// ---- reader ----

uint32_t GfxCommandReader::GetPosition() const
{
    return m_Stream->GetReadPosition();
}

void GfxCommandReader::ReadAligned(void* destination, uint32_t size, uint32_t alignment)
{
    // The bytes are consumed before the destination is checked, so a null destination skips the
    // item and still leaves the position at the next one.
    const void* source = ReadInPlace(size, alignment);
    if (!destination || size == 0)
        return;
    if (source)
        std::memcpy(destination, source, size);
    else
        std::memset(destination, 0, size);
}

uint8_t GfxCommandReader::ReadByteCell()
{
    uint8_t cell[kCell] = {};
    ReadCells(cell, kCell);
    return cell[0];
}

const void* GfxCommandReader::ReadInPlace(uint32_t size, uint32_t alignment)
{
    AlignTo(alignment);
    return m_Stream->ReserveReadBytes(RoundUpToCell(size));
}

const void* GfxCommandReader::ReadBlock(uint32_t size, uint32_t alignment)
{
    if (size > kGfxMaxCommandBlockSize)
    {
        LogStreamError("Command block is larger than a command block may be", __LINE__);
        return RefusedBlock();
    }
    const void* block = ReadInPlace(size, alignment);
    return block ? block : RefusedBlock();
}

void GfxCommandReader::ReadArray(void* elements, uint32_t count, uint32_t elementSize, uint32_t alignment)
{
    ReadAligned(elements, count * elementSize, alignment);
}

bool GfxCommandReader::IsInPlace(uint64_t n) const
{
    // Asks for the writer's limit although this is the reading side, because the writer made its
    // choice by that number.
    const int32_t limit = m_Stream->GetWriterBlockLimit();
    return limit >= 0 && n <= static_cast<uint64_t>(limit);
}

bool GfxCommandReader::ReadData(void* destination, uint64_t n, bool byReference)
{
    if (byReference)
    {
        const void* source = ReadPointer<const void>();
        if (destination && source && n > 0)
            std::memcpy(destination, source, n);
        // A null pointer counts as a failure only when bytes were expected; an empty block may be
        // sent with a null source.
        return source != nullptr || n == 0;
    }
    if (n > 0xFFFFFFFFull)
        return false;
    if (IsInPlace(n))
    {
        ReadBytes(destination, static_cast<uint32_t>(n));
        return true;
    }
    return ReadStreamed(destination, n);
}

const void* GfxCommandReader::ReadDataPointer(uint64_t n, bool byReference, void* scratch)
{
    if (byReference)
        return ReadPointer<const void>();
    if (n > 0xFFFFFFFFull)
        return nullptr;
    if (IsInPlace(n))
        return ReadInPlace(static_cast<uint32_t>(n), 4);
    // A null scratch makes ReadStreamed skip the pieces, and the result is then null as well.
    return ReadStreamed(scratch, n) ? scratch : nullptr;
}

bool GfxCommandReader::ReadStreamed(void* destination, uint64_t n)
{
    const uint32_t count = ReadValue<uint32_t>();
    if (count != n)
    {
        LogStreamError("Streamed graphics data does not match the size the command gives", __LINE__);
        if (destination && n > 0)
            std::memset(destination, 0, n);
        return false;
    }
    char* target = static_cast<char*>(destination);
    // Must come out equal to the writer's piece size, since each piece is padded and reserved on
    // its own.
    const uint32_t pieceSize = GetGfxStreamedPieceSize(*m_Stream);
    for (uint32_t offset = 0; offset < count;)
    {
        const uint32_t remaining = count - offset;
        const uint32_t piece = remaining < pieceSize ? remaining : pieceSize;
        // Without a target the pieces are still read, which moves the position past the block.
        ReadBytes(target ? target + offset : nullptr, piece);
        offset += piece;
        // Each piece frees its room at once, so blocks larger than the ring pass.
        Release();
    }
    return true;
}

void GfxCommandReader::Release()
{
    m_Stream->ReadReleaseData();
}
