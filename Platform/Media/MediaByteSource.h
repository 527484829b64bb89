#pragma once
// Where a demuxer reads its bytes: the media layer never lets the decoding
// library open anything itself, so every byte comes through one of these.
// One reader at a time.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class MediaByteSource
{
public:
    virtual ~MediaByteSource() = default;
    // Bytes copied at the current position (advancing it): 0 at the end, -1 on an error.
    virtual int64_t Read(void* buffer, int64_t size) = 0;
    // To an absolute position; false beyond the end or on an error.
    virtual bool Seek(int64_t position) = 0;
    // -1 while unknown.
    virtual int64_t GetSize() = 0;
};

// A local file read with the C library.
class MediaFileByteSource final : public MediaByteSource
{
public:
    // Null when the file cannot be opened for reading.
    static std::unique_ptr<MediaFileByteSource> Open(const std::string& path);
    ~MediaFileByteSource() override;

    int64_t Read(void* buffer, int64_t size) override;
    bool Seek(int64_t position) override;
    int64_t GetSize() override { return m_Size; }

private:
    MediaFileByteSource(std::FILE* file, int64_t size) : m_File(file), m_Size(size) {}
    std::FILE* m_File;
    int64_t m_Size;
};

// Bytes held in memory (the fuzz target and small fixtures).
class MediaMemoryByteSource final : public MediaByteSource
{
public:
    MediaMemoryByteSource(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    int64_t Read(void* buffer, int64_t size) override;
    bool Seek(int64_t position) override;
    int64_t GetSize() override { return static_cast<int64_t>(m_Size); }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};
