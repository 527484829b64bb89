/*
 * Serves reads from the contents of mounted archives through the file system handler interface.
 * Mount opens an archive, checks its node paths and merges them into m_Nodes, one index over all
 * archives kept sorted by key. Lookups turn a path into a key with KeyOf and find it by binary
 * search; Open then binds a read file to the entry, and reads, seeks and Close go through that
 * handle. The lookup helpers take no lock themselves and expect the caller to hold m_Mutex.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include <cstdio>
#include <cstring>
#include "Runtime/File/StreamedDataPath.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/dynamic_block_array.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveReadFile.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystemMemory.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem";

ArchiveReadFile* ArchiveFileOf(FileEntryData& entry) { return static_cast<ArchiveReadFile*>(entry.m_FileHandle); }

bool PathStartsWith(const core::string& text, const core::string& prefix)
{
    return text.size() >= prefix.size() && memcmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

void LogUnsafeNode(const char* archivePath, const char* nodePath)
{
    char message[96 + 2 * kMaxFilePathSize];
    snprintf(message, sizeof(message), "Archive %s holds a node that is not a relative data path: %s", archivePath, nodePath);
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, __LINE__));
}
}

ArchiveFileSystem::ArchiveFileSystem(MemLabelId label, const char* mountPoint)
    : m_Label(label), m_MountPoint(mountPoint ? mountPoint : "", label), m_Archives(label), m_ArchivesByPath(label), m_Nodes(label)
{
    // Covers wants a '/' right after the prefix, so a kept slash would make "archive:/a" fail.
    // Stored as "archive:", the mount point covers that path and KeyOf gives "a".
    if (!m_MountPoint.empty() && m_MountPoint.back() == '/')
        m_MountPoint.erase(m_MountPoint.size() - 1);
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    // The index goes first because its entries point into the readers' node lists. Each reader is
    // released once, through m_ArchivesByPath; m_Archives holds the same pointers without a
    // reference of its own.
    m_Nodes.clear_dealloc();
    for (MountedArchive& archive : m_ArchivesByPath)
        archive.reader->Release();
    m_ArchivesByPath.clear_dealloc();
    m_Archives.clear_dealloc();
}

bool ArchiveFileSystem::Mount(const char* archivePath, const char* prefix)
{
    if (!archivePath)
        return false;
    // This method holds the reference until the archive is registered, so each failure return
    // below has to release it.
    ArchiveStorageReader* reader = ArchiveStorageReader::Create(kMemFile);
    const FileEntryData entry(archivePath);
    if (reader->Open(entry, 0, true, true) != kArchiveReadOk)
    {
        reader->Release();
        return false;
    }
    // A legacy web archive's directory lies in its data: it must be known
    // before the nodes can be listed.
    if (!reader->IsDirectoryRead() && !reader->EnsureDirectory())
    {
        reader->Release();
        return false;
    }
    // Node paths are all checked before anything is registered, so one refused node rejects the
    // whole archive and leaves the index untouched.
    for (const ArchiveNode& node : reader->GetNodes())
    {
        if (!IsSafeDataPath(node.path))
        {
            LogUnsafeNode(archivePath, node.path.c_str());
            reader->Release();
            return false;
        }
    }
    reader->SetPrefix(core::string(prefix ? prefix : "", m_Label));

    {
        // The duplicate test and the insertion share one lock, so two threads mounting the same
        // path cannot both add it. Paths are compared as text: two spellings of one file count as
        // different archives.
        Mutex::AutoLock lock(m_Mutex);
        for (const MountedArchive& archive : m_ArchivesByPath)
        {
            if (archive.path == archivePath)
            {
                reader->Release();
                return false;
            }
        }
        m_ArchivesByPath.push_back(MountedArchive{core::string(archivePath, m_Label), reader});
        // An archive at "data/pack" gets the folder "data", which lets KeyOf turn "data/level0"
        // into the key "level0".
        reader->SetFolder(DeleteLastPathNameComponent(archivePath));
        m_Archives.push_back(reader);
        for (const ArchiveNode& node : reader->GetNodes())
        {
            // No separator is added, so a prefix meant as a folder has to end in '/': "assets/"
            // and "a" give "assets/a".
            core::string key = reader->GetPrefix() + node.path;
            const uint64_t at = LowerBound(key);
            // A key already present is pointed at the new archive instead of being inserted twice,
            // so the latest mount wins and keys stay unique.
            if (at < m_Nodes.size() && m_Nodes[at].key == key)
            {
                m_Nodes[at].reader = reader;
                m_Nodes[at].node = &node;
                continue;
            }
            // Inserting at the lower bound keeps the keys sorted, which LowerBound and Enumerate
            // rely on. The stored node pointer is valid only while the reader keeps its node list
            // in place.
            m_Nodes.insert(m_Nodes.begin() + at, NodeEntry{key, reader, &node});
        }
    }
    // The archive file stays closed until a node is opened.
    reader->ReleaseFile();
    return true;
}

uint64_t ArchiveFileSystem::ArchiveCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Archives.size();
}

// The mount point or folder must end the path or be followed by '/'.
bool ArchiveFileSystem::Covers(const core::string& prefix, const char* path) const
{
    // An empty prefix covers nothing; otherwise, with no mount point, any path starting with '/'
    // would count as covered.
    if (prefix.empty() || !path || strncmp(path, prefix.c_str(), prefix.size()) != 0)
        return false;
    // A full match means the path has at least prefix.size() characters, so this index reaches its
    // terminating NUL at most. For the prefix "data", "data/a" is covered and "database" is not.
    const char next = path[prefix.size()];
    return next == '\0' || next == '/';
}

core::string ArchiveFileSystem::KeyOf(const char* path) const
{
    const char* rest = path ? path : "";
    // The mount point is tried first, then the archive folders in mount order, and the first match
    // is cut off. A path under none of them is taken to be a key already.
    if (Covers(m_MountPoint, rest))
        rest += m_MountPoint.size();
    else
    {
        for (const ArchiveStorageReader* reader : m_Archives)
        {
            if (Covers(reader->GetFolder(), rest))
            {
                rest += reader->GetFolder().size();
                break;
            }
        }
    }
    if (*rest == '/')
        ++rest;
    return core::string(rest, kMemTempAlloc);
}

uint64_t ArchiveFileSystem::LowerBound(const core::string& key) const
{
    // Finds the first key not less than the one asked for, or the size when all are less. With
    // keys a, c, e and "d": c is less, so low becomes 2; e is not, so high becomes 2 and 2 is
    // returned.
    uint64_t low = 0;
    uint64_t high = m_Nodes.size();
    while (low < high)
    {
        const uint64_t middle = low + (high - low) / 2;
        if (m_Nodes[middle].key < key)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

const ArchiveFileSystem::NodeEntry* ArchiveFileSystem::FindKey(const core::string& key) const
{
    const uint64_t at = LowerBound(key);
    if (at < m_Nodes.size() && m_Nodes[at].key == key)
        return &m_Nodes[at];
    return nullptr;
}

bool ArchiveFileSystem::Open(FileEntryData& entry, int32_t mode, uint32_t)
{
    if (mode != kFileRead)
        return false;
    ArchiveStorageReader* reader = nullptr;
    const ArchiveNode* node = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        const NodeEntry* found = FindKey(KeyOf(entry.m_Path));
        if (!found)
            return false;
        // The pointers are copied out and the reader retained before the lock is dropped, since a
        // Mount on another thread may move the NodeEntry.
        reader = found->reader;
        node = found->node;
        reader->Retain();
    }
    // Nothing stays open when the archive file cannot be reopened.
    if (!reader->OpenFile(true))
    {
        reader->Release();
        return false;
    }
    ArchiveReadFile* file = NewFileSystemObject<ArchiveReadFile>(kMemFile, kSourceFile, __LINE__, reader, node);
    BindEntry(entry);
    entry.m_FileHandle = file;
    return true;
}

bool ArchiveFileSystem::ReadAt(FileEntryData& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    ArchiveReadFile* file = ArchiveFileOf(entry);
    if (!file)
    {
        if (bytesRead)
            *bytesRead = 0;
        return false;
    }
    return file->ReadAt(offset, size, buffer, bytesRead);
}

bool ArchiveFileSystem::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    ArchiveReadFile* file = ArchiveFileOf(entry);
    if (!file)
    {
        if (bytesRead)
            *bytesRead = 0;
        return false;
    }
    return file->Read(size, buffer, bytesRead);
}

bool ArchiveFileSystem::WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t* bytesWritten)
{
    // The count is cleared so that a caller looking only at it sees no progress.
    if (bytesWritten)
        *bytesWritten = 0;
    return false;
}

bool ArchiveFileSystem::Write(FileEntryData&, uint64_t, const void*, uint64_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    return false;
}

bool ArchiveFileSystem::Close(FileEntryData& entry)
{
    ArchiveReadFile* file = ArchiveFileOf(entry);
    if (!file)
        return false;
    DeleteFileSystemObject(file, kMemFile);
    entry.m_Error = kFileErrorNone;
    // Clearing the handle makes a second Close return false instead of deleting the file twice,
    // and sends Size back to the index.
    entry.m_FileHandle = nullptr;
    return true;
}

bool ArchiveFileSystem::Seek(FileEntryData& entry, int64_t offset, int32_t origin)
{
    ArchiveReadFile* file = ArchiveFileOf(entry);
    return file && file->Seek(offset, origin);
}

uint64_t ArchiveFileSystem::Position(FileEntryData& entry)
{
    ArchiveReadFile* file = ArchiveFileOf(entry);
    return file ? file->Position() : 0;
}

bool ArchiveFileSystem::Truncate(FileEntryData&, uint64_t) { return false; }

uint64_t ArchiveFileSystem::Size(FileEntryData& entry)
{
    // An open entry answers from its own file without the lock; a closed one is looked up, and an
    // unknown path gives 0, the same as an empty file.
    if (ArchiveReadFile* file = ArchiveFileOf(entry))
        return file->Size();
    Mutex::AutoLock lock(m_Mutex);
    const NodeEntry* found = FindKey(KeyOf(entry.m_Path));
    return found ? found->node->size : 0;
}

bool ArchiveFileSystem::HandlesLocked(const char* path) const
{
    // Only prefixes are tested, so a path can be handled here without any node existing for it.
    if (Covers(m_MountPoint, path))
        return true;
    for (const ArchiveStorageReader* reader : m_Archives)
    {
        if (Covers(reader->GetFolder(), path))
            return true;
    }
    return false;
}

bool ArchiveFileSystem::Handles(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    return HandlesLocked(path);
}

core::string ArchiveFileSystem::ToAbsolute(const char* path) { return AppendPathName(m_MountPoint, path ? path : ""); }

bool ArchiveFileSystem::IsAbsolute(const char* path) { return Handles(path); }

void ArchiveFileSystem::BindEntry(FileEntryData& entry) { FileSystemHandler::BindEntry(entry); }

void ArchiveFileSystem::ReleaseEntry(FileEntryData&) {}

bool ArchiveFileSystem::ParentDirectory(const char* path, core::string& out)
{
    // The parent path is written to out even when the result is false; the result says only
    // whether that parent is itself a node.
    out = DeleteLastPathNameComponent(path ? path : "");
    Mutex::AutoLock lock(m_Mutex);
    return FindKey(KeyOf(out.c_str())) != nullptr;
}

bool ArchiveFileSystem::IsDir(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const NodeEntry* found = FindKey(KeyOf(entry.m_Path));
    return found && (found->node->flags & kNodeFlagDirectory) != 0;
}

// From here to Touch neither the entry nor the index is consulted: queries answer with false or a
// default value, and changes are refused.
bool ArchiveFileSystem::HasAttribute4(FileEntryData&) { return false; }
bool ArchiveFileSystem::IsSymLink(FileEntryData&) { return false; }
DateTime ArchiveFileSystem::LastModified(FileEntryData&) { return DateTime(); }
bool ArchiveFileSystem::IsLocked(FileEntryData&) { return false; }
bool ArchiveFileSystem::GetAttributes(FileEntryData&, uint32_t&) { return false; }
bool ArchiveFileSystem::SetAttributes(FileEntryData&, uint32_t, uint32_t) { return false; }
bool ArchiveFileSystem::CreateFile(FileEntryData&) { return false; }
bool ArchiveFileSystem::CreateDir(FileEntryData&) { return false; }
bool ArchiveFileSystem::Delete(FileEntryData&, bool) { return false; }
bool ArchiveFileSystem::DeleteRecursive(FileEntryData&) { return false; }
bool ArchiveFileSystem::ResolveLinks(FileEntryData&, FileEntryData&) { return false; }
bool ArchiveFileSystem::Lock(FileEntryData&, int32_t) { return false; }
bool ArchiveFileSystem::Copy(FileEntryData&, FileEntryData&) { return false; }
Hash128 ArchiveFileSystem::GetHash(FileEntryData&) { return Hash128(); }
bool ArchiveFileSystem::IsAvailable(FileEntryData&, bool) { return false; }
bool ArchiveFileSystem::Touch(FileEntryData&) { return false; }

bool ArchiveFileSystem::GetPhysicalLocation(FileEntryData& entry, core::string& file, uint64_t* offset, uint64_t* size)
{
    Mutex::AutoLock lock(m_Mutex);
    const NodeEntry* found = FindKey(KeyOf(entry.m_Path));
    return found && found->reader->GetPhysicalLocation(*found->node, &file, offset, size);
}

bool ArchiveFileSystem::Exists(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindKey(KeyOf(entry.m_Path)) != nullptr;
}

bool ArchiveFileSystem::Enumerate(FileEntryData& entry, FileEntryInfoList& out, bool recursive, uint64_t*, uint32_t flags)
{
    Mutex::AutoLock lock(m_Mutex);
    core::string rel = KeyOf(entry.m_Path);
    if (!rel.empty() && rel.back() == '/')
        rel.erase(rel.size() - 1);
    const bool absolute = HandlesLocked(entry.m_Path);
    uint64_t at = 0;
    uint64_t childStart = 0;
    if (!rel.empty())
    {
        // The directory itself must be a node; it is not listed.
        at = LowerBound(rel);
        if (at >= m_Nodes.size() || !(m_Nodes[at].key == rel))
            return false;
        ++at;
        // This is where a child's own name begins in its key: 2 for the directory "a". Without
        // recursion, "a/b" is then listed, while "a/b/c" has a further '/' and is skipped.
        childStart = rel.size() + 1;
    }
    for (; at < m_Nodes.size(); ++at)
    {
        const NodeEntry& node = m_Nodes[at];
        // Keys with a common prefix lie together in sorted order, so the first one without it ends
        // the listing.
        if (!PathStartsWith(node.key, rel))
            break;
        // "level0.resS" sorts among the keys that begin with "level0" but is no child of it.
        if (!rel.empty() && node.key[rel.size()] != '/')
            continue;
        if (!recursive && node.key.find('/', childStart) != core::string::npos)
            continue;
        // Absolute names are built on the folder of the archive that holds the node, even when the
        // query came through the mount point.
        core::string name = absolute ? node.reader->GetFolder() + "/" + node.key : node.key;
        const bool isDirectory = (node.node->flags & kNodeFlagDirectory) != 0;
        const core::string last = GetLastPathNameComponent(name);
        if (flags != 0 && !PassesEnumerateFilter(last.c_str(), isDirectory, false, flags))
            continue;
        FileEntryInfo& info = out.emplace_back();
        snprintf(info.path, sizeof(info.path), "%s", name.c_str());
        info.time = DateTime();
        info.isDirectory = isDirectory;
        info.isSymLink = false;
        info.isHidden = false;
    }
    return true;
}
