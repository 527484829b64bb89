#pragma once
// The process-wide file system: path resolution, the current-directory text
// and directory enumeration. Only the local handler serves paths for now.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

// Called for each entry below an enumerated directory; false stops the walk.
using FileEnumerateCallback = bool (*)(const char* path, bool isDirectory, void* userData);

class VirtualFileSystem
{
public:
    static constexpr uint32_t kCurrentDirectorySize = 1040;

    VirtualFileSystem();

    // The path as the serving handler understands it; local paths are unchanged.
    core::string ToLocalPath(const char* path) const;
    // Absolute for the local handler: a leading "/".
    bool IsAbsolute(const char* path) const;
    // Replaces the current-directory text (cut to the buffer) and returns the previous one.
    core::string SetCurrentDirectory(const char* path);
    const char* GetCurrentDirectory() const { return m_CurrentDirectory; }
    // Walks the directory's entries ("path/name"), depth first when recursive;
    // symbolic links are reported but not followed. False when the directory
    // cannot be read or the callback stopped the walk.
    bool Enumerate(const char* path, FileEnumerateCallback callback, void* userData, bool recursive) const;

private:
    char m_CurrentDirectory[kCurrentDirectorySize];
};

// Never null.
VirtualFileSystem* GetFileSystem();
// Empties the current-directory text (tests).
void ResetFileSystemForTests();
