#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystemErrors.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"

namespace
{
// One system read or write moves at most this much.
constexpr uint64_t kMaxTransfer = 1u << 30;

uint64_t Clamp(uint64_t size) { return size < kMaxTransfer ? size : kMaxTransfer; }
}

FileAccessor::~FileAccessor() { Close(); }

bool FileAccessor::Open(FileEntryData& entry, int32_t mode, uint32_t /*behaviour*/)
{
    Close();
    if (!entry.IsValid())
        return false;
    int flags = 0;
    switch (mode)
    {
    case kFileOpenRead:
        flags = O_RDONLY;
        break;
    case kFileOpenWrite:
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        break;
    default:
        entry.SetLastError(kFileSystemErrorOther);
        return false;
    }
    const int descriptor = GetLocalFileCalls().open(entry.GetPath(), flags, 0666);
    if (descriptor < 0)
    {
        entry.SetLastError(LocalFileSystemPosix::SaveLastError(errno));
        return false;
    }
    // A directory opens for reading on POSIX; it is not a file to the engine.
    struct stat info;
    const int statError = fstat(descriptor, &info) != 0 ? errno : (S_ISDIR(info.st_mode) ? EISDIR : 0);
    if (statError != 0)
    {
        entry.SetLastError(LocalFileSystemPosix::SaveLastError(statError));
        GetLocalFileCalls().close(descriptor);
        return false;
    }
    m_Descriptor = descriptor;
    return true;
}

bool FileAccessor::Close()
{
    if (m_Descriptor < 0)
        return true;
    const int descriptor = m_Descriptor;
    m_Descriptor = -1;
    if (GetLocalFileCalls().close(descriptor) != 0)
    {
        LocalFileSystemPosix::SaveLastError(errno);
        return false;
    }
    return true;
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t* actual)
{
    if (actual)
        *actual = 0;
    if (m_Descriptor < 0 || (size && !buffer))
        return false;
    ssize_t result;
    do
        result = ::read(m_Descriptor, buffer, Clamp(size));
    while (result < 0 && errno == EINTR);
    if (result < 0)
    {
        LocalFileSystemPosix::SaveLastError(errno);
        return false;
    }
    if (actual)
        *actual = static_cast<uint64_t>(result);
    return true;
}

bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* actual)
{
    if (actual)
        *actual = 0;
    if (m_Descriptor < 0 || (size && !buffer) || position > static_cast<uint64_t>(INT64_MAX))
        return false;
    ssize_t result;
    do
        result = ::pread(m_Descriptor, buffer, Clamp(size), static_cast<off_t>(position));
    while (result < 0 && errno == EINTR);
    if (result < 0)
    {
        LocalFileSystemPosix::SaveLastError(errno);
        return false;
    }
    if (actual)
        *actual = static_cast<uint64_t>(result);
    return true;
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t* actual)
{
    if (actual)
        *actual = 0;
    if (m_Descriptor < 0 || (size && !data))
        return false;
    const char* bytes = static_cast<const char*>(data);
    uint64_t written = 0;
    while (written < size)
    {
        const ssize_t result = ::write(m_Descriptor, bytes + written, Clamp(size - written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
        {
            LocalFileSystemPosix::SaveLastError(result < 0 ? errno : ENOSPC);
            break;
        }
        written += static_cast<uint64_t>(result);
    }
    if (actual)
        *actual = written;
    return written == size;
}

bool FileAccessor::Seek(int64_t offset, int32_t origin)
{
    if (m_Descriptor < 0)
        return false;
    int whence;
    switch (origin)
    {
    case kFileSeekBegin:
        whence = SEEK_SET;
        break;
    case kFileSeekCurrent:
        whence = SEEK_CUR;
        break;
    case kFileSeekEnd:
        whence = SEEK_END;
        break;
    default:
        return false;
    }
    if (lseek(m_Descriptor, static_cast<off_t>(offset), whence) < 0)
    {
        LocalFileSystemPosix::SaveLastError(errno);
        return false;
    }
    return true;
}

uint64_t FileAccessor::Position() const
{
    if (m_Descriptor < 0)
        return 0;
    const off_t position = lseek(m_Descriptor, 0, SEEK_CUR);
    return position < 0 ? 0 : static_cast<uint64_t>(position);
}

uint64_t FileAccessor::Size() const
{
    struct stat info;
    if (m_Descriptor < 0 || fstat(m_Descriptor, &info) != 0 || info.st_size < 0)
        return 0;
    return static_cast<uint64_t>(info.st_size);
}
