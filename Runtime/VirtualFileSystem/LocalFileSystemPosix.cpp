/*
 * Implements the local file handler on POSIX calls. Open hangs a small heap cell with a descriptor
 * on the entry's m_FileHandle, the read, write, seek and lock calls work through it, and Close
 * releases it; other calls use the entry's path. Failures mostly pass through Fail, which stores
 * the engine's code in the entry and the raw errno in a per-thread slot for GetLastErrorText.
 * Open, close, mkdir and write go through a replaceable table. Recursive delete and enumeration
 * both link stack records of the folders above them to stop at cycles.
 */
#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utime.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_block_array.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/LocalFileCalls.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/VirtualFileSystem/LocalFileSystemPosix";
constexpr uint64_t kCopyBufferSize = 65536;
// One system read or write moves at most this much.
constexpr uint64_t kMaxTransfer = 1u << 30;
// Directory trees deeper than this are not walked.
constexpr int kMaxTreeDepth = 256;

// O_CLOEXEC keeps descriptors from passing into programs started by exec. It is added here, so a
// replacement table sees the flags without it.
int SystemOpen(const char* path, int flags, int permissions) { return ::open(path, flags | O_CLOEXEC, permissions); }
int SystemClose(int descriptor) { return ::close(descriptor); }
int SystemMakeDirectory(const char* path, int permissions) { return ::mkdir(path, static_cast<mode_t>(permissions)); }
ssize_t SystemWrite(int descriptor, const void* data, size_t size) { return ::write(descriptor, data, size); }

constexpr LocalFileCalls kSystemCalls = {
    .open = SystemOpen,
    .close = SystemClose,
    .makeDirectory = SystemMakeDirectory,
    .write = SystemWrite,
};

// Shared by all threads and read without a lock, so swap the table while no file operation runs.
LocalFileCalls gCalls = kSystemCalls;
// The raw errno last passed to MapSystemError on this thread. A success that just writes
// kFileErrorNone to the entry leaves it alone, so it can belong to an earlier failure.
thread_local int tLastSystemError = 0;

// The open file of an entry: a cell holding the descriptor.
struct LocalFile
{
    int descriptor;
};

LocalFile* LocalFileOf(FileEntryData& entry) { return static_cast<LocalFile*>(entry.m_FileHandle); }

// Gives -1 for an entry that is not open, which callers take as the sign to stop or to work on the
// path instead.
int DescriptorOf(FileEntryData& entry)
{
    LocalFile* file = LocalFileOf(entry);
    return file ? file->descriptor : -1;
}

// Returns false so that a caller can end with it. Pass errno before another call can change it.
bool Fail(FileEntryData& entry, int systemError)
{
    entry.m_Error = LocalFileSystemPosix::MapSystemError(systemError);
    return false;
}

// Leaves one slash at the joint: "/a//" and "/b" give "/a/b". When a is "/", trimming empties
// result and the added slash restores the root, so "x" gives "/x".
core::string JoinPath(const char* a, const char* b)
{
    core::string result(a, kMemFile);
    if (result.empty())
        return core::string(b, kMemFile);
    while (!result.empty() && result.back() == '/')
        result.erase(result.size() - 1);
    while (*b == '/')
        ++b;
    result += '/';
    result += b;
    return result;
}

// Cuts at the last slash: "/a/b" gives "/a". Both "/a" and a path without a slash give an empty
// string.
core::string ParentOf(const core::string& path)
{
    const uint64_t slash = path.rfind('/');
    if (slash == core::string::npos)
        return core::string(kMemFile);
    return path.substr(0, slash);
}

// A directory on the walk from the starting folder, to refuse cycles.
struct TreeLevel
{
    // Device and inode together identify a directory whichever path or link led to it; inode
    // numbers alone repeat across file systems.
    dev_t device;
    ino_t inode;
    // Points to the caller's stack record, which lives as long as the recursion below it. Null
    // ends the chain.
    const TreeLevel* parent;
};

bool IsOnWalk(const TreeLevel* level, const struct stat& info)
{
    for (; level; level = level->parent)
    {
        if (level->device == info.st_dev && level->inode == info.st_ino)
            return true;
    }
    return false;
}

// Counts the given record too: null is 0, and the starting folder's own record is 1.
int Depth(const TreeLevel* level)
{
    int depth = 0;
    for (; level; level = level->parent)
        ++depth;
    return depth;
}

