#include "PlatformDependent/iPhonePlayer/AssetCatalogFileSystemHandler.h"
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include "PlatformDependent/iPhonePlayer/PlatformPaths.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystemMemory.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
constexpr const char* kSourceFile = "PlatformDependent/iPhonePlayer/AssetCatalogFileSystemHandler";

AssetCatalogFileSystemHandler* gCatalog = nullptr;

bool HasParentComponent(const char* name)
{
    for (const char* at = name; (at = strstr(at, "..")) != nullptr; at += 2)
    {
        if ((at == name || at[-1] == '/') && (at[2] == '\0' || at[2] == '/'))
            return true;
    }
    return false;
}

// Whether resolved lies inside folder (both without links).
bool IsInside(const char* resolved, const char* folder)
{
    const size_t length = strlen(folder);
    return strncmp(resolved, folder, length) == 0 && (resolved[length] == '/' || resolved[length] == '\0');
}
}

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* prefix, const char* catalogFolder)
    : m_Prefix(prefix ? prefix : "", kMemFile), m_Folder(kMemFile)
{
    if (catalogFolder)
        m_Folder = catalogFolder;
    else if (const char* bundle = PlatformBundlePath())
    {
        m_Folder = bundle;
        m_Folder += "/AssetCatalog";
    }
}

core::string AssetCatalogFileSystemHandler::ResolveAsset(const char* path) const
{
    core::string none(kMemFile);
    if (!path || m_Folder.empty() || strncmp(path, m_Prefix.c_str(), m_Prefix.size()) != 0)
        return none;
    const char* name = path + m_Prefix.size();
    while (*name == '/')
        ++name;
    if (!*name || strchr(name, '\\') || HasParentComponent(name))
        return none;
    char folder[PATH_MAX];
    if (!realpath(m_Folder.c_str(), folder))
        return none;
    core::string candidate(folder, kMemFile);
    candidate += "/";
    candidate += name;
    // A link inside the catalog may not lead out of it.
    char resolved[PATH_MAX];
    if (realpath(candidate.c_str(), resolved) && !IsInside(resolved, folder))
        return none;
    return candidate;
}

bool AssetCatalogFileSystemHandler::Open(FileEntryData& entry, int32_t mode, uint32_t behaviour)
{
    if (mode != kFileRead)
    {
        entry.m_Error = kFileErrorAccessDenied;
        return false;
    }
    const core::string file = ResolveAsset(entry.m_Path);
    if (file.empty())
    {
        entry.m_Error = kFileErrorNotFound;
        return false;
    }
    FileEntryData local;
    local.SetPathAndBind(file.c_str(), &m_Files);
    if (!m_Files.Open(local, kFileRead, behaviour))
    {
        entry.m_Error = local.m_Error;
        return false;
    }
    BindEntry(entry);
    entry.m_FileHandle = local.m_FileHandle;
    local.m_FileHandle = nullptr;
    entry.m_Error = kFileErrorNone;
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileEntryData& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return m_Files.ReadAt(entry, offset, size, buffer, bytesRead);
}

bool AssetCatalogFileSystemHandler::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return m_Files.Read(entry, size, buffer, bytesRead);
}

bool AssetCatalogFileSystemHandler::WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    return false;
}

bool AssetCatalogFileSystemHandler::Write(FileEntryData&, uint64_t, const void*, uint64_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    return false;
}

bool AssetCatalogFileSystemHandler::Close(FileEntryData& entry) { return m_Files.Close(entry); }
bool AssetCatalogFileSystemHandler::Seek(FileEntryData& entry, int64_t offset, int32_t origin) { return m_Files.Seek(entry, offset, origin); }
uint64_t AssetCatalogFileSystemHandler::Position(FileEntryData& entry) { return m_Files.Position(entry); }
bool AssetCatalogFileSystemHandler::Truncate(FileEntryData&, uint64_t) { return false; }

uint64_t AssetCatalogFileSystemHandler::Size(FileEntryData& entry)
{
    if (entry.m_FileHandle)
        return m_Files.Size(entry);
    const core::string file = ResolveAsset(entry.m_Path);
    struct stat info;
    if (file.empty() || stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

bool AssetCatalogFileSystemHandler::Handles(const char* path)
{
    return path && !m_Prefix.empty() && strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

core::string AssetCatalogFileSystemHandler::ToAbsolute(const char* path) { return core::string(path ? path : "", kMemFile); }
bool AssetCatalogFileSystemHandler::IsAbsolute(const char* path) { return Handles(path); }
bool AssetCatalogFileSystemHandler::IsDir(FileEntryData&) { return false; }
bool AssetCatalogFileSystemHandler::CreateDir(FileEntryData&) { return false; }
bool AssetCatalogFileSystemHandler::Delete(FileEntryData&, bool) { return false; }
bool AssetCatalogFileSystemHandler::Lock(FileEntryData&, int32_t) { return false; }
bool AssetCatalogFileSystemHandler::IsAvailable(FileEntryData& entry, bool flag) { return !flag && Exists(entry); }

bool AssetCatalogFileSystemHandler::GetPhysicalLocation(FileEntryData& entry, core::string& file, uint64_t* offset, uint64_t* size)
{
    if (!Exists(entry))
        return false;
    file = ResolveAsset(entry.m_Path);
    if (offset)
        *offset = 0;
    if (size)
        *size = Size(entry);
    return true;
}

bool AssetCatalogFileSystemHandler::Enumerate(FileEntryData&, FileEntryInfoList&, bool, uint64_t*, uint32_t) { return false; }

bool AssetCatalogFileSystemHandler::Exists(FileEntryData& entry)
{
    const core::string file = ResolveAsset(entry.m_Path);
    struct stat info;
    return !file.empty() && stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool MountAssetCatalogHandler()
{
    VirtualFileSystem* fileSystem = GetFileSystem();
    if (gCatalog || !fileSystem)
        return false;
    gCatalog = NewFileSystemObject<AssetCatalogFileSystemHandler>(kMemPermanent, kSourceFile, __LINE__, "res:");
    return fileSystem->MountHandler(gCatalog);
}

void UnmountAssetCatalogHandler()
{
    if (!gCatalog)
        return;
    if (VirtualFileSystem* fileSystem = GetFileSystem())
        fileSystem->UnmountHandler(gCatalog);
    DeleteFileSystemObject(gCatalog, kMemPermanent);
    gCatalog = nullptr;
}

AssetCatalogFileSystemHandler* GetAssetCatalogHandler() { return gCatalog; }
