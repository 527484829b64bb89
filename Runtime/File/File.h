#pragma once
// A file opened through the virtual file system, read sequentially or at
// positions. The entry and accessor exist only while the file is open.
#include <cstdint>

class FileAccessor;
class FileEntryData;

enum FileBehaviour : uint32_t
{
    kFileBehaviourNone = 0,
    // One open attempt; without it a failed open is retried.
    kFileBehaviourSingleAttempt = 1 << 0,
};

class File
{
public:
    // Attempts of a retried open, and the wait between two of them.
    static constexpr int kOpenAttempts = 3;
    static constexpr double kOpenRetryWaitSeconds = 0.2;

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Mode: a FileOpenMode (kFileRead is 0). False without a message on failure.
    bool Open(const char* path, int32_t mode, uint32_t behaviour = kFileBehaviourNone);
    bool Open(const FileEntryData& entry, int32_t mode, uint32_t behaviour = kFileBehaviourNone);
    // False (after logging) when the system reported an error while closing.
    bool Close();
    bool IsOpen() const { return m_Entry && m_Accessor; }

    // Reads until `size` bytes came or a read brings nothing; returns the bytes
    // read and leaves the position after them.
    uint64_t Read(uint64_t position, void* buffer, uint64_t size);
    uint64_t Read(void* buffer, uint64_t size) { return Read(m_Position, buffer, size); }
    // Writes everything at the current position; false when not all of it went.
    bool Write(const void* data, uint64_t size);
    bool Seek(int64_t offset, int32_t origin);
    uint64_t GetPosition() const { return m_Position; }
    uint64_t GetFileLength() const;

private:
    void Release();

    FileEntryData* m_Entry = nullptr;
    FileAccessor* m_Accessor = nullptr;
    uint64_t m_Position = 0;
};
