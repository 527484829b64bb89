#pragma once
// An IFile over memory-file contents, with a mode and a position.
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/IFile.h"

class MemoryFileData;

class MemoryFile : public IFile
{
public:
    // Takes a reference on data; without data, makes contents of its own
    // (8,192-byte blocks under label).
    MemoryFile(MemLabelId label, MemoryFileData* data, int32_t mode);
    ~MemoryFile() override;

    bool IsOpen() const override { return m_Data != nullptr; }
    bool Close() override;
    // True with 0 bytes at exactly the end; false past it.
    bool ReadAt(uint64_t offset, uint64_t size, void* dst, uint64_t* bytesRead) override;
    bool Read(uint64_t size, void* dst, uint64_t* bytesRead) override;
    // False when not every byte could be written (a borrowed buffer is full).
    bool WriteAt(uint64_t offset, uint64_t size, const void* src, uint64_t* bytesWritten) override;
    bool Write(uint64_t size, const void* src, uint64_t* bytesWritten) override;
    // From the end: size + offset. A target past the end fails.
    bool Seek(int64_t offset, int32_t origin) override;
    uint64_t Position() override { return m_Position; }
    bool Truncate(uint64_t length) override;
    uint64_t Size() override;

    MemoryFileData* GetData() const { return m_Data; }

private:
    MemoryFileData* m_Data;
    int32_t m_Mode;
    uint64_t m_Position;
};

// An entry that reads (or writes) a buffer: the contents wrap data without
// copying (owned under label with takeOwnership). A FileAccessor opened on it
// serves the buffer; closing it destroys the file and the contents.
FileEntryData CreateMemoryFileEntry(MemLabelId label, int32_t mode, const uint8_t* data, uint64_t size, bool takeOwnership);
