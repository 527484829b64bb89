#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveReadFile.h"
#include <algorithm>
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/BoundedSeek.h"

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node) : m_Reader(reader), m_Node(node), m_Position(0) {}

ArchiveReadFile::~ArchiveReadFile() { Close(); }

bool ArchiveReadFile::Close()
{
    if (!m_Reader)
        return true;
    ArchiveStorageReader* reader = m_Reader;
    m_Reader = nullptr;
    reader->ReleaseFile();
    reader->Release();
    return true;
}

bool ArchiveReadFile::ReadAt(uint64_t position, uint64_t size, void* dst, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (!m_Reader || position > m_Node->size)
        return false;
    const uint64_t n = std::min(size, m_Node->size - position);
    m_Position = position;
    if (n == 0)
        return true;
    uint64_t got = 0;
    if (!m_Reader->Read(m_Node->offset + position, n, dst, &got))
        return false;
    m_Position = position + got;
    if (bytesRead)
        *bytesRead = got;
    return true;
}

bool ArchiveReadFile::Read(uint64_t size, void* dst, uint64_t* bytesRead) { return ReadAt(m_Position, size, dst, bytesRead); }

bool ArchiveReadFile::WriteAt(uint64_t, uint64_t, const void*, uint64_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    return false;
}

bool ArchiveReadFile::Write(uint64_t, const void*, uint64_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    return false;
}

bool ArchiveReadFile::Seek(int64_t offset, int32_t origin)
{
    return m_Reader && BoundedSeekTarget(m_Position, m_Node->size, offset, origin, m_Position);
}

uint64_t ArchiveReadFile::Size() { return m_Node->size; }
