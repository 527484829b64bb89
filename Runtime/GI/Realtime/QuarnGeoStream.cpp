/*
 * Serves reads and writes through one shared page and falls back to direct file transfers for what
 * does not fit. The page is either a copy of file bytes or a run of gathered writes, so it must be
 * flushed before it is given a new place. Failures clear the ok flag, and nothing here sets it
 * again.
 */
#include "Runtime/GI/Realtime/QuarnGeoStream.h"
#include <algorithm>
#include <cstring>
#include "Runtime/VirtualFileSystem/FileAccessor.h"

bool FileAccessorGIFile::ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return m_File.ReadAt(offset, size, buffer, bytesRead);
}

bool FileAccessorGIFile::WriteAt(uint64_t offset, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    return m_File.WriteAt(offset, size, data, bytesWritten);
}

uint64_t FileAccessorGIFile::Size() { return m_File.Size(); }

// Writes the last gathered bytes, so the file object must outlive the stream.
QuarnGeoStream::~QuarnGeoStream() { FlushPage(); }

uint64_t QuarnGeoStream::RequestBytes(size_t elementSize, size_t count)
{
    // Dividing avoids the overflow that multiplying first would cause; the zero test keeps the
    // division valid. Callers get 0 for an empty request too, and only the ok flag tells the two
    // apart.
    if (elementSize != 0 && count > UINT64_MAX / elementSize)
    {
        m_Ok = false;
        return 0;
    }
    return uint64_t(elementSize) * count;
}

template <class Transfer, class Advance>
bool QuarnGeoStream::TransferDirect(uint64_t bytes, Transfer transfer, Advance advance)
{
    // 1.25 GiB goes out as 512, 512 and 256 MiB. A short transfer is continued from where it
    // stopped. The position moves with each piece, so after a failure it stays behind the last
    // piece that worked.
    for (uint64_t left = bytes; left > 0;)
    {
        uint64_t done = 0;
        const uint64_t piece = std::min(left, kQuarnGeoStreamMaxPiece);
        if (!transfer(piece, &done) || done == 0)
        {
            m_Ok = false;
            return false;
        }
        done = std::min(done, piece);
        m_Position += done;
        advance(done);
        left -= done;
    }
    return true;
}

uint64_t QuarnGeoStream::GetLength() const
{
    // Gathered bytes not yet written still belong to the stream.
    return std::max(m_File->Size(), m_PageStart + m_PageLength);
}

bool QuarnGeoStream::SetPosition(uint64_t position)
{
    m_Position = position;
    return true;
}

bool QuarnGeoStream::InsidePage(uint64_t bytes) const
{
    // Written with subtractions so that a huge position cannot wrap. With a page at 4096 holding
    // 1000 bytes, position 5000 allows 96 bytes but not 97.
    return m_Position >= m_PageStart && bytes <= m_PageLength && m_Position - m_PageStart <= m_PageLength - bytes;
}

size_t QuarnGeoStream::Read(void* destination, size_t elementSize, size_t count)
{
    const uint64_t bytes = RequestBytes(elementSize, count);
    if (bytes == 0)
        return 0;
    // Rounds down to a page boundary: position 5000 gives 4096, which leaves room for 3192 bytes.
    // A longer request would cross the boundary and goes to the file directly.
    const uint64_t pageOffset = m_Position & ~(kQuarnGeoStreamPageSize - 1);
    if (!InsidePage(bytes) && bytes <= kQuarnGeoStreamPageSize - (m_Position - pageOffset))
    {
        // Gathered writes go out before the page is reused.
        if (!FlushPage())
            return 0;
        uint64_t delivered = 0;
        if (!m_File->ReadAt(pageOffset, kQuarnGeoStreamPageSize, m_Page, &delivered))
        {
            // The buffer may be partly overwritten, so the page is marked empty and cannot serve
            // later reads.
            m_PageLength = 0;
            m_Ok = false;
            return 0;
        }
        m_PageStart = pageOffset;
        m_PageLength = delivered;
    }
    // Fails after a fill that came back short, as near the end of the file; the direct path then
    // tries the same bytes.
    if (InsidePage(bytes))
    {
        std::memcpy(destination, m_Page + (m_Position - m_PageStart), bytes);
        m_Position += bytes;
        return count;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (!TransferDirect(bytes, [&](uint64_t piece, uint64_t* done) { return m_File->ReadAt(m_Position, piece, out, done); },
                        [&](uint64_t done) { out += done; }))
        return 0;
    m_EndOfStream = true;
    return count;
}

bool QuarnGeoStream::FlushPage()
{
    if (!m_PageDirty || m_PageLength == 0)
        return true;
    uint64_t written = 0;
    if (!m_File->WriteAt(m_PageStart, m_PageLength, m_Page, &written) || written != m_PageLength)
    {
        m_Ok = false;
        return false;
    }
    // Reached only after a complete write. After a failed or partial one the page stays dirty, and
    // the next flush tries all of it again.
    m_PageDirty = false;
    return true;
}

size_t QuarnGeoStream::Write(const void* source, size_t elementSize, size_t count)
{
    const uint64_t bytes = RequestBytes(elementSize, count);
    if (bytes == 0)
        return 0;
    const uint64_t pageEnd = m_PageStart + kQuarnGeoStreamPageSize;
    // The position may be at most the end of the gathered bytes, so the page never has a gap: with
    // 100 bytes held, a write at 100 continues it and one at 101 starts a new page.
    const bool fitsPage = m_Position >= m_PageStart && m_Position <= m_PageStart + m_PageLength && bytes <= pageEnd - m_Position;
    if (!fitsPage)
    {
        if (!FlushPage())
            return 0;
        m_PageStart = m_Position;
        m_PageLength = 0;
    }
    // A larger request finds the page already flushed and emptied above, so no older bytes can
    // later overwrite what goes straight to the file.
    if (bytes <= kQuarnGeoStreamPageSize - (m_Position - m_PageStart))
    {
        std::memcpy(m_Page + (m_Position - m_PageStart), source, bytes);
        m_PageLength = std::max(m_PageLength, m_Position - m_PageStart + bytes);
        m_PageDirty = true;
        m_Position += bytes;
        return count;
    }
    const uint8_t* in = static_cast<const uint8_t*>(source);
    if (!TransferDirect(bytes, [&](uint64_t piece, uint64_t* done) { return m_File->WriteAt(m_Position, piece, in, done); },
                        [&](uint64_t done) { in += done; }))
        return 0;
    return count;
}
