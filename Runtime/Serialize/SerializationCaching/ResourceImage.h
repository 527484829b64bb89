#pragma once
// A whole file held in memory (the resource files beside a serialized file).
// Files of 4 GiB or more are refused; a file that cannot be read completely
// leaves the image empty.
#include <cstdint>

class ResourceImage
{
public:
    explicit ResourceImage(const char* path);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    // True when the whole file is held (an empty file included).
    bool IsLoaded() const { return m_Loaded; }
    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetSize() const { return m_Size; }

private:
    uint8_t* m_Data;
    uint32_t m_Size;
    bool m_Loaded;
};