// Removes a link or a file; removes a real directory after its contents.
bool DeleteTree(const char* path, const TreeLevel* parent)
{
    struct stat info;
    // lstat does not follow links, so a link to a directory is unlinked and the directory it
    // points to keeps its contents.
    if (lstat(path, &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return unlink(path) == 0;
    // A directory with 255 folders above it in the walk is still entered; one with 256 fails. The
    // limit also bounds stack use, since each level holds its own child buffer.
    if (IsOnWalk(parent, info) || Depth(parent) >= kMaxTreeDepth)
    {
        errno = ELOOP;
        return false;
    }
    const TreeLevel level{info.st_dev, info.st_ino, parent};
    DIR* directory = opendir(path);
    if (!directory)
        return false;
    bool ok = true;
    char child[kMaxFilePathSize];
    while (dirent* item = readdir(directory))
    {
        if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0)
            continue;
        const size_t pathLength = strlen(path);
        const bool slash = pathLength > 0 && path[pathLength - 1] == '/';
        // The >= keeps room for the terminating zero: "/a" and "b" need 2 + 1 + 1 = 4 characters
        // and a fifth byte. The strcpy and strcat below rely on this test.
        if (pathLength + (slash ? 0 : 1) + strlen(item->d_name) >= sizeof(child))
        {
            errno = ENAMETOOLONG;
            ok = false;
            break;
        }
        strcpy(child, path);
        if (!slash)
            strcat(child, "/");
        strcat(child, item->d_name);
        // The first failure ends the walk, and what was removed before it stays removed.
        if (!DeleteTree(child, &level))
        {
            ok = false;
            break;
        }
    }
    // closedir may change errno, which Delete reads afterwards to learn why the walk failed.
    const int savedError = errno;
    closedir(directory);
    errno = savedError;
    // rmdir takes an empty directory only, so it runs last and is skipped after a failed child.
    return ok && rmdir(path) == 0;
}

// The settings that stay the same through the recursion. The pointers are borrowed from the
// caller.
struct EnumerateRequest
{
    FileEntryInfoList* out;
    bool recursive;
    uint64_t* totalSize;
    uint32_t flags;
};

// Reports a folder first and its contents after it. A folder that cannot be opened makes the
// result false and ends the walk, and the entries gathered so far stay in the list.
bool EnumerateTree(const char* path, const EnumerateRequest& request, const TreeLevel* parent)
{
    DIR* directory = opendir(path);
    if (!directory)
        return false;
    struct stat self;
    TreeLevel level{0, 0, parent};
    // stat follows links, as the check of the children does, so both sides of the comparison
    // describe real directories.
    if (stat(path, &self) == 0)
    {
        level.device = self.st_dev;
        level.inode = self.st_ino;
    }
    core::string base(path, kMemFile);
    if (base.empty() || base.back() != '/')
        base += '/';

    bool ok = true;
    while (dirent* item = readdir(directory))
    {
        const char* name = item->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        const uint64_t nameLength = strnlen(name, 1024);
        if (base.size() + nameLength > FileEntryData::kMaxPathLength)
            continue; // no entry of the engine has such a path
        core::string full = base;
        full.append(name, nameLength);

        struct stat info;
        // Type, size and time are those of a link's target. The lstat below is there to tell that
        // the name itself is a link.
        if (stat(full.c_str(), &info) != 0)
            continue; // a dangling link or an entry that vanished
        struct stat linkInfo;
        const bool isLink = lstat(full.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode);
        const bool isDir = S_ISDIR(info.st_mode);
        const bool hidden = name[0] == '.';
        // kEnumSizeOnly is masked out because it selects the output and not the entries. A folder
        // rejected here is not descended into either.
        if (!PassesEnumerateFilter(name, isDir, hidden, request.flags & ~static_cast<uint32_t>(kEnumSizeOnly)))
            continue;
        // A directory already on the walk (a link back up the tree) is not entered.
        const bool descend = isDir && request.recursive && !IsOnWalk(&level, info) && Depth(&level) < kMaxTreeDepth;

        // The list gets no entry in this mode. Sizes are added to what *totalSize already holds:
        // from 0, files of 100 and 50 bytes give 150, and folders add nothing.
        if (request.flags & kEnumSizeOnly)
        {
            if (!isDir && request.totalSize)
                *request.totalSize += static_cast<uint64_t>(info.st_size);
        }
        else
        {
            FileEntryInfo& result = request.out->emplace_back();
            // The extra byte is the terminating zero.
            memcpy(result.path, full.c_str(), full.size() + 1);
            result.time.ticks = TimeToTicks(info.st_mtime);
            result.isDirectory = isDir;
            result.isSymLink = isLink;
            result.isHidden = hidden;
        }
        if (descend && !EnumerateTree(full.c_str(), request, &level))
        {
            ok = false;
            break;
        }
    }
    closedir(directory);
    return ok;
}
}

