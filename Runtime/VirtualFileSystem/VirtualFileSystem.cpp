/*
 * Routes paths to the handler that serves them. Mounted handlers are asked from newest to oldest,
 * and a path none of them claims goes to m_Root, which is the local handler until a player data
 * archive puts a chain in its place. The read-write lock guards the mounted list and the change of
 * root. The global instance and the current directory live here too, outside that lock, so
 * creating and destroying the instance must not overlap with its use.
 */
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include <cstring>
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_block_array.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystemMemory.h"
#include "Runtime/VirtualFileSystem/HandlerChain.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/VirtualFileSystem/VirtualFileSystem";

VirtualFileSystem* gFileSystem = nullptr;
// Not locked: set during start-up before other threads read files.
char gCurrentDirectory[VirtualFileSystem::kCurrentDirectorySize];
}

// The local handler doubles as the root at first. The memory handler is created and owned here,
// but that does not add it to m_Mounted.
VirtualFileSystem::VirtualFileSystem(MemLabelId label) : m_Label(label), m_Root(nullptr), m_Local(nullptr), m_Archive(nullptr), m_Memory(nullptr), m_Mounted(label)
{
    m_Local = NewFileSystemObject<LocalFileSystemiPhone>(label, kSourceFile, __LINE__);
    m_Root = m_Local;
    m_Memory = NewFileSystemObject<MemoryFileSystem>(label, kSourceFile, __LINE__, "mem:/");
}

VirtualFileSystem::~VirtualFileSystem()
{
    DeleteFileSystemObject(m_Memory, m_Label);
    DeleteFileSystemObject(m_Archive, m_Label);
    // A root that differs from m_Local is the chain made by MountPlayerDataArchive; without this
    // test the local handler would be deleted twice. Handlers in m_Mounted are not deleted, so
    // they remain the mounting code's to free.
    if (m_Root != m_Local)
        DeleteFileSystemObject(m_Root, m_Label);
    DeleteFileSystemObject(m_Local, m_Label);
}

// The lock covers only the search, not the use of the result, so a handler must outlive any work
// still going on with it after it is unmounted.
FileSystemHandler* VirtualFileSystem::FindHandlerForPath(const char* path)
{
    SemaphoreReadWriteLock::AutoReadLock lock(m_Lock);
    if (path)
    {
        // Counts down with an unsigned index: three handlers are visited as 2, 1, 0, and an empty
        // list skips the loop.
        for (uint64_t i = m_Mounted.size(); i-- > 0;)
        {
            if (m_Mounted[i]->Handles(path))
                return m_Mounted[i];
        }
    }
    return m_Root;
}

FileSystemHandler* VirtualFileSystem::GetRoot()
{
    SemaphoreReadWriteLock::AutoReadLock lock(m_Lock);
    return m_Root;
}

bool VirtualFileSystem::MountHandler(FileSystemHandler* handler)
{
    if (!handler)
        return false;
    SemaphoreReadWriteLock::AutoWriteLock lock(m_Lock);
    // A handler can be mounted once; a second attempt returns false and leaves its place in the
    // order unchanged.
    for (FileSystemHandler* mounted : m_Mounted)
    {
        if (mounted == handler)
            return false;
    }
    m_Mounted.push_back(handler);
    return true;
}

bool VirtualFileSystem::UnmountHandler(FileSystemHandler* handler)
{
    SemaphoreReadWriteLock::AutoWriteLock lock(m_Lock);
    for (uint64_t i = 0; i < m_Mounted.size(); ++i)
    {
        if (m_Mounted[i] == handler)
        {
            // Erasing keeps the others in order, and with it their priority. The handler itself is
            // not deleted.
            m_Mounted.erase(m_Mounted.begin() + i);
            return true;
        }
    }
    return false;
}

bool VirtualFileSystem::MountPlayerDataArchive(const core::string& mountPoint, const core::string& archivePath)
{
    // The archive file is looked up and checked before the write lock is taken, and a missing one
    // leaves the root untouched.
    FileEntryData entry(archivePath.c_str());
    if (!entry.m_Handler || !entry.Exists())
        return false;
    ConsolePrintf("Loading player data from %s\n", archivePath.c_str());
    {
        SemaphoreReadWriteLock::AutoWriteLock lock(m_Lock);
        // The archive handler and chain are built once. Later calls mount further archives into
        // the same handler, so mountPoint counts only the first time.
        if (!m_Archive)
        {
            m_Archive = NewFileSystemObject<ArchiveFileSystem>(m_Label, kSourceFile, __LINE__, m_Label, mountPoint.c_str());
            HandlerChain* chain = NewFileSystemObject<HandlerChain>(m_Label, kSourceFile, __LINE__, m_Label);
            // Added last, the archive is asked first.
            chain->AddHandler(m_Local);
            chain->AddHandler(m_Archive);
            // The root is switched only when the chain holds both handlers, so no reader finds a
            // half-built one.
            m_Root = chain;
        }
    }
    // Mounting runs outside the lock, so path lookups are not held up by it. If it fails, the
    // chain stays as root and the next call reuses it.
    if (!m_Archive->Mount(archivePath.c_str(), nullptr))
    {
        ConsolePrintf("Failed to install Player data archive: %s!\n", archivePath.c_str());
        return false;
    }
    return true;
}

