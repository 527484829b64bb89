#pragma once
// A tree of memory files and folders under a prefix ("mem:/"). Keys are the
// paths after the prefix in lower case, so "mem:/A/B.txt" and "mem:/a/b.txt"
// name one file; listings keep the spelling the file was created with.
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class MemoryFileData;
struct MemoryFileNode;

class MemoryFileSystem : public FileSystemHandler
{
public:
    explicit MemoryFileSystem(const char* prefix);
    ~MemoryFileSystem() override;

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

    // Paths that begin with the prefix.
    bool Handles(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    const char* GetName() const override { return "Memory"; }
    bool ParentDirectory(const char* path, core::string& out) override;
    const char* LastPathComponent(const char* path) override;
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
    // The target shares the source's contents until it is written.
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    // Moves nothing when any file to move is open for writing.
    bool Move(FileEntryData& from, FileEntryData& to) override;
    bool IsAvailable(FileEntryData& entry, bool flag) override;
    bool GetPhysicalLocation(FileEntryData& entry, core::string& file, uint64_t* offset, uint64_t* size) override;
    bool Enumerate(FileEntryData& entry, FileEntryInfoList& out, bool recursive, uint64_t* totalSize, uint32_t flags) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(FileEntryData& entry) override;

    // The key of a path: after the prefix and the '/' that follow, without
    // one trailing '/', in lower case.
    core::string KeyOf(const char* path) const;

private:
    struct Name;
    Name NameOf(const char* path) const;
    // Index of the first key not below `key` in order; sets found on an exact match.
    uint64_t LowerBound(const core::string& key, bool* found) const;
    MemoryFileNode* Find(const core::string& key) const;
    MemoryFileNode* GetOrCreate(const Name& name, bool file);
    void RemoveAt(uint64_t index);

    dynamic_array<MemoryFileNode*> m_Nodes; // sorted by key
    mutable Mutex m_Mutex;
    core::string m_Prefix;
};
