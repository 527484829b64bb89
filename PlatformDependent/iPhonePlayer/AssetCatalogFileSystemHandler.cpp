/*
 * Serves read-only assets under a path prefix by mapping each name to a file in the catalog folder
 * and reading it through a local file handler beneath. ResolveAsset does the mapping for opening,
 * sizes and existence checks. Open then hangs a record on the entry with the local file, its
 * length and the read position; reads, seeks and Close work from that record, so they fail on an
 * entry that is not open. One global instance is mounted into the virtual file system and must be
 * unmounted before it can be mounted again.
 */
#include "PlatformDependent/iPhonePlayer/AssetCatalogFileSystemHandler.h"
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include "Platform/Device/PlatformPaths.h"
#include "Runtime/VirtualFileSystem/BoundedSeek.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystemMemory.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
constexpr const char* kSourceFile = "PlatformDependent/iPhonePlayer/AssetCatalogFileSystemHandler";

AssetCatalogFileSystemHandler* gCatalog = nullptr;

// Finds ".." only where it is a whole path component: "a/../b" matches, while "a..b" does not
// because its dots have letters on both sides.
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
    // The character after the match must end the path or be a slash, otherwise "/x/catalog2/a"
    // would pass as inside "/x/catalog". It is read only once the first length characters are
    // known to match, which keeps the index within the string.
    return strncmp(resolved, folder, length) == 0 && (resolved[length] == '/' || resolved[length] == '\0');
}
}

// The record of one open asset, kept in the entry: the catalog's assets
// do not change while the program runs, so the length read at opening
// bounds every read and seek.
struct AssetCatalogFileData
{
    void* file;        // the open file of the local handler beneath
    uint64_t length;   // of the asset's data, in bytes
    uint64_t position; // where Read continues
};

namespace
{
AssetCatalogFileData* RecordOf(FileEntryData& entry) { return static_cast<AssetCatalogFileData*>(entry.m_FileHandle); }

// An entry of the local handler over the record's open file, for the
// length of one call; it gives the file back when it goes.
class LocalView
{
public:
    // Sets the file handle but no path, so the entry serves calls made directly on the local
    // handler.
    explicit LocalView(const AssetCatalogFileData& record) { m_Entry.m_FileHandle = record.file; }
    ~LocalView() { m_Entry.m_FileHandle = nullptr; }
    LocalView(const LocalView&) = delete;
    LocalView& operator=(const LocalView&) = delete;
    FileEntryData& Entry() { return m_Entry; }

private:
    FileEntryData m_Entry;
};
}

// A given folder wins over the bundle's AssetCatalog folder. With neither, m_Folder stays empty
// and ResolveAsset finds nothing.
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

// Turns a prefixed path into a file path, or an empty string when it is refused. With prefix
// "res:" and folder "/app/AssetCatalog", "res:/ui/a.png" becomes "/app/AssetCatalog/ui/a.png".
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
    // The folder's own links are resolved first, because IsInside compares the two paths as text.
    if (!realpath(m_Folder.c_str(), folder))
        return none;
    core::string candidate(folder, kMemFile);
    candidate += "/";
    candidate += name;
    // A link inside the catalog may not lead out of it.
    char resolved[PATH_MAX];
    // A file that does not exist makes realpath fail and its path is still returned; the later
    // open or stat then reports it missing.
    if (realpath(candidate.c_str(), resolved) && !IsInside(resolved, folder))
        return none;
    return candidate;
}

bool AssetCatalogFileSystemHandler::Open(FileEntryData& entry, int32_t mode, uint32_t behaviour)
{
    // The mode must be exactly kFileRead; any other value is refused before the path is looked at.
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
    // A separate entry carries the real path to the local handler, leaving the caller's entry with
    // its catalog path.
    FileEntryData local;
    local.SetPathAndBind(file.c_str(), &m_Files);
    if (!m_Files.Open(local, kFileRead, behaviour))
    {
        entry.m_Error = local.m_Error;
        return false;
    }
    const uint64_t length = m_Files.Size(local);
    AssetCatalogFileData* record = NewFileSystemObject<AssetCatalogFileData>(kMemFile, kSourceFile, __LINE__);
    record->file = local.m_FileHandle;
    record->length = length;
    record->position = 0;
    // The record holds the file from here on and Close gives it up, so the temporary entry must
    // not keep a reference to it.
    local.m_FileHandle = nullptr;
    BindEntry(entry);
    entry.m_FileHandle = record;
    entry.m_Error = kFileErrorNone;
    return true;
}

// Reads up to size bytes, cut at the recorded length: for an asset of 100 bytes, offset 90 and
// size 20 read 10. The subtraction runs only when offset is within the length, so it cannot wrap
// below zero.
bool AssetCatalogFileSystemHandler::ReadAt(FileEntryData& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    AssetCatalogFileData* record = RecordOf(entry);
    if (!record)
        return false;
    // Reading at or past the end is a read of nothing, not a failure.
    const uint64_t wanted = offset > record->length ? 0 : std::min(size, record->length - offset);
    // A null buffer is accepted when there is nothing to read.
    if (wanted && !buffer)
        return false;
    uint64_t done = 0;
    LocalView local(*record);
    // The handler beneath may deliver less than asked, so the rest is requested until it is all
    // there or a call brings nothing.
    while (done < wanted)
    {
        uint64_t got = 0;
        if (!m_Files.ReadAt(local.Entry(), offset + done, wanted - done, static_cast<char*>(buffer) + done, &got) || got == 0)
        {
            // An error of the file beneath fails the read; its end (the
            // file shrank under the catalog) ends it short.
            if (local.Entry().m_Error != kFileErrorNone)
            {
                entry.m_Error = local.Entry().m_Error;
                return false;
            }
            break;
        }
        done += got;
    }
    if (bytesRead)
        *bytesRead = done;
    // Positioned reads move the position too, which is how Read advances without bookkeeping of
    // its own. A failed read leaves it where it was.
    record->position = offset + done;
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    AssetCatalogFileData* record = RecordOf(entry);
    if (!record)
    {
        if (bytesRead)
            *bytesRead = 0;
        return false;
    }
    return ReadAt(entry, record->position, size, buffer, bytesRead);
}