const LocalFileCalls& GetLocalFileCalls() { return gCalls; }
const LocalFileCalls& GetSystemLocalFileCalls() { return kSystemCalls; }
// Copies the whole table, and the pointers are called without a null test, so each must be set. To
// replace one call, start from GetSystemLocalFileCalls().
void SetLocalFileCalls(const LocalFileCalls& calls) { gCalls = calls; }
void ResetLocalFileCalls() { gCalls = kSystemCalls; }

LocalFileSystemPosix::LocalFileSystemPosix() : m_HomeFolder(kMemString) {}

// Records the code before mapping it, so 0 clears what GetLastErrorText reports. ENOSPC and
// ENOTEMPTY, among others, become kFileErrorFailed, and then the recorded value alone still tells
// the cause.
int32_t LocalFileSystemPosix::MapSystemError(int systemError)
{
    tLastSystemError = systemError;
    switch (systemError)
    {
    case 0:
        return kFileErrorNone;
    case ENOENT:
        return kFileErrorNotFound;
    case EPERM:
    case EACCES:
        return kFileErrorAccessDenied;
    case EEXIST:
        return kFileErrorAlreadyExists;
    case EXDEV:
        return kFileErrorCrossDevice;
    default:
        return kFileErrorFailed;
    }
}

void LocalFileSystemPosix::ClearLastError() { tLastSystemError = 0; }

bool LocalFileSystemPosix::Open(FileEntryData& entry, int32_t mode, uint32_t)
{
    // Stays read-only for kFileRead and for unknown modes.
    int flags = O_RDONLY;
    switch (mode)
    {
    case kFileWrite:
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case kFileReadWrite:
        flags = O_RDWR;
        break;
    case kFileAppend:
        flags = O_WRONLY | O_CREAT | O_APPEND;
        break;
    default:
        break;
    }
    int descriptor;
    // A signal can interrupt the call with EINTR, which says nothing about the file, so it is
    // tried again.
    do
        descriptor = gCalls.open(entry.m_Path, flags, 0666);
    while (descriptor < 0 && errno == EINTR);
    // Read-write keeps what is there and creates only what is missing.
    if (descriptor < 0 && mode == kFileReadWrite && errno == ENOENT)
    {
        do
            descriptor = gCalls.open(entry.m_Path, O_RDWR | O_CREAT, 0666);
        while (descriptor < 0 && errno == EINTR);
    }
    if (descriptor < 0)
        return Fail(entry, errno);

    // A directory opens on POSIX, but it is not a file to the engine.
    struct stat info;
    // errno is taken here, before the close below can overwrite it. A directory opened for reading
    // gets this far and is turned into EISDIR.
    const int statError = fstat(descriptor, &info) != 0 ? errno : (S_ISDIR(info.st_mode) ? EISDIR : 0);
    if (statError != 0)
    {
        gCalls.close(descriptor);
        return Fail(entry, statError);
    }
    // O_APPEND already puts each write at the end. The seek is for Position, which would otherwise
    // start at 0.
    if (mode == kFileAppend)
        lseek(descriptor, 0, SEEK_END);

    // Allocated after the last check that can fail, so the error paths above have just the
    // descriptor to give back. Close frees the cell under the same label.
    LocalFile* file = static_cast<LocalFile*>(AllocateMemory(sizeof(LocalFile), 16, kMemFile, kAllocateOptionNone, kSourceFile, __LINE__));
    file->descriptor = descriptor;
    entry.m_Handler = this;
    entry.m_FileHandler = this;
    entry.m_FileHandle = file;
    entry.m_Error = kFileErrorNone;
    return true;
}

