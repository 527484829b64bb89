#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"

namespace
{
// Directory trees the engine walks are shallow; deeper ones are cut off.
constexpr int kMaxEnumerateDepth = 256;

VirtualFileSystem gFileSystem;

bool EnumerateDirectory(const char* path, FileEnumerateCallback callback, void* userData, bool recursive, int depth)
{
    DIR* directory = opendir(path);
    if (!directory)
    {
        LocalFileSystemPosix::SaveLastError(errno);
        return false;
    }
    bool ok = true;
    char child[FileEntryData::kMaxPathSize];
    const bool rootIsSlash = strcmp(path, "/") == 0;
    while (dirent* item = readdir(directory))
    {
        if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0)
            continue;
        const int length = snprintf(child, sizeof(child), rootIsSlash ? "%s%s" : "%s/%s", path, item->d_name);
        if (length < 0 || static_cast<size_t>(length) >= sizeof(child))
            continue; // no entry of the engine has such a path
        struct stat info;
        const bool isDirectory = lstat(child, &info) == 0 && S_ISDIR(info.st_mode);
        if (!callback(child, isDirectory, userData))
        {
            ok = false;
            break;
        }
        if (recursive && isDirectory && depth < kMaxEnumerateDepth)
        {
            if (!EnumerateDirectory(child, callback, userData, true, depth + 1))
            {
                ok = false;
                break;
            }
        }
    }
    closedir(directory);
    return ok;
}
}

VirtualFileSystem::VirtualFileSystem() { m_CurrentDirectory[0] = '\0'; }

core::string VirtualFileSystem::ToLocalPath(const char* path) const { return core::string(path ? path : "", kMemFile); }

bool VirtualFileSystem::IsAbsolute(const char* path) const { return path && path[0] == '/'; }

core::string VirtualFileSystem::SetCurrentDirectory(const char* path)
{
    core::string previous(m_CurrentDirectory, kMemFile);
    snprintf(m_CurrentDirectory, sizeof(m_CurrentDirectory), "%s", path ? path : "");
    return previous;
}

bool VirtualFileSystem::Enumerate(const char* path, FileEnumerateCallback callback, void* userData, bool recursive) const
{
    if (!path || !callback || path[0] == '\0')
        return false;
    const FileEntryData entry(path);
    if (!entry.IsValid())
        return false;
    return EnumerateDirectory(entry.GetPath(), callback, userData, recursive, 0);
}

VirtualFileSystem* GetFileSystem() { return &gFileSystem; }

void ResetFileSystemForTests() { gFileSystem.SetCurrentDirectory(""); }
