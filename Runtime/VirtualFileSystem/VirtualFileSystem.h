#pragma once
// The process-wide file system: the local handler, the memory file system,
// the handlers mounted at run time, and the current directory. A path is
// served by the last mounted handler that claims it, else by the root.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Threads/SemaphoreReadWriteLock.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

class ArchiveFileSystem;
class FileSystemHandler;
class HandlerChain;
class LocalFileSystemiPhone;
class MemoryFileSystem;

class VirtualFileSystem
{
public:
    static constexpr uint32_t kCurrentDirectorySize = kMaxFilePathSize;

    explicit VirtualFileSystem(MemLabelId label);
    ~VirtualFileSystem();
    VirtualFileSystem(const VirtualFileSystem&) = delete;
    VirtualFileSystem& operator=(const VirtualFileSystem&) = delete;

    // Never null.
    FileSystemHandler* FindHandlerForPath(const char* path);
    // False for null or a handler already mounted; the newest has the highest priority.
    bool MountHandler(FileSystemHandler* handler);
    // Removes the handler; false when it is not mounted. It must stay alive
    // until it is unmounted.
    bool UnmountHandler(FileSystemHandler* handler);

    // Once: makes the chain {archive file system at mountPoint, local} the
    // root, then mounts the archive. False without a message when the file
    // is missing; false with "Failed to install Player data archive" when it
    // cannot be mounted (the chain stays the root).
    bool MountPlayerDataArchive(const core::string& mountPoint, const core::string& archivePath);
    ArchiveFileSystem* GetArchive() { return m_Archive; }

    // Appends the entries below the directory; never clears out.
    bool Enumerate(const char* path, FileEntryInfoList& out, bool recursive, uint32_t flags);
    // A mounted handler's absolute path stays as it is; other paths are
    // completed by the local handler.
    core::string ToLocalPath(const char* path);
    bool IsAbsolute(const char* path);

    // Stores at most kCurrentDirectorySize - 1 characters; returns the previous text.
    core::string SetCurrentDirectory(const core::string& path);
    core::string GetCurrentDirectory() const;
    const char* GetCurrentDirectoryText() const;

    core::string GetApplicationContentsPath();
    core::string GetLastErrorText();

    FileSystemHandler* GetRoot();
    LocalFileSystemiPhone* GetLocal() { return m_Local; }
    MemoryFileSystem* GetMemory() { return m_Memory; }
    MemLabelId GetMemLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
    FileSystemHandler* m_Root;
    LocalFileSystemiPhone* m_Local;
    ArchiveFileSystem* m_Archive;
    MemoryFileSystem* m_Memory;
    dynamic_array<FileSystemHandler*> m_Mounted;
    SemaphoreReadWriteLock m_Lock;
};

// The global file system: created at runtime start, null before and after.
void CreateFileSystem();
VirtualFileSystem* GetFileSystem();
void DestroyFileSystem();

// Free functions over the current-directory buffer, usable with or without
// a file system.
core::string SetCurrentDirectory(const core::string& path);
core::string GetCurrentDirectory();

// Empties the current directory (tests).
void ResetFileSystemForTests();