bool LocalFileSystemPosix::ReadAt(FileEntryData& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    // Offsets from 2^63 up would turn negative in the cast and are refused first. The seek moves
    // the file's one position, so a later Read continues after this range.
    if (offset > static_cast<uint64_t>(INT64_MAX) || !Seek(entry, static_cast<int64_t>(offset), kSeekBegin))
        return false;
    return Read(entry, size, buffer, bytesRead);
}

// Makes a single transfer, which may be shorter than asked: a request for 3 GiB gets at most 1
// GiB. Callers that need the full size loop on bytesRead. The end of the file gives false with
// kFileErrorNone, while a failed read stores its error.
bool LocalFileSystemPosix::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    const int descriptor = DescriptorOf(entry);
    if (descriptor < 0 || (size && !buffer))
        return false;
    // Answered without a system call, whose result of 0 would look like the end of the file.
    if (size == 0)
        return true;
    ssize_t result;
    do
        result = ::read(descriptor, buffer, size < kMaxTransfer ? size : kMaxTransfer);
    while (result < 0 && errno == EINTR);
    if (result > 0)
    {
        if (bytesRead)
            *bytesRead = static_cast<uint64_t>(result);
        entry.m_Error = kFileErrorNone;
        return true;
    }
    if (result == 0)
    {
        // The end of the file is no error.
        entry.m_Error = kFileErrorNone;
        return false;
    }
    return Fail(entry, errno);
}

bool LocalFileSystemPosix::WriteAt(FileEntryData& entry, uint64_t offset, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    if (offset > static_cast<uint64_t>(INT64_MAX) || !Seek(entry, static_cast<int64_t>(offset), kSeekBegin))
        return false;
    return Write(entry, size, data, bytesWritten);
}

// Unlike Read, goes on until all bytes are taken, so 3 GiB need at least three calls. After a
// failure bytesWritten still tells how much was accepted.
bool LocalFileSystemPosix::Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    const int descriptor = DescriptorOf(entry);
    if (descriptor < 0 || (size && !data))
        return false;
    const char* bytes = static_cast<const char*>(data);
    uint64_t written = 0;
    while (written < size)
    {
        const uint64_t left = size - written;
        const ssize_t result = gCalls.write(descriptor, bytes + written, left < kMaxTransfer ? left : kMaxTransfer);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
        {
            // A write that takes nothing would never finish: the device is full.
            Fail(entry, result < 0 ? errno : ENOSPC);
            break;
        }
        written += static_cast<uint64_t>(result);
    }
    if (bytesWritten)
        *bytesWritten = written;
    if (written != size)
        return false;
    entry.m_Error = kFileErrorNone;
    return true;
}

// May be called again: the cell is freed and the handle cleared before the system close, so a
// second call finds no file and returns true. A failing close leaves the entry closed too.
bool LocalFileSystemPosix::Close(FileEntryData& entry)
{
    LocalFile* file = LocalFileOf(entry);
    if (!file)
        return true;
    const int descriptor = file->descriptor;
    FreeMemory(file, kMemFile);
    entry.m_FileHandle = nullptr;
    if (descriptor < 0)
        return true;
    entry.m_Error = kFileErrorNone;
    // Not repeated on EINTR: Linux has released the descriptor by then, and its number may already
    // belong to another file.
    if (gCalls.close(descriptor) != 0)
        return Fail(entry, errno);
    return true;
}

bool LocalFileSystemPosix::Seek(FileEntryData& entry, int64_t offset, int32_t origin)
{
    const int descriptor = DescriptorOf(entry);
    if (descriptor < 0)
        return false;
    int whence;
    switch (origin)
    {
    case kSeekBegin:
        whence = SEEK_SET;
        break;
    case kSeekCurrent:
        whence = SEEK_CUR;
        break;
    case kSeekEnd:
        whence = SEEK_END;
        break;
    default:
        // An unknown origin is refused without storing an error.
        return false;
    }
    if (lseek(descriptor, static_cast<off_t>(offset), whence) < 0)
        return Fail(entry, errno);
    return true;
}

// Gives 0 for an entry that is not open and UINT64_MAX when the system has no position to report,
// as for a pipe.
uint64_t LocalFileSystemPosix::Position(FileEntryData& entry)
{
    const int descriptor = DescriptorOf(entry);
    if (descriptor < 0)
        return 0;
    const off_t position = lseek(descriptor, 0, SEEK_CUR);
    return position < 0 ? UINT64_MAX : static_cast<uint64_t>(position);
}

