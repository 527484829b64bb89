/*
 * Uses ToLocalPath when a file system exists, otherwise returns the path unchanged; null becomes
 * an empty string.
 */
#include "Runtime/VirtualFileSystem/ResolvePathThroughVFS.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

core::string ResolvePathThroughVFS(const char* path)
{
    VirtualFileSystem* fileSystem = GetFileSystem();
    if (!path || !fileSystem)
        return core::string(path ? path : "");
    return fileSystem->ToLocalPath(path);
}
