/*
 * Resolves paths to local ones, then either opens a File to move bytes or builds a FileEntryData
 * to query or change the entry. The creating helpers accept an existing entry of the right kind as
 * success, and recursive creation makes missing parents first, then ends in CreateDirectory. No
 * state is kept here between calls, so a check and the step after it are separate operations on
 * the file system, and the entry may change between them.
 */
#include "Runtime/File/FileUtilities.h"
#include <algorithm>
#include <cstring>
#include "Runtime/File/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_block_array.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
// Without a file system the path is used as given, with null read as empty. Some helpers hand an
// already resolved path to another helper, which resolves it again, so ToLocalPath has to accept
// its own results.
core::string Resolve(const char* path)
{
    VirtualFileSystem* fileSystem = GetFileSystem();
    if (!fileSystem)
        return core::string(path ? path : "", kMemFile);
    return fileSystem->ToLocalPath(path);
}

// The path without its last component ("a/b" -> "a", "/a" -> "/", "a" -> "").
core::string ParentOf(const core::string& path)
{
    uint64_t end = path.size();
    // Trailing slashes go first, then the last component, then the slashes before it: "a//b/"
    // shrinks to "a//b", "a//" and "a". The bound of 1 keeps a leading slash, so the parent of "/"
    // is "/" itself.
    while (end > 1 && path[end - 1] == '/')
        --end;
    while (end > 0 && path[end - 1] != '/')
        --end;
    while (end > 1 && path[end - 1] == '/')
        --end;
    return path.substr(0, end);
}
}

bool ReadFileContents(const char* path, dynamic_array<uint8_t>& contents)
{
    const core::string local = Resolve(path);
    File file;
    if (!file.Open(local.c_str(), kFileRead))
    {
        contents.clear_dealloc();
        return false;
    }
    const uint64_t length = file.GetFileLength();
    contents.resize(length, true);
    // The length was taken once, before reading: an empty file succeeds without a read, and a file
    // that became shorter meanwhile yields fewer bytes and counts as a failure.
    const uint64_t read = length ? file.Read(0, contents.data(), length) : 0;
    file.Close();
    if (read != length)
    {
        contents.clear_dealloc();
        return false;
    }
    return true;
}

bool WriteBytesToFile(const void* data, uint64_t size, const char* path)
{
    const core::string local = Resolve(path);
    File file;
    if (!file.Open(local.c_str(), kFileWrite))
        return false;
    const bool written = file.Write(data, size);
    // Closing is a separate step so that it also happens after a failed write. Its result counts,
    // because a system may report a write error only at this point.
    const bool closed = file.Close();
    return written && closed;
}

bool ReadFromFile(const char* path, void* buffer, uint64_t position, uint64_t size)
{
    const core::string local = Resolve(path);
    File file;
    if (!file.Open(local.c_str(), kFileRead))
        return false;
    const uint64_t read = file.Read(position, buffer, size);
    file.Close();
    // A range that runs past the end of the file gives false, though the bytes before the end are
    // already in the buffer.
    return read == size;
}

uint64_t GetFileLength(const char* path)
{
    FileEntryData entry(Resolve(path).c_str());
    // A directory reports 0, the same as an empty file.
    if (entry.IsDir())
        return 0;
    return entry.Size();
}

bool IsFileCreated(const char* path)
{
    if (!path || path[0] == '\0')
        return false;
    FileEntryData entry(Resolve(path).c_str());
    return entry.Exists();
}

bool IsDirectoryCreated(const char* path)
{
    FileEntryData entry(Resolve(path).c_str());
    return entry.DirectoryExists();
}

bool IsAbsoluteFilePath(const char* path)
{
    VirtualFileSystem* fileSystem = GetFileSystem();
    return fileSystem ? fileSystem->IsAbsolute(path) : (path && path[0] == '/');
}

bool SetFileAttributes(const char* path, uint32_t mask, uint32_t value)
{
    FileEntryData entry(Resolve(path).c_str());
    if (!entry.Exists())
        return false;
    return entry.SetAttributes(mask, value);
}

