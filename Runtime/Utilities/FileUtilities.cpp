/*
 * Turns paths into local ones through the virtual file system, then works on them with short-lived
 * File or FileEntryData objects. Failures come back as return values, and no state is kept here
 * between calls. The directory functions build on each other: CreateDirectoryAtPath settles paths
 * that already exist, CreateDirectoryRecursive makes the parents first, and CreateDirectory makes
 * a single level. Folder listings are gathered through a callback, then sorted and stripped of
 * duplicates.
 */
#include "Runtime/Utilities/FileUtilities.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystemErrors.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
core::string Resolve(const char* path) { return GetFileSystem()->ToLocalPath(path); }

// The path without its last component ("a/b" -> "a", "/a" -> "/", "a" -> "").
core::string ParentOf(const core::string& path)
{
    // Three passes: drop trailing slashes, drop the last name, drop the slashes before it. "a//b/"
    // shrinks to "a//b", then "a//", then "a". The bound of 1 in the slash loops keeps a root "/"
    // alive, so the parent of "/" is "/" itself.
    uint64_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    while (end > 0 && path[end - 1] != '/')
        --end;
    while (end > 1 && path[end - 1] == '/')
        --end;
    return path.substr(0, end);
}

// Passed through the enumeration's user-data pointer. It borrows both the result array and the
// strip text, so the caller must keep them alive and unchanged during the walk.
struct FolderWalk
{
    dynamic_array<core::string>* contents;
    const char* strip;
    uint64_t stripLength;
};

bool CollectEntry(const char* path, bool /*isDirectory*/, void* userData)
{
    FolderWalk& walk = *static_cast<FolderWalk*>(userData);
    const char* name = path;
    // With strip "/data", the path "/data/a/b" loses five characters and then the slash, which
    // leaves "a/b". An empty strip stores the path as it came.
    if (walk.stripLength && strncmp(path, walk.strip, walk.stripLength) == 0)
        name += walk.stripLength;
    while (walk.stripLength && *name == '/')
        ++name;
    walk.contents->emplace_back(name, walk.contents->get_memory_label());
    return true;
}
}

bool ReadFileContents(const char* path, dynamic_array<uint8_t>& contents)
{
    const core::string local = Resolve(path);
    File file;
    if (!file.Open(local.c_str(), kFileOpenRead))
    {
        // Failure empties the array, so bytes from an earlier use are not taken for this file's
        // contents.
        contents.clear_dealloc();
        return false;
    }
    const uint64_t length = file.GetFileLength();
    contents.resize(length, true);
    // An empty file skips the read; 0 then equals the length, and the call succeeds with empty
    // contents.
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
    if (!file.Open(local.c_str(), kFileOpenWrite))
        return false;
    const bool written = file.Write(data, size);
    // Close runs even after a failed write, and its own result counts as well, so the two calls
    // must not be joined in one short-circuit expression.
    const bool closed = file.Close();
    return written && closed;
}

bool ReadFromFile(const char* path, void* buffer, uint64_t position, uint64_t size)
{
    const core::string local = Resolve(path);
    File file;
    if (!file.Open(local.c_str(), kFileOpenRead))
        return false;
    const uint64_t read = file.Read(position, buffer, size);
    file.Close();
    // A range that runs past the end of the file gives a short count and so false, though the
    // buffer may already be partly filled.
    return read == size;
}

uint64_t GetFileLength(const char* path)
{
    FileEntryData entry(Resolve(path).c_str());
    return entry.GetFileSize();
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
    return entry.Exists() && entry.IsDirectory();
}

bool IsAbsoluteFilePath(const char* path) { return GetFileSystem()->IsAbsolute(path); }

bool SetFileAttributes(const char* path, uint32_t attributes, uint32_t mask)
{
    FileEntryData entry(Resolve(path).c_str());
    return entry.SetAttributes(attributes, mask);
}

bool IsFileLocked(const char* path)
{
    FileEntryData entry(Resolve(path).c_str());
    return entry.IsLocked();
}

bool CreateDirectory(const char* path)
{
    const core::string local = Resolve(path);
    FileEntryData entry(local.c_str());
    // An existing directory counts as success; an existing file of that name is a failure.
    if (entry.Exists())
        return entry.IsDirectory();
    if (entry.CreateAsDirectory())
        return true;
    // Someone else may have created it meanwhile.
    if (entry.GetLastError() == kFileSystemErrorAlreadyExists && entry.IsDirectory())
        return true;
    const core::string errorText = LocalFileSystemiPhone::GetLastErrorText();
    ConsolePrintf("CreateDirectory '%s' failed: %s (current dir: %s)\n", local.c_str(), errorText.c_str(),
                  GetFileSystem()->GetCurrentDirectory());
    return false;
}

bool CreateDirectoryRecursive(const char* path)
{
    if (!path || path[0] == '\0')
        return false;
    const core::string local = Resolve(path);
    const core::string parent = ParentOf(local);
    // An empty parent ends the recursion for a relative name such as "a", and the size test ends
    // it at "/", which is its own parent. For "/a/b/c" with only "/a" present, the inner call
    // creates "/a/b" before this one creates "/a/b/c".
    if (!parent.empty() && parent.size() < local.size() && !IsDirectoryCreated(parent.c_str()) &&
        !CreateDirectoryRecursive(parent.c_str()))
        return false;
    return CreateDirectory(local.c_str());
}

bool CreateDirectoryAtPath(const char* path, bool recursive)
{
    FileEntryData entry(Resolve(path).c_str());
    if (entry.Exists())
        return entry.IsDirectory();
    return recursive ? CreateDirectoryRecursive(path) : CreateDirectory(path);
}

bool CreateFileAtPath(const char* path)
{
    FileEntryData entry(Resolve(path).c_str());
    // An existing file is left as it is and reported as success; a directory in its place is a
    // failure.
    if (entry.Exists())
        return !entry.IsDirectory();
    return entry.CreateAsFile();
}

bool DeleteFileOrDirectory(const char* path, bool recursive)
{
    FileEntryData entry(Resolve(path).c_str());
    // Deleting something that does not exist returns false, so callers can't read false as "still
    // there".
    if (!entry.Exists())
        return false;
    return entry.Delete(recursive);
}

core::string GetCurrentDirectory() { return LocalFileSystemiPhone::GetCurrentDirectory(); }

bool GetFolderContentsAtPath(const char* path, bool recursive, dynamic_array<core::string>& contents, int32_t naming,
                             const char* prefix)
{
    const core::string local = Resolve(path);
    core::string strip(contents.get_memory_label());
    if (naming == kFolderContentsRelativeToCurrentDirectory)
        strip = GetCurrentDirectory();
    else if (naming == kFolderContentsRelativeToPrefix)
        strip = prefix ? prefix : "";

    // The walk holds a raw pointer into strip, so strip must have its final value by now. Any
    // other naming value leaves it empty, which keeps the full names.
    FolderWalk walk{&contents, strip.c_str(), strip.size()};
    const bool ok = GetFileSystem()->Enumerate(local.c_str(), CollectEntry, &walk, recursive);
    // std::unique drops only neighbouring duplicates, so the sort must come first: b, a, b becomes
    // a, b, b and then a, b. Entries the caller already had in the array are sorted and merged
    // too.
    std::sort(contents.begin(), contents.end());
    contents.erase(std::unique(contents.begin(), contents.end()), contents.end());
    return ok;
}