bool LocalFileSystemPosix::Truncate(FileEntryData& entry, uint64_t length)
{
    if (length > static_cast<uint64_t>(INT64_MAX))
        return false;
    const int descriptor = DescriptorOf(entry);
    // An open entry is cut or extended through its descriptor, a closed one through its path. The
    // file position does not move, even if it now lies past the end.
    const int result = descriptor >= 0 ? ftruncate(descriptor, static_cast<off_t>(length)) : truncate(entry.m_Path, static_cast<off_t>(length));
    return result == 0 ? true : Fail(entry, errno);
}

// Failure gives 0 as an empty file does, so 0 does not prove that the file exists.
uint64_t LocalFileSystemPosix::Size(FileEntryData& entry)
{
    struct stat info;
    const int descriptor = DescriptorOf(entry);
    const int result = descriptor >= 0 ? fstat(descriptor, &info) : stat(entry.m_Path, &info);
    if (result != 0 || info.st_size < 0)
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

// Accepts each path, null included, so a search that stops at the first taker ends here.
bool LocalFileSystemPosix::Handles(const char*) { return true; }

// The first non-empty result is cached for the life of the object, so later changes of HOME go
// unseen. While nothing is found, each call looks again.
const core::string& LocalFileSystemPosix::HomeFolder()
{
    if (!m_HomeFolder.empty())
        return m_HomeFolder;
    if (const char* home = getenv("HOME"); home && home[0])
    {
        m_HomeFolder = home;
        return m_HomeFolder;
    }
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir)
        m_HomeFolder = user->pw_dir;
    return m_HomeFolder;
}

// With the home folder "/home/u", "~/x" becomes "/home/u/x". Relative text is joined to the
// current directory, and parts such as ".." are not resolved.
core::string LocalFileSystemPosix::ToAbsolute(const char* path)
{
    const char* text = path ? path : "";
    if (IsAbsolute(text))
        return core::string(text, kMemFile);
    if (text[0] == '~')
    {
        core::string result(HomeFolder().c_str(), kMemFile);
        result += text + 1;
        return result;
    }
    return JoinPath(::GetCurrentDirectory().c_str(), text);
}

bool LocalFileSystemPosix::IsAbsolute(const char* path) { return path && path[0] == '/'; }

// Backslashes count as separators and come out as slashes. "/a/b/" gives "/a", and "/a" gives true
// with an empty out. "a" and "/" have no slash left after trimming, so they return false and leave
// out unchanged.
bool LocalFileSystemPosix::ParentDirectory(const char* path, core::string& out)
{
    core::string copy(path ? path : "", kMemFile);
    for (uint64_t i = 0; i < copy.size(); ++i)
    {
        if (copy[i] == '\\')
            copy[i] = '/';
    }
    while (!copy.empty() && copy.back() == '/')
        copy.erase(copy.size() - 1);
    const uint64_t slash = copy.rfind('/');
    if (slash == core::string::npos)
        return false;
    out = copy.substr(0, slash);
    return true;
}