bool SetFileReadOnly(const char* path, bool readOnly)
{
    FileEntryData entry(Resolve(path).c_str());
    return entry.m_Handler && entry.m_Handler->SetReadOnly(entry, readOnly);
}

bool IsFileOrDirectoryInUse(const char* path)
{
    FileEntryData entry(Resolve(path).c_str());
    return entry.IsLocked();
}

bool IsFileLocked(const char* path) { return IsFileOrDirectoryInUse(path); }

bool CreateDirectory(const char* path)
{
    const core::string local = Resolve(path);
    FileEntryData entry(local.c_str());
    if (entry.Exists())
        return entry.IsDir();
    if (entry.CreateDir())
        return true;
    // Someone else may have created it meanwhile.
    if (entry.Error() == kFileErrorAlreadyExists && entry.IsDir())
        return true;
    VirtualFileSystem* fileSystem = GetFileSystem();
    const core::string errorText = fileSystem ? fileSystem->GetLastErrorText() : core::string(kMemFile);
    ConsolePrintf("CreateDirectory '%s' failed: %s (current dir: %s)\n", local.c_str(), errorText.c_str(), GetCurrentDirectory().c_str());
    return false;
}

bool CreateDirectoryRecursive(const char* path)
{
    if (!path || path[0] == '\0')
        return false;
    const core::string local = Resolve(path);
    const core::string parent = ParentOf(local);
    // With only "a" present, "a/b/c" recurses for "a/b", finds "a" there, creates "a/b" and then
    // "a/b/c". The size comparison ends the recursion at "/", whose parent is no shorter than
    // itself. A parent that cannot be made stops the whole chain, but folders created before that
    // stay.
    if (!parent.empty() && parent.size() < local.size() && !IsDirectoryCreated(parent.c_str()) &&
        !CreateDirectoryRecursive(parent.c_str()))
        return false;
    return CreateDirectory(local.c_str());
}

bool CreateDirectoryAtPath(const char* path, bool recursive)
{
    FileEntryData entry(Resolve(path).c_str());
    if (entry.Exists())
        return entry.IsDir();
    return recursive ? CreateDirectoryRecursive(path) : CreateDirectory(path);
}

bool CreateFileAtPath(const char* path)
{
    FileEntryData entry(Resolve(path).c_str());
    if (entry.Exists())
        return !entry.IsDir();
    return entry.CreateFile();
}

bool DeleteFileOrDirectory(const char* path, bool recursive)
{
    FileEntryData entry(Resolve(path).c_str());
    if (!entry.Exists())
        return false;
    return entry.Delete(recursive);
}

bool GetFolderContentsAtPath(const char* path, bool recursive, dynamic_array<core::string>& contents, int32_t naming,
                             const char* prefix)
{
    VirtualFileSystem* fileSystem = GetFileSystem();
    if (!fileSystem)
        return false;
    const core::string local = Resolve(path);
    core::string strip(contents.get_memory_label());
    if (naming == kFolderContentsRelativeToCurrentDirectory)
        strip = GetCurrentDirectory();
    else if (naming == kFolderContentsRelativeToPrefix)
        strip = prefix ? prefix : "";

    FileEntryInfoList found(kMemTempAlloc);
    const bool ok = fileSystem->Enumerate(local.c_str(), found, recursive, 0);
    for (uint64_t i = 0; i < found.size(); ++i)
    {
        const char* name = found[i].path;
        // With the prefix "data", "data/x.txt" becomes "x.txt". A name that does not begin with
        // the prefix is added unchanged.
        if (!strip.empty() && strncmp(name, strip.c_str(), strip.size()) == 0)
        {
            name += strip.size();
            while (*name == '/')
                ++name;
        }
        contents.emplace_back(name, contents.get_memory_label());
    }
    // std::unique drops only neighbouring repeats, so the sort has to come first. Both run over
    // the whole array, including what the caller had in it before the call.
    std::sort(contents.begin(), contents.end());
    contents.erase(std::unique(contents.begin(), contents.end()), contents.end());
    // Entries found before the enumeration reported a failure stay in the array, so false does not
    // mean that nothing was added.
    return ok;
}
