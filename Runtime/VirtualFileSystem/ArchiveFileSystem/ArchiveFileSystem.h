#pragma once
// The nodes of mounted archives as read-only files under a mount point. A
// path names a node when, after the mount point (or the folder of a mounted
// archive) and one '/', the rest is the node's key: its archive's prefix and
// its path. The archive mounted last wins a clash.
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class ArchiveStorageReader;
struct ArchiveNode;

// A node under its lookup key, and an archive under its path.
struct ArchiveNodeEntry
{
    core::string key;
    ArchiveStorageReader* reader;
    const ArchiveNode* node;
};
struct MountedArchiveEntry
{
    core::string path;
    ArchiveStorageReader* reader;
};
template <>
struct IsTriviallyRelocatable<ArchiveNodeEntry> : std::true_type
{
};
template <>
struct IsTriviallyRelocatable<MountedArchiveEntry> : std::true_type
{
};

class ArchiveFileSystem : public FileSystemHandler
{
public:
    // One trailing '/' of the mount point is dropped.
    ArchiveFileSystem(MemLabelId label, const char* mountPoint);
    ~ArchiveFileSystem() override;

    // False (after the reader's message) when the archive cannot be opened,
    // holds a node name that is not a safe relative path, or is mounted already.
    bool Mount(const char* archivePath, const char* prefix = nullptr);
    uint64_t ArchiveCount();
    const core::string& GetMountPoint() const { return m_MountPoint; }

    bool Open(FileEntryData& entry, int32_t mode, uint32_t behaviour) override;
    bool ReadAt(FileEntryData& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileEntryData& entry, uint64_t offset, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, int32_t origin) override;
    uint64_t Position(FileEntryData& entry) override;
    bool Truncate(FileEntryData& entry, uint64_t length) override;
    uint64_t Size(FileEntryData& entry) override;

    bool Handles(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void BindEntry(FileEntryData& entry) override;
    void ReleaseEntry(FileEntryData& entry) override;
    const char* GetName() const override { return "Archive"; }
    bool ParentDirectory(const char* path, core::string& out) override;
    const char* LastPathComponent(const char* path) override { return path; }
    bool IsDir(FileEntryData& entry) override;
    bool HasAttribute4(FileEntryData& entry) override;
    bool IsSymLink(FileEntryData& entry) override;
    DateTime LastModified(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool GetAttributes(FileEntryData& entry, uint32_t& bits) override;
    bool SetAttributes(FileEntryData& entry, uint32_t mask, uint32_t value) override;
    bool CreateFile(FileEntryData& entry) override;
    bool CreateDir(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool DeleteRecursive(FileEntryData& entry) override;
    bool ResolveLinks(FileEntryData& entry, FileEntryData& out) override;
    bool Lock(FileEntryData& entry, int32_t mode) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    Hash128 GetHash(FileEntryData& entry) override;
    bool IsAvailable(FileEntryData& entry, bool flag) override;
    bool GetPhysicalLocation(FileEntryData& entry, core::string& file, uint64_t* offset, uint64_t* size) override;
    bool Enumerate(FileEntryData& entry, FileEntryInfoList& out, bool recursive, uint64_t* totalSize, uint32_t flags) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(FileEntryData& entry) override;

private:
    using NodeEntry = ArchiveNodeEntry;
    using MountedArchive = MountedArchiveEntry;

    // The key a path names (mount point or archive folder dropped, then one '/'); call under m_Mutex.
    core::string KeyOf(const char* path) const;
    // Under m_Mutex; null when no node has the key.
    const NodeEntry* FindKey(const core::string& key) const;
    uint64_t LowerBound(const core::string& key) const;
    bool Covers(const core::string& prefix, const char* path) const;
    bool HandlesLocked(const char* path) const;

    MemLabelId m_Label;
    core::string m_MountPoint;
    dynamic_array<ArchiveStorageReader*> m_Archives;   // mount order
    dynamic_array<MountedArchive> m_ArchivesByPath; // holds the file system's reference on each reader
    mutable Mutex m_Mutex;
    dynamic_array<NodeEntry> m_Nodes; // sorted by key, byte order
};
