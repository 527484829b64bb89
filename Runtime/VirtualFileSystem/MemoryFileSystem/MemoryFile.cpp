/*
 * Gives reference-counted memory contents the behaviour of a file: a mode that gates access and a
 * position that ReadAt and WriteAt move as well. Read and Write are those two calls made at the
 * current position, so the checks live there. A file holds one reference on its contents from
 * construction to Close, and a null m_Data means closed.
 */
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFile.h"
#include <cstdint>
#include "Runtime/VirtualFileSystem/FileSystemMemory.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MultiBlocksMemoryFileData.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/SingleBlockMemoryFileData.h"

MemoryFile::MemoryFile(MemLabelId label, MemoryFileData* data, int32_t mode) : m_Data(data), m_Mode(mode), m_Position(0)
{
    if (m_Data)
        m_Data->Retain();
    else
        m_Data = CreateMultiBlocksMemoryFileData(label);
}

MemoryFile::~MemoryFile() { Close(); }

bool MemoryFile::Close()
{
    // The member is cleared before the release, so a second Close, such as the destructor's after
    // an explicit one, releases nothing.
    MemoryFileData* data = m_Data;
    m_Data = nullptr;
    ReleaseMemoryFileData(data);
    return true;
}

bool MemoryFile::ReadAt(uint64_t offset, uint64_t size, void* dst, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (!m_Data || (m_Mode != kFileRead && m_Mode != kFileReadWrite))
        return false;
    const uint64_t n = m_Data->Read(offset, size, dst);
    if (bytesRead)
        *bytesRead = n;
    // The position follows an explicit offset too, but a read that yields nothing leaves it where
    // it was.
    if (n > 0)
    {
        m_Position = offset + n;
        return true;
    }
    return offset <= m_Data->GetSize();
}

bool MemoryFile::Read(uint64_t size, void* dst, uint64_t* bytesRead) { return ReadAt(m_Position, size, dst, bytesRead); }

bool MemoryFile::WriteAt(uint64_t offset, uint64_t size, const void* src, uint64_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    if (!m_Data || m_Mode == kFileRead)
        return false;
    const uint64_t n = m_Data->Write(offset, size, src);
    // A short write still moves the position: if 6 of 10 bytes fit at offset 4, the position
    // becomes 10 and the result is false.
    m_Position = offset + n;
    if (bytesWritten)
        *bytesWritten = n;
    return n == size;
}

bool MemoryFile::Write(uint64_t size, const void* src, uint64_t* bytesWritten) { return WriteAt(m_Position, size, src, bytesWritten); }

bool MemoryFile::Seek(int64_t offset, int32_t origin)
{
    if (!m_Data)
        return false;
    const uint64_t size = m_Data->GetSize();
    int64_t base;
    switch (origin)
    {
    case kSeekBegin:
        base = 0;
        break;
    case kSeekCurrent:
        base = static_cast<int64_t>(m_Position);
        break;
    case kSeekEnd:
        base = static_cast<int64_t>(size);
        break;
    default:
        return false;
    }
    // The first test avoids signed overflow, the second a negative target. With size 10 and
    // position 4, a seek of -5 from the current position fails, 6 lands on the end and 7 is
    // refused below.
    if ((offset > 0 && base > INT64_MAX - offset) || (offset < 0 && base + offset < 0))
        return false;
    const uint64_t target = static_cast<uint64_t>(base + offset);
    if (target > size)
        return false;
    m_Position = target;
    return true;
}

bool MemoryFile::Truncate(uint64_t length)
{
    if (!m_Data || m_Mode == kFileRead)
        return false;
    m_Data->SetSize(length);
    return true;
}

uint64_t MemoryFile::Size() { return m_Data ? m_Data->GetSize() : 0; }

FileEntryData CreateMemoryFileEntry(MemLabelId label, int32_t mode, const uint8_t* data, uint64_t size, bool takeOwnership)
{
    MemoryFileData* contents = CreateSingleBlockMemoryFileData(label, data, size, takeOwnership);
    // The contents start with one reference and the file adds a second; dropping the creator's
    // leaves the file as sole owner.
    MemoryFile* file = NewFileSystemObject<MemoryFile>(label, "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFile", __LINE__, label, contents, mode);
    contents->Release(); // the file keeps it alive
    return CreateFileEntryForIFile(label, file, true);
}