bool AssetCatalogFileSystemHandler::WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t* bytesWritten)
{
    // The count is cleared even though writing is refused, so the caller does not use a stale
    // value.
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

bool AssetCatalogFileSystemHandler::Close(FileEntryData& entry)
{
    AssetCatalogFileData* record = RecordOf(entry);
    if (!record)
        return false;
    {
        // The file is closed before the record is deleted, since the record has the only handle to
        // it.
        LocalView local(*record);
        m_Files.Close(local.Entry());
    }
    DeleteFileSystemObject(record, kMemFile);
    // With the handle cleared, a second Close finds no record and returns false.
    entry.m_FileHandle = nullptr;
    entry.m_Error = kFileErrorNone;
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileEntryData& entry, int64_t offset, int32_t origin)
{
    // An unknown origin or a target outside the asset fails and keeps the position.
    AssetCatalogFileData* record = RecordOf(entry);
    return record && BoundedSeekTarget(record->position, record->length, offset, origin, record->position);
}

uint64_t AssetCatalogFileSystemHandler::Position(FileEntryData& entry)
{
    const AssetCatalogFileData* record = RecordOf(entry);
    return record ? record->position : 0;
}

bool AssetCatalogFileSystemHandler::Truncate(FileEntryData&, uint64_t) { return false; }

// An open asset answers the length recorded at opening. Otherwise the file is looked up by path,
// and a missing one or a folder gives 0.
uint64_t AssetCatalogFileSystemHandler::Size(FileEntryData& entry)
{
    if (const AssetCatalogFileData* record = RecordOf(entry))
        return record->length;
    const core::string file = ResolveAsset(entry.m_Path);
    struct stat info;
    if (file.empty() || stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

bool AssetCatalogFileSystemHandler::Handles(const char* path)
{
    // Tests the prefix alone, not whether the asset exists. An empty prefix would match every
    // path, so it claims none.
    return path && !m_Prefix.empty() && strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

// Catalog paths have no relative form, so the text comes back unchanged, or empty for null.
core::string AssetCatalogFileSystemHandler::ToAbsolute(const char* path) { return core::string(path ? path : "", kMemFile); }
bool AssetCatalogFileSystemHandler::IsAbsolute(const char* path) { return Handles(path); }
bool AssetCatalogFileSystemHandler::IsDir(FileEntryData&) { return false; }
bool AssetCatalogFileSystemHandler::CreateDir(FileEntryData&) { return false; }
bool AssetCatalogFileSystemHandler::Delete(FileEntryData&, bool) { return false; }
// Nothing can change a catalog asset, so there is nothing to lock.
bool AssetCatalogFileSystemHandler::Lock(FileEntryData&, int32_t) { return true; }

// No plain file is promised behind a catalog path: callers read through the handler.
bool AssetCatalogFileSystemHandler::IsAvailable(FileEntryData& entry, bool) { return NotSupported(entry); }
bool AssetCatalogFileSystemHandler::GetPhysicalLocation(FileEntryData& entry, core::string&, uint64_t*, uint64_t*) { return NotSupported(entry); }

bool AssetCatalogFileSystemHandler::Enumerate(FileEntryData&, FileEntryInfoList&, bool, uint64_t*, uint32_t) { return false; }

bool AssetCatalogFileSystemHandler::Exists(FileEntryData& entry)
{
    const core::string file = ResolveAsset(entry.m_Path);
    struct stat info;
    // Only regular files count; a folder inside the catalog does not exist as an asset.
    return !file.empty() && stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool MountAssetCatalogHandler()
{
    VirtualFileSystem* fileSystem = GetFileSystem();
    // A second mount returns false and keeps the handler already in place.
    if (gCatalog || !fileSystem)
        return false;
    // No folder is passed, so the constructor takes the one in the bundle.
    gCatalog = NewFileSystemObject<AssetCatalogFileSystemHandler>(kMemPermanent, kSourceFile, __LINE__, "res:");
    return fileSystem->MountHandler(gCatalog);
}

void UnmountAssetCatalogHandler()
{
    if (!gCatalog)
        return;
    // Unmounting comes before deletion so that the file system is not left with a freed handler.
    // If the file system is already gone, the handler is still deleted.
    if (VirtualFileSystem* fileSystem = GetFileSystem())
        fileSystem->UnmountHandler(gCatalog);
    DeleteFileSystemObject(gCatalog, kMemPermanent);
    gCatalog = nullptr;
}

AssetCatalogFileSystemHandler* GetAssetCatalogHandler() { return gCatalog; }
