#pragma once
// Fixtures of the archive reader and file system tests: a temporary folder,
// sample contents, and a handler that serves one archive from memory and can
// refuse opens, fail reads or hold a read until the test lets it go.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>
#include "Runtime/Threads/Semaphore.h"
#include "tests/Runtime/VirtualFileSystem/FakeFileSystemHandler.h"
#include "tests/Support/ArchiveWriter.h"

class TempFolder
{
public:
    TempFolder()
    {
        char pattern[] = "/tmp/quarn-archive-XXXXXX";
        m_Path = mkdtemp(pattern) ? pattern : "/tmp";
    }
    ~TempFolder() { std::filesystem::remove_all(m_Path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string Path(const std::string& name) const { return m_Path + "/" + name; }
    std::string Write(const std::string& name, const ArchiveBytes& bytes) const
    {
        const std::string path = Path(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

private:
    std::string m_Path;
};

// Bytes that compress somewhat and differ by position and seed.
inline ArchiveBytes PatternBytes(size_t size, uint32_t seed)
{
    ArchiveBytes bytes(size);
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1103515245u + 12345u;
        bytes[i] = (i % 7 == 0) ? static_cast<uint8_t>(state >> 24) : static_cast<uint8_t>('a' + (i / 3 + seed) % 11);
    }
    return bytes;
}

// Where block i's entry lies in a stored blocks info (after the 16-byte hash
// and the block count), and where the block's data begins.
inline uint64_t BlockEntryAt(const ArchiveWriterLayout& layout, uint64_t i) { return layout.blocksInfo + 16 + 4 + 10 * i; }
inline uint64_t BlockDataAt(const ArchiveWriterLayout& layout, uint64_t i)
{
    uint64_t at = layout.dataStart;
    for (uint64_t k = 0; k < i; ++k)
        at += layout.blockCompressedSizes[k];
    return at;
}

// Takes `by` bytes off block i's compressed size in a stored blocks info.
inline void ShortenBlock(ArchiveBytes& bytes, const ArchiveWriterLayout& layout, uint64_t i, uint32_t by)
{
    const uint64_t at = BlockEntryAt(layout, i) + 4;
    const uint32_t stored = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    PatchU32(bytes, at, stored - by);
}

// LZ4 data that cannot decode: a token whose match reaches before the output.
inline void BreakLz4Data(ArchiveBytes& bytes, uint64_t at)
{
    bytes[at] = 0x0F;
    bytes[at + 1] = 0xFF;
    bytes[at + 2] = 0xFF;
}

// Serves one archive held in memory under its single path.
class MemoryArchiveHandler : public FakeFileSystemHandler
{
public:
    MemoryArchiveHandler(std::string path, ArchiveBytes bytes) : FakeFileSystemHandler(path, {path}), m_Bytes(std::move(bytes)) {}

    bool Open(FileEntryData& entry, int32_t mode, uint32_t behaviour) override
    {
        if (m_RefuseOpens.load())
            return false;
        if (!FakeFileSystemHandler::Open(entry, mode, behaviour))
            return false;
        m_OpenFiles.fetch_add(1);
        return true;
    }
    bool Close(FileEntryData& entry) override
    {
        if (entry.m_FileHandle)
            m_OpenFiles.fetch_sub(1);
        return FakeFileSystemHandler::Close(entry);
    }
    bool ReadAt(FileEntryData& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        *bytesRead = 0;
        if (!entry.m_FileHandle || m_FailReads.load())
            return false;
        if (m_HoldNextRead.exchange(false))
        {
            m_ReadHeld.Signal();
            m_Release.WaitForSignal();
        }
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (offset >= m_Bytes.size())
            return true;
        const uint64_t n = std::min<uint64_t>(size, m_Bytes.size() - offset);
        memcpy(buffer, m_Bytes.data() + offset, n);
        *bytesRead = n;
        m_ReadEnd = std::max<uint64_t>(m_ReadEnd, offset + n);
        return true;
    }
    uint64_t Size(FileEntryData&) override { return m_Bytes.size(); }
    // Reads go by position; a seek only has to land inside the file.
    bool Seek(FileEntryData& entry, int64_t offset, int32_t origin) override
    {
        return entry.m_FileHandle && origin == kSeekBegin && offset >= 0 && static_cast<uint64_t>(offset) <= m_Bytes.size();
    }
    bool GetPhysicalLocation(FileEntryData& entry, core::string& file, uint64_t* offset, uint64_t* size) override
    {
        file = entry.m_Path;
        *offset = 0;
        *size = m_Bytes.size();
        return true;
    }

    void Patch(uint64_t at, uint8_t value)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Bytes[at] = value;
    }
    uint8_t ByteAt(uint64_t at) const { return m_Bytes[at]; }

    // The next read signals m_ReadHeld and waits until ReleaseHeldRead.
    void HoldNextRead() { m_HoldNextRead.store(true); }
    void WaitUntilReadHeld() { m_ReadHeld.WaitForSignal(); }
    void ReleaseHeldRead() { m_Release.Signal(); }

    std::atomic<bool> m_RefuseOpens{false};
    std::atomic<bool> m_FailReads{false};
    std::atomic<int> m_OpenFiles{0};
    // The end of the furthest byte any read delivered.
    uint64_t m_ReadEnd = 0;

private:
    ArchiveBytes m_Bytes;
    std::mutex m_Mutex;
    std::atomic<bool> m_HoldNextRead{false};
    Semaphore m_ReadHeld;
    Semaphore m_Release;
};
