#pragma once
// An open file that is not bound to a path, and the adapter that lets a
// FileAccessor read it through an entry.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class IFile
{
public:
    IFile() = default;
    virtual ~IFile() = default;
    IFile(const IFile&) = delete;
    IFile& operator=(const IFile&) = delete;

    virtual bool IsOpen() const = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(uint64_t offset, uint64_t size, void* dst, uint64_t* bytesRead) = 0;
    virtual bool Read(uint64_t size, void* dst, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(uint64_t offset, uint64_t size, const void* src, uint64_t* bytesWritten) = 0;
    virtual bool Write(uint64_t size, const void* src, uint64_t* bytesWritten) = 0;
    virtual bool Seek(int64_t offset, int32_t origin) = 0;
    virtual uint64_t Position() = 0;
    virtual bool Truncate(uint64_t length) = 0;
    virtual uint64_t Size() = 0;
    virtual bool ReservedQuery() { return true; }
};

// Serves one IFile; its Close disposes of the adapter (and of the file when owned).
class IFileAdapter : public FileAccessorHandler
{
public:
    IFileAdapter(IFile* file, MemLabelId label, bool ownsFile);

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

private:
    IFile* m_File;
    MemLabelId m_Label;
    bool m_OwnsFile;
};

// An entry without path or handler whose file handler is a new adapter
// (allocated under label). Open it with a FileAccessor exactly once; closing
// the accessor disposes of the adapter.
FileEntryData CreateFileEntryForIFile(MemLabelId label, IFile* file, bool ownsFile);
