#pragma once
// An open file of the local handler, read or written through positions.
#include <cstdint>

class FileEntryData;

enum FileOpenMode : int32_t
{
    kFileOpenRead = 0,
    kFileOpenWrite = 1, // created when missing, truncated otherwise
};

enum FileSeekOrigin : int32_t
{
    kFileSeekBegin = 1,
    kFileSeekCurrent = 2,
    kFileSeekEnd = 3,
};

class FileAccessor
{
public:
    FileAccessor() = default;
    ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    // False on failure without logging; the entry keeps the error code.
    bool Open(FileEntryData& entry, int32_t mode, uint32_t behaviour = 0);
    // True when it was not open; false when the system reported an error.
    bool Close();
    bool IsOpen() const { return m_Descriptor >= 0; }

    bool Read(uint64_t size, void* buffer, uint64_t* actual);
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* actual);
    bool Write(uint64_t size, const void* data, uint64_t* actual);
    bool Seek(int64_t offset, int32_t origin);
    uint64_t Position() const;
    uint64_t Size() const;

private:
    int m_Descriptor = -1;
};
