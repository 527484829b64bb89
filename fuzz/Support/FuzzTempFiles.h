#pragma once
// Files of a fuzz target's own in a temporary folder made once per run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// A new folder "/tmp/<prefix>-XXXXXX"; empty when none can be made.
inline std::string MakeFuzzTempFolder(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

// The file holds exactly these bytes afterwards (when it can be written).
inline void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return;
    if (size > 0)
        fwrite(data, 1, size, file);
    fclose(file);
}
