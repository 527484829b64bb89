#pragma once
// The GI layer's stream over an open file, with one 4096-byte page that
// serves small reads and gathers small writes. Requests that do not fit one
// page go straight to the file in pieces of at most 512 MiB. Gathered writes
// reach the file when a later write falls outside the page, before a read
// reuses the page, and at destruction.
#include <cstdint>
#include "Platform/GI/GIStream.h"

class FileAccessor;

// The file operations the stream needs; FileAccessorGIFile serves them from
// an engine file.
class GIStreamFile
{
public:
    virtual ~GIStreamFile() = default;
    virtual bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(uint64_t offset, uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual uint64_t Size() = 0;
};

class FileAccessorGIFile : public GIStreamFile
{
public:
    explicit FileAccessorGIFile(FileAccessor& file) : m_File(file) {}
    bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(uint64_t offset, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    uint64_t Size() override;

private:
    FileAccessor& m_File;
};

constexpr uint64_t kQuarnGeoStreamPageSize = 4096;
constexpr uint64_t kQuarnGeoStreamMaxPiece = 0x20000000;

class QuarnGeoStream : public GIStream
{
public:
    explicit QuarnGeoStream(GIStreamFile& file) : m_File(&file) {}
    ~QuarnGeoStream() override;
    QuarnGeoStream(const QuarnGeoStream&) = delete;
    QuarnGeoStream& operator=(const QuarnGeoStream&) = delete;

    size_t Read(void* destination, size_t elementSize, size_t count) override;
    size_t Write(const void* source, size_t elementSize, size_t count) override;
    uint64_t GetPosition() const override { return m_Position; }
    // Moves the position only; the page stays.
    bool SetPosition(uint64_t position) override;
    bool IsEof() const override { return m_EndOfStream; }
    bool IsOk() const override { return m_Ok; }
    uint64_t GetLength() const override;

private:
    bool FlushPage();
    // The bytes of a request; 0, with ok cleared, when the size overflows.
    uint64_t RequestBytes(size_t elementSize, size_t count);
    // Straight to the file in pieces of at most 512 MiB, each at the position;
    // a piece that moves nothing clears ok.
    template <class Transfer, class Advance>
    bool TransferDirect(uint64_t bytes, Transfer transfer, Advance advance);
    bool InsidePage(uint64_t bytes) const;

    GIStreamFile* m_File;
    bool m_Ok = true;
    bool m_EndOfStream = false;
    uint64_t m_Position = 0;
    uint64_t m_PageStart = 0;
    uint64_t m_PageLength = 0;
    // The page holds written bytes the file does not have yet.
    bool m_PageDirty = false;
    uint8_t m_Page[kQuarnGeoStreamPageSize];
};
