#pragma once
// Opens an entry and reads, writes and seeks it through the handler that
// opened it.
#include <cstdint>
#include "Runtime/VirtualFileSystem/FileEntryData.h"

class FileAccessor
{
public:
    FileAccessor();
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    // False when the entry is unbound or the handler cannot open it; the
    // entry's error tells why.
    bool Open(const FileEntryData& entry, int32_t mode, uint32_t behaviour = 0);
    bool Open(const char* path, int32_t mode, uint32_t behaviour = 0);
    // True when not open; harmless when repeated.
    bool Close();
    bool IsOpen() const { return m_IsOpen && m_Entry.m_FileHandle != nullptr; }

    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead);
    bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead);
    bool Write(uint64_t size, const void* data, uint64_t* bytesWritten);
    bool WriteAt(uint64_t offset, uint64_t size, const void* data, uint64_t* bytesWritten);
    bool Seek(int64_t offset, int32_t origin);
    uint64_t Position();
    uint64_t Size();

    FileEntryData& Entry() { return m_Entry; }
    const FileEntryData& Entry() const { return m_Entry; }

private:
    friend class FileEntryData;
    FileEntryData m_Entry;
    bool m_IsOpen;
};