// Returns a pointer into path, valid as long as path is. A backslash counts only when there is no
// slash, so "a/b\c" gives "b\c". A trailing slash gives an empty name.
const char* LocalFileSystemPosix::LastPathComponent(const char* path)
{
    if (!path)
        return nullptr;
    if (const char* slash = strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

// Follows links, so a link to a directory counts as a directory; IsSymLink looks at the link
// itself.
bool LocalFileSystemPosix::IsDir(FileEntryData& entry)
{
    struct stat info;
    return stat(entry.m_Path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool LocalFileSystemPosix::HasAttribute4(FileEntryData&) { return false; }

bool LocalFileSystemPosix::IsSymLink(FileEntryData& entry)
{
    struct stat info;
    return lstat(entry.m_Path, &info) == 0 && S_ISLNK(info.st_mode);
}

// Tests the owner's write bit alone, not whether this process may write.
bool LocalFileSystemPosix::IsReadOnly(FileEntryData& entry)
{
    struct stat info;
    return lstat(entry.m_Path, &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

DateTime LocalFileSystemPosix::LastModified(FileEntryData& entry)
{
    struct stat info;
    DateTime time;
    // On failure the default time is returned and no error is stored.
    if (stat(entry.m_Path, &info) == 0)
        time.ticks = TimeToTicks(info.st_mtime);
    return time;
}

bool LocalFileSystemPosix::IsLocked(FileEntryData& entry)
{
    // A directory counts as locked as soon as one child is; the recursive call carries the
    // question into subfolders.
    if (IsDir(entry))
    {
        FileEntryInfoList contents(kMemTempAlloc);
        uint64_t total = 0;
        Enumerate(entry, contents, false, &total, 0);
        for (uint64_t i = 0; i < contents.size(); ++i)
        {
            FileEntryData child;
            child.SetPathAndBind(contents[i].path, this);
            if (IsLocked(child))
                return true;
        }
        return false;
    }
    if (!Exists(entry))
        return false;
    const int descriptor = gCalls.open(entry.m_Path, O_RDONLY, 0);
    // A file that exists but cannot be opened for reading is reported as locked.
    if (descriptor < 0)
        return true;
    // Probes by taking the lock, and LOCK_NB fails at once instead of waiting. flock locks belong
    // to the open file and not to the process, so one held through another entry of this program
    // is noticed too.
    const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    if (!locked)
        flock(descriptor, LOCK_UN | LOCK_NB);
    gCalls.close(descriptor);
    return locked;
}

bool LocalFileSystemPosix::GetAttributes(FileEntryData&, uint32_t&) { return false; }
bool LocalFileSystemPosix::SetAttributes(FileEntryData&, uint32_t, uint32_t) { return true; }

bool LocalFileSystemPosix::CreateFile(FileEntryData& entry)
{
    if (Exists(entry))
        return false;
    // O_EXCL covers the gap after the Exists test: if another process makes the file in between,
    // the open fails with EEXIST.
    const int descriptor = gCalls.open(entry.m_Path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (descriptor < 0)
        return Fail(entry, errno);
    gCalls.close(descriptor);
    entry.m_Error = kFileErrorNone;
    return true;
}

bool LocalFileSystemPosix::CreateDir(FileEntryData& entry)
{
    // Makes one level, so the parent must exist. A directory that is already there gives
    // kFileErrorAlreadyExists, which a caller can tell apart from other failures.
    const int result = gCalls.makeDirectory(entry.m_Path, 0755);
    entry.m_Error = MapSystemError(result == 0 ? 0 : errno);
    return result == 0;
}

bool LocalFileSystemPosix::Delete(FileEntryData& entry, bool recursive)
{
    struct stat info;
    if (lstat(entry.m_Path, &info) != 0)
        return Fail(entry, errno);
    bool ok;
    if (!S_ISDIR(info.st_mode))
        ok = unlink(entry.m_Path) == 0; // a file, or a link (to a directory or not)
    else if (recursive)
        ok = DeleteTree(entry.m_Path, nullptr);
    else
        ok = rmdir(entry.m_Path) == 0;
    // errno still comes from the call that failed above, so nothing that can change it may be put
    // in between.
    if (!ok)
        return Fail(entry, errno);
    entry.m_Error = kFileErrorNone;
    return true;
}

bool LocalFileSystemPosix::ResolveLinks(FileEntryData& entry, FileEntryData& out)
{
    char resolved[PATH_MAX];
    // realpath needs the whole path to exist, so a dangling link fails here.
    if (!realpath(entry.m_Path, resolved))
        return Fail(entry, errno);
    out.SetPath(resolved);
    return out.m_Handler != nullptr;
}

// The lock lives in the open descriptor, so a locked entry stays open, and unlocking also closes
// it. The call does not wait: it fails at once if another holder is in the way.
bool LocalFileSystemPosix::Lock(FileEntryData& entry, int32_t mode)
{
    if (mode == kFileLockUnlock)
    {
        const int descriptor = DescriptorOf(entry);
        if (descriptor < 0)
            return false;
        if (flock(descriptor, LOCK_UN) != 0)
            return Fail(entry, errno);
        return Close(entry);
    }
    if (mode != kFileLockShared && mode != kFileLockExclusive)
        return false;
    // Opens only when no descriptor is held, since Open would replace the handle. Read-write mode
    // creates a missing file, so a path that does not exist yet can be locked.
    if (DescriptorOf(entry) < 0 && !Open(entry, kFileReadWrite, 1))
        return false;
    const int operation = (mode == kFileLockShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    if (flock(DescriptorOf(entry), operation) == 0)
        return true;
    Fail(entry, errno);
    Close(entry);
    return false;
}

bool LocalFileSystemPosix::SetReadOnly(FileEntryData& entry, bool readOnly)
{
    struct stat info;
    if (lstat(entry.m_Path, &info) != 0)
        return Fail(entry, errno);
    mode_t mode = info.st_mode & 07777;
    // Takes away all three write bits, while the other branch gives back the owner's alone: 0664
    // becomes 0444 and then 0644.
    if (readOnly)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (chmod(entry.m_Path, mode) != 0)
        return Fail(entry, errno);
    return true;
}

bool LocalFileSystemPosix::Copy(FileEntryData& from, FileEntryData& to)
{
    // Fresh entries are used so that files open in from and to are not disturbed; errors are
    // therefore carried back by hand.
    FileEntryData source;
    source.SetPathAndBind(from.m_Path, this);
    FileEntryData target;
    target.SetPathAndBind(to.m_Path, this);
    FileAccessor reader;
    FileAccessor writer;
    if (!reader.Open(source, kFileRead))
    {
        from.m_Error = reader.Entry().m_Error;
        return false;
    }
    if (!writer.Open(target, kFileWrite))
    {
        to.m_Error = writer.Entry().m_Error;
        return false;
    }
    // An empty source skips the loop, but opening the target for writing has already created or
    // emptied it.
    const uint64_t size = reader.Size();
    if (size > 0)
    {
        const uint64_t bufferSize = size < kCopyBufferSize ? size : kCopyBufferSize;
        void* buffer = AllocateMemory(bufferSize, 16, kMemTempAlloc, kAllocateOptionNone, kSourceFile, __LINE__);
        uint64_t copied = 0;
        bool ok = true;
        while (ok && copied < size)
        {
            uint64_t got = 0;
            // 100000 bytes normally take reads of 65536 and 34464. Shorter reads work too, as just
            // the bytes received are written. A source that shrinks ends in a read without data,
            // which fails the copy.
            ok = reader.Read(bufferSize, buffer, &got) && got > 0;
            uint64_t put = 0;
            ok = ok && writer.Write(got, buffer, &put) && put == got;
            copied += got;
        }
        FreeMemory(buffer, kMemTempAlloc);
        if (!ok)
        {
            from.m_Error = reader.Entry().m_Error;
            to.m_Error = writer.Entry().m_Error;
            return false;
        }
    }
    struct stat info;
    if (stat(from.m_Path, &info) != 0)
        return Fail(from, errno);
    // A mode such as 0444 does not hinder the writer, whose descriptor is already open. The mask
    // drops the file type bits.
    if (chmod(to.m_Path, info.st_mode & 07777) != 0)
        return Fail(to, errno);
    // Closed explicitly because a delayed write error may first show up here, and then the copy
    // has failed.
    if (!writer.Close())
    {
        to.m_Error = writer.Entry().m_Error;
        return false;
    }
    return true;
}

bool LocalFileSystemPosix::Move(FileEntryData& from, FileEntryData& to)
{
    const core::string source = ToAbsolute(from.m_Path);
    const core::string target = ToAbsolute(to.m_Path);
    // Replaces an existing target file in one step. Between file systems it fails with
    // kFileErrorCrossDevice, and no copy is tried instead.
    const int result = rename(source.c_str(), target.c_str());
    from.m_Error = MapSystemError(result == 0 ? 0 : errno);
    return result == 0;
}

bool LocalFileSystemPosix::IsAvailable(FileEntryData& entry, bool flag) { return !flag && Exists(entry); }

bool LocalFileSystemPosix::GetPhysicalLocation(FileEntryData& entry, core::string& file, uint64_t* offset, uint64_t* size)
{
    if (!Exists(entry))
        return false;
    file = entry.m_Path;
    if (offset)
        *offset = 0;
    // The entry's file handler may be another object than this one, so it is asked first. The
    // offset is 0 because the file is not part of a container.
    if (size)
        *size = entry.m_FileHandler ? entry.m_FileHandler->Size(entry) : Size(entry);
    return true;
}

bool LocalFileSystemPosix::Enumerate(FileEntryData& entry, FileEntryInfoList& out, bool recursive, uint64_t* totalSize, uint32_t flags)
{
    const EnumerateRequest request{&out, recursive, totalSize, flags};
    return EnumerateTree(entry.m_Path, request, nullptr);
}

bool LocalFileSystemPosix::Touch(FileEntryData& entry) { return utime(entry.m_Path, nullptr) == 0 ? true : Fail(entry, errno); }

bool LocalFileSystemPosix::SetLastModified(FileEntryData& entry, const DateTime& time)
{
    utimbuf times;
    times.actime = static_cast<time_t>(TicksToTime(time.ticks));
    // utime sets both times, so the access time gets the same value. utimbuf holds whole seconds,
    // and finer parts of the ticks are lost.
    times.modtime = times.actime;
    return utime(entry.m_Path, &times) == 0 ? true : Fail(entry, errno);
}

// access follows links, so a dangling link does not exist here, though Delete can remove it.
bool LocalFileSystemPosix::Exists(FileEntryData& entry) { return entry.m_Path[0] && access(entry.m_Path, F_OK) == 0; }

core::string LocalFileSystemPosix::GetApplicationContentsPath() { return core::string(kMemFile); }
core::string LocalFileSystemPosix::GetApplicationPath() { return ParentOf(GetApplicationContentsPath()); }
core::string LocalFileSystemPosix::GetManagedPath() { return JoinPath(GetDataPath().c_str(), "Managed"); }
core::string LocalFileSystemPosix::GetDataPath() { return JoinPath(GetApplicationPath().c_str(), "Data"); }
core::string LocalFileSystemPosix::GetContentsPathAlias() { return GetApplicationContentsPath(); }

core::string LocalFileSystemPosix::GetCachesPath()
{
    const core::string library = GetLibraryPath();
    if (library.empty())
        return library;
    const core::string caches = JoinPath(library.c_str(), "Caches");
    // Runs on each call, so EEXIST is the usual result. Other failures are just logged, and the
    // path is returned even if the folder is missing.
    if (gCalls.makeDirectory(caches.c_str(), 0755) != 0 && errno != EEXIST)
        ConsolePrintf("CreateDirectory '%s' failed: %s (current dir: %s)\n", caches.c_str(), strerror(errno), ::GetCurrentDirectory().c_str());
    return caches;
}

core::string LocalFileSystemPosix::GetLibraryPath() { return GetUserConfigPath(); }

core::string LocalFileSystemPosix::GetUserConfigPath()
{
    // Read afresh, without HomeFolder's cache or its fallback to the user database. Without HOME
    // the result is empty, and GetCachesPath passes that on.
    const char* home = getenv("HOME");
    if (!home || !home[0])
        return core::string(kMemFile);
    const core::string config = JoinPath(home, ".config");
    const core::string path = JoinPath(config.c_str(), "quarn3d");
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return path;
    ConsolePrintf("Creating user config folder: %s\n", path.c_str());
    // mkdir makes one level at a time, so the outer folder comes first. Its result is ignored
    // because it often exists already. 0700 keeps new folders closed to other users.
    gCalls.makeDirectory(config.c_str(), 0700);
    gCalls.makeDirectory(path.c_str(), 0700);
    return path;
}

core::string LocalFileSystemPosix::ReservedPath() { return core::string(kMemFile); }

core::string LocalFileSystemPosix::GetLastErrorText()
{
    if (tLastSystemError == 0)
        return core::string(kMemFile);
    char buffer[256];
    // The GNU form returns the text, which need not be the buffer.
    const char* text = strerror_r(tLastSystemError, buffer, sizeof(buffer));
    // Copies the text, since buffer ends with this call.
    return core::string(text ? text : "", kMemFile);
}

uint64_t LocalFileSystemPosix::ReservedValue() { return 0; }

bool LocalFileSystemPosix::GetAvailableSpace(const char* path, uint64_t* bytes)
{
    struct statvfs info;
    if (statvfs(path, &info) != 0)
    {
        ConsolePrintf("statvfs failed with errno=%d; path was %s\n", errno, path);
        return false;
    }
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000000 blocks of
    // 4096 bytes give 4096000000. Widening both factors first avoids overflow where they are 32
    // bits wide.
    if (bytes)
        *bytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return true;
}
