#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Runtime/VirtualFileSystem/FileSystemErrors.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"

namespace
{
bool DeleteTree(const char* path, int depth)
{
    // Deeper trees than this are not made by the engine; refuse rather than
    // recurse without bound.
    if (depth > 256)
    {
        errno = ELOOP;
        return false;
    }
    struct stat info;
    if (lstat(path, &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return unlink(path) == 0;

    DIR* directory = opendir(path);
    if (!directory)
        return false;
    bool ok = true;
    char child[FileEntryData::kMaxPathSize];
    while (dirent* item = readdir(directory))
    {
        if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0)
            continue;
        const int length = snprintf(child, sizeof(child), "%s/%s", path, item->d_name);
        if (length < 0 || static_cast<size_t>(length) >= sizeof(child))
        {
            errno = ENAMETOOLONG;
            ok = false;
            break;
        }
        if (!DeleteTree(child, depth + 1))
        {
            ok = false;
            break;
        }
    }
    const int savedError = errno;
    closedir(directory);
    errno = savedError;
    return ok && rmdir(path) == 0;
}
}

FileEntryData::FileEntryData(const char* path) : m_LastError(kFileSystemErrorNone)
{
    m_Path[0] = '\0';
    const size_t length = path ? strnlen(path, kMaxPathSize) : 0;
    if (length == 0 || length >= kMaxPathSize)
    {
        m_LastError = kFileSystemErrorInvalidPath;
        return;
    }
    memcpy(m_Path, path, length);
    size_t end = length;
    while (end > 1 && m_Path[end - 1] == '/')
        --end;
    m_Path[end] = '\0';
}

FileEntryData::~FileEntryData() = default;

bool FileEntryData::Fail(int systemError)
{
    m_LastError = LocalFileSystemPosix::SaveLastError(systemError);
    return false;
}

bool FileEntryData::Exists()
{
    struct stat info;
    if (!IsValid())
        return false;
    if (stat(m_Path, &info) != 0)
        return Fail(errno);
    return true;
}

bool FileEntryData::IsDirectory()
{
    struct stat info;
    if (!IsValid())
        return false;
    if (stat(m_Path, &info) != 0)
        return Fail(errno);
    return S_ISDIR(info.st_mode);
}

uint64_t FileEntryData::GetFileSize()
{
    struct stat info;
    if (!IsValid())
        return 0;
    if (stat(m_Path, &info) != 0)
    {
        Fail(errno);
        return 0;
    }
    return S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

bool FileEntryData::IsLocked()
{
    if (!IsValid())
        return false;
    const int descriptor = GetLocalFileCalls().open(m_Path, O_RDONLY, 0);
    if (descriptor < 0)
        return Fail(errno);
    const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    GetLocalFileCalls().close(descriptor);
    return locked;
}

bool FileEntryData::SetAttributes(uint32_t attributes, uint32_t mask)
{
    struct stat info;
    if (!IsValid())
        return false;
    if (stat(m_Path, &info) != 0)
        return Fail(errno);
    if ((mask & kFileAttributeReadOnly) == 0)
        return true;
    mode_t mode = info.st_mode & 07777;
    if (attributes & kFileAttributeReadOnly)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (chmod(m_Path, mode) != 0)
        return Fail(errno);
    return true;
}

bool FileEntryData::CreateAsFile()
{
    if (!IsValid())
        return false;
    const int descriptor = GetLocalFileCalls().open(m_Path, O_WRONLY | O_CREAT, 0666);
    if (descriptor < 0)
        return Fail(errno);
    if (GetLocalFileCalls().close(descriptor) != 0)
        return Fail(errno);
    return true;
}

bool FileEntryData::CreateAsDirectory()
{
    if (!IsValid())
        return false;
    if (GetLocalFileCalls().makeDirectory(m_Path, 0777) != 0)
        return Fail(errno);
    return true;
}

bool FileEntryData::Delete(bool recursive)
{
    if (!IsValid())
        return false;
    struct stat info;
    if (lstat(m_Path, &info) != 0)
        return Fail(errno);
    bool ok;
    if (S_ISDIR(info.st_mode))
        ok = recursive ? DeleteTree(m_Path, 0) : rmdir(m_Path) == 0;
    else
        ok = unlink(m_Path) == 0;
    return ok ? true : Fail(errno);
}
