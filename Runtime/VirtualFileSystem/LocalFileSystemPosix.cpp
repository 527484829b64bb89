#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Runtime/VirtualFileSystem/FileSystemErrors.h"

namespace
{
int SystemOpen(const char* path, int flags, int permissions) { return ::open(path, flags | O_CLOEXEC, permissions); }
int SystemClose(int descriptor) { return ::close(descriptor); }
int SystemMakeDirectory(const char* path, int permissions) { return ::mkdir(path, static_cast<mode_t>(permissions)); }

constexpr LocalFileCalls kSystemCalls = {
    .open = SystemOpen,
    .close = SystemClose,
    .makeDirectory = SystemMakeDirectory,
};

LocalFileCalls gCalls = kSystemCalls;
thread_local int tLastSystemError = 0;
}

const LocalFileCalls& GetLocalFileCalls() { return gCalls; }
const LocalFileCalls& GetSystemLocalFileCalls() { return kSystemCalls; }
void SetLocalFileCalls(const LocalFileCalls& calls) { gCalls = calls; }
void ResetLocalFileCalls() { gCalls = kSystemCalls; }

int32_t LocalFileSystemPosix::SaveLastError(int systemError)
{
    tLastSystemError = systemError;
    switch (systemError)
    {
    case 0:
        return kFileSystemErrorNone;
    case ENOENT:
        return kFileSystemErrorNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return kFileSystemErrorAccessDenied;
    case ENAMETOOLONG:
    case EINVAL:
        return kFileSystemErrorInvalidPath;
    case EISDIR:
        return kFileSystemErrorIsDirectory;
    case ENOTDIR:
        return kFileSystemErrorNotDirectory;
    case ENOSPC:
    case EDQUOT:
        return kFileSystemErrorNoSpace;
    case EEXIST:
        return kFileSystemErrorAlreadyExists;
    case ENOTEMPTY:
        return kFileSystemErrorDirectoryNotEmpty;
    case EMFILE:
    case ENFILE:
        return kFileSystemErrorTooManyOpenFiles;
    default:
        return kFileSystemErrorOther;
    }
}

core::string LocalFileSystemPosix::GetLastErrorText()
{
    if (tLastSystemError == 0)
        return core::string(kMemFile);
    char buffer[256];
    // The GNU form returns the text, which need not be the buffer.
    const char* text = strerror_r(tLastSystemError, buffer, sizeof(buffer));
    return core::string(text ? text : "", kMemFile);
}

void LocalFileSystemPosix::ClearLastError() { tLastSystemError = 0; }

core::string LocalFileSystemiPhone::GetCurrentDirectory()
{
    char buffer[4096];
    if (!getcwd(buffer, sizeof(buffer)))
    {
        SaveLastError(errno);
        return core::string(kMemFile);
    }
    return core::string(buffer, kMemFile);
}