bool VirtualFileSystem::Enumerate(const char* path, FileEntryInfoList& out, bool recursive, uint32_t flags)
{
    // A null path matches no mounted handler and so goes to the root.
    FileSystemHandler* handler = FindHandlerForPath(path);
    FileEntryData entry;
    entry.SetPathAndBind(path, handler);
    if (!entry.m_Handler)
        return false;
    // Handlers report a total size, which this call does not pass on.
    uint64_t total = 0;
    return entry.m_Handler->Enumerate(entry, out, recursive, &total, flags);
}

core::string VirtualFileSystem::ToLocalPath(const char* path)
{
    const char* text = path ? path : "";
    {
        SemaphoreReadWriteLock::AutoReadLock lock(m_Lock);
        for (uint64_t i = m_Mounted.size(); i-- > 0;)
        {
            FileSystemHandler* handler = m_Mounted[i];
            // Each handler gets both tests before the next is asked, so a newer handler that
            // resolves relative paths wins over an older one for which the text is already
            // absolute.
            if (handler->IsAbsolute(text))
                return core::string(text, kMemFile);
            if (handler->ResolvesRelativePaths())
                return handler->ToAbsolute(text);
        }
    }
    // m_Local is set only in the constructor, so it can be read without the lock. The archive
    // chain is not consulted here.
    return m_Local->ToAbsolute(text);
}

bool VirtualFileSystem::IsAbsolute(const char* path)
{
    if (!path)
        return false;
    {
        SemaphoreReadWriteLock::AutoReadLock lock(m_Lock);
        for (uint64_t i = m_Mounted.size(); i-- > 0;)
        {
            if (m_Mounted[i]->IsAbsolute(path))
                return true;
        }
    }
    return m_Local->IsAbsolute(path);
}

// The leading :: is needed: without it the name would find this member again and recurse without
// end.
core::string VirtualFileSystem::SetCurrentDirectory(const core::string& path) { return ::SetCurrentDirectory(path); }
core::string VirtualFileSystem::GetCurrentDirectory() const { return ::GetCurrentDirectory(); }
// Points at the live buffer, so the text changes with the next SetCurrentDirectory;
// GetCurrentDirectory returns a string of its own.
const char* VirtualFileSystem::GetCurrentDirectoryText() const { return gCurrentDirectory; }
core::string VirtualFileSystem::GetApplicationContentsPath() { return m_Local->GetApplicationContentsPath(); }
core::string VirtualFileSystem::GetLastErrorText() { return m_Local->GetLastErrorText(); }

// Returns the former directory so that a caller can put it back; it must be copied out before the
// buffer is overwritten.
core::string SetCurrentDirectory(const core::string& path)
{
    core::string previous(gCurrentDirectory, kMemFile);
    uint64_t length = path.size();
    // Leaves room for the terminator: a path as long as the buffer loses its last byte, and longer
    // ones are cut to the same length.
    if (length >= sizeof(gCurrentDirectory))
        length = sizeof(gCurrentDirectory) - 1;
    memcpy(gCurrentDirectory, path.c_str(), length);
    gCurrentDirectory[length] = '\0';
    return previous;
}

core::string GetCurrentDirectory() { return core::string(gCurrentDirectory, kMemFile); }

// A second call keeps the existing instance and its mounts.
void CreateFileSystem()
{
    if (gFileSystem)
        return;
    gFileSystem = NewFileSystemObject<VirtualFileSystem>(kMemFile, kSourceFile, __LINE__, kMemFile);
}

VirtualFileSystem* GetFileSystem() { return gFileSystem; }

void DestroyFileSystem()
{
    VirtualFileSystem* fileSystem = gFileSystem;
    // Cleared before the deletion, so GetFileSystem returns null while the destructor runs, not a
    // half-destroyed object.
    gFileSystem = nullptr;
    DeleteFileSystemObject(fileSystem, kMemFile);
}

// Resets just the current directory; the global instance and its mounted handlers stay as they
// are.
void ResetFileSystemForTests()
{
    SetCurrentDirectory(core::string(kMemFile));
}
