/*
 * Serves a byte range of one file as if it were a whole file, with positions counted from the
 * start of the range. Init opens the file, clamps the range to the file's length and seeks to its
 * start; later reads and seeks add the offset and clamp to the range. Without an open file, reads
 * answer 0 bytes and seeks answer false.
 */
#include "Modules/Video/Public/Base/VideoDataProvider.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/File/File.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

namespace
{
const char kSourceFile[] = "Modules/Video/Public/Base/VideoDataProvider";
}

VideoDataFileProvider::VideoDataFileProvider() : m_Path(kMemVideo)
{
}

VideoDataFileProvider::~VideoDataFileProvider()
{
    CloseFile();
}

void VideoDataFileProvider::CloseFile()
{
    if (!m_File)
        return;
    m_File->Close();
    // Init builds the object with placement new, so it is destroyed and freed by hand, under the
    // same label.
    m_File->~File();
    FreeMemory(m_File, kMemVideo);
    m_File = nullptr;
}

bool VideoDataFileProvider::Init(const char* path, uint64_t offset, uint64_t size)
{
    CloseFile();
    m_Size = 0;
    m_File = new (AllocateMemory(sizeof(File), alignof(File), kMemVideo, 0, kSourceFile, __LINE__)) File();
    // A failed open keeps the closed file until the provider goes.
    if (!m_File->Open(path ? path : "", kFileRead, kFileBehaviourSingleAttempt))
        return false;
    const uint64_t length = m_File->GetFileLength();
    offset = std::min(offset, length);
    const uint64_t available = length - offset;
    // In a 1000-byte file with offset 900, a size of 50 serves 50 bytes, while 0 or 200 serves the
    // remaining 100.
    m_Size = size >= 1 && size <= available ? size : available;
    m_Offset = offset;
    m_Path = path;
    Seek(0);
    return true;
}

uint64_t VideoDataFileProvider::GetPosition() const
{
    if (!m_File || !m_File->IsOpen())
        return 0;
    const uint64_t position = m_File->GetPosition();
    // A file position before the range counts as 0, since the unsigned subtraction would wrap.
    return position > m_Offset ? position - m_Offset : 0;
}

uint64_t VideoDataFileProvider::Read(uint64_t size, void* buffer)
{
    if (!m_File || !m_File->IsOpen())
        return 0;
    const uint64_t position = GetPosition();
    if (position >= GetSize())
        return 0;
    return m_File->Read(buffer, std::min(size, GetSize() - position));
}

uint64_t VideoDataFileProvider::ReadAt(uint64_t position, uint64_t size, void* buffer)
{
    if (position >= GetSize() || !m_File || !m_File->IsOpen())
        return 0;
    return m_File->Read(m_Offset + position, buffer, std::min(size, GetSize() - position));
}

bool VideoDataFileProvider::Seek(uint64_t position)
{
    if (!m_File || !m_File->IsOpen())
        return false;
    position = std::min(position, GetSize());
    return m_File->Seek(static_cast<int64_t>(m_Offset + position), kSeekBegin);
}
