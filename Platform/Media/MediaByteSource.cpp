/*
 * Serves bytes from a C library file or from a block of memory behind one read and seek interface.
 * Both keep a current position that Read advances and Seek replaces, and both accept a seek to
 * exactly the end, where the next Read gives 0.
 */
#include "Platform/Media/MediaByteSource.h"
#include <algorithm>
#include <cstring>
#include <sys/stat.h>

std::unique_ptr<MediaFileByteSource> MediaFileByteSource::Open(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    // Checked on the open handle, not the path, so the type and size belong to the very file being
    // read. Directories and pipes are refused.
    struct stat info = {};
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
    {
        std::fclose(file);
        return nullptr;
    }
    return std::unique_ptr<MediaFileByteSource>(new MediaFileByteSource(file, static_cast<int64_t>(info.st_size)));
}

MediaFileByteSource::~MediaFileByteSource()
{
    std::fclose(m_File);
}

int64_t MediaFileByteSource::Read(void* buffer, int64_t size)
{
    if (size <= 0)
        return 0;
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(size), m_File);
    // Bytes read before an error are still delivered; only an empty read reports it.
    if (got == 0 && std::ferror(m_File))
        return -1;
    return static_cast<int64_t>(got);
}

bool MediaFileByteSource::Seek(int64_t position)
{
    if (position < 0 || position > m_Size)
        return false;
    return fseeko(m_File, static_cast<off_t>(position), SEEK_SET) == 0;
}

int64_t MediaMemoryByteSource::Read(void* buffer, int64_t size)
{
    if (size <= 0 || m_Position >= m_Size)
        return 0;
    const size_t count = std::min(static_cast<size_t>(size), m_Size - m_Position);
    std::memcpy(buffer, m_Data + m_Position, count);
    m_Position += count;
    return static_cast<int64_t>(count);
}

bool MediaMemoryByteSource::Seek(int64_t position)
{
    if (position < 0 || static_cast<uint64_t>(position) > m_Size)
        return false;
    m_Position = static_cast<size_t>(position);
    return true;
}
