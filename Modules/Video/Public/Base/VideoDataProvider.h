#pragma once
// The byte source of a video, and the one that serves a byte range of a
// file (a video packed inside a larger file). Sizes and positions are bytes,
// positions relative to the start of the range. Not thread-safe: users
// serialise access.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class File;

class VideoDataProvider
{
public:
    virtual ~VideoDataProvider() = default;
    // Size 0 serves to the end of the file.
    virtual bool Init(const char* path, uint64_t offset, uint64_t size) = 0;
    // The bytes read at the current position.
    virtual uint64_t Read(uint64_t size, void* buffer) = 0;
    virtual uint64_t ReadAt(uint64_t position, uint64_t size, void* buffer) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t GetSize() const = 0;
    virtual uint64_t GetPosition() const = 0;
};

// Allocated by its users under the "Video" label.
class VideoDataFileProvider : public VideoDataProvider
{
public:
    VideoDataFileProvider();
    ~VideoDataFileProvider() override;
    VideoDataFileProvider(const VideoDataFileProvider&) = delete;
    VideoDataFileProvider& operator=(const VideoDataFileProvider&) = delete;

    // An offset beyond the file becomes its end; a size of 0 or beyond the
    // end serves the rest of the file. False when the file does not open.
    bool Init(const char* path, uint64_t offset, uint64_t size) override;
    uint64_t Read(uint64_t size, void* buffer) override;
    uint64_t ReadAt(uint64_t position, uint64_t size, void* buffer) override;
    // A position beyond the range becomes its end.
    bool Seek(uint64_t position) override;
    uint64_t GetSize() const override { return m_Size; }
    uint64_t GetPosition() const override;

    const core::string& GetPath() const { return m_Path; }
    uint64_t GetOffset() const { return m_Offset; }

private:
    void CloseFile();

    File* m_File = nullptr;
    core::string m_Path;
    uint64_t m_Size = 0;
    uint64_t m_Offset = 0;
};
