#pragma once
// The handler interface behind every path: FileAccessorHandler holds the
// operations on an open entry, FileSystemHandler adds the path, query and
// change operations. The base class answers what a handler does not
// implement with kFileErrorNotSupported and false.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

class FileEntryData;

class FileAccessorHandler
{
public:
    FileAccessorHandler() = default;
    virtual ~FileAccessorHandler() = default;
    FileAccessorHandler(const FileAccessorHandler&) = delete;
    FileAccessorHandler& operator=(const FileAccessorHandler&) = delete;

    // On success the handler binds the entry and keeps its open file in the entry.
    virtual bool Open(FileEntryData& entry, int32_t mode, uint32_t behaviour) = 0;
    virtual bool ReadAt(FileEntryData& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(FileEntryData& entry, uint64_t offset, uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    // Harmless on an entry that holds no open file.
    virtual bool Close(FileEntryData& entry) = 0;
    virtual bool Seek(FileEntryData& entry, int64_t offset, int32_t origin) = 0;
    virtual uint64_t Position(FileEntryData& entry) = 0;
    virtual bool Truncate(FileEntryData& entry, uint64_t length) = 0;
    virtual uint64_t Size(FileEntryData& entry) = 0;
};

class FileSystemHandler : public FileAccessorHandler
{
public:
    virtual bool Handles(const char* path) = 0;
    virtual core::string ToAbsolute(const char* path) = 0;
    virtual bool IsAbsolute(const char* path) = 0;
    // Makes this handler the entry's handler and file handler.
    virtual void BindEntry(FileEntryData& entry);
    virtual void ReleaseEntry(FileEntryData& entry);
    virtual const char* GetName() const = 0;
    virtual bool ParentDirectory(const char* path, core::string& out);
    // Points into path; null when the handler has no answer.
    virtual const char* LastPathComponent(const char* path);
    virtual bool IsDir(FileEntryData& entry) = 0;
    virtual bool HasAttribute4(FileEntryData& entry);
    virtual bool IsSymLink(FileEntryData& entry);
    virtual bool IsReadOnly(FileEntryData& entry);
    virtual DateTime LastModified(FileEntryData& entry);
    // Whether another user holds the file.
    virtual bool IsLocked(FileEntryData& entry);
    virtual bool GetAttributes(FileEntryData& entry, uint32_t& bits);
    // bits = value | (old bits & ~mask)
    virtual bool SetAttributes(FileEntryData& entry, uint32_t mask, uint32_t value);
    // An empty file; false when the path exists.
    virtual bool CreateFile(FileEntryData& entry);
    virtual bool CreateDir(FileEntryData& entry) = 0;
    virtual bool Delete(FileEntryData& entry, bool recursive) = 0;
    // Delete(entry, true), and its result.
    virtual bool DeleteRecursive(FileEntryData& entry);
    virtual bool ResolveLinks(FileEntryData& entry, FileEntryData& out);
    virtual bool Lock(FileEntryData& entry, int32_t mode) = 0;
    virtual bool SetReadOnly(FileEntryData& entry, bool readOnly);
    virtual bool Copy(FileEntryData& from, FileEntryData& to);
    virtual bool Move(FileEntryData& from, FileEntryData& to);
    virtual Hash128 GetHash(FileEntryData& entry);
    virtual bool IsAvailable(FileEntryData& entry, bool flag) = 0;
    // The real file and byte range that hold the entry's data.
    virtual bool GetPhysicalLocation(FileEntryData& entry, core::string& file, uint64_t* offset, uint64_t* size) = 0;
    // Appends the entries below the directory to out; never clears it.
    virtual bool Enumerate(FileEntryData& entry, FileEntryInfoList& out, bool recursive, uint64_t* totalSize, uint32_t flags) = 0;
    virtual bool Touch(FileEntryData& entry);
    virtual bool SetLastModified(FileEntryData& entry, const DateTime& time);
    virtual bool Exists(FileEntryData& entry) = 0;
    virtual bool ReservedOperation(FileEntryData& entry);
    // Whether ToLocalPath lets this handler complete relative paths.
    virtual bool ResolvesRelativePaths() const;
    virtual core::string ReservedText1(FileEntryData& entry);
    virtual core::string ReservedText2(FileEntryData& entry);

protected:
    // Sets kFileErrorNotSupported on the entry and returns false.
    static bool NotSupported(FileEntryData& entry);
};

// Whether a listed name passes the filters (flags 0 passes everything).
// hidden: the name counts as hidden (handlers without hidden names pass false).
bool PassesEnumerateFilter(const char* name, bool isDirectory, bool hidden, uint32_t flags);
