#pragma once
// Path-level file helpers. Each resolves the path through the virtual file
// system first.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// How GetFolderContentsAtPath names the entries it collects.
enum FolderContentsNaming : int32_t
{
    kFolderContentsRelativeToCurrentDirectory = 0,
    kFolderContentsRelativeToPrefix = 1,
    kFolderContentsFullPath = 2,
};

// False, with the array released, unless every byte was read.
bool ReadFileContents(const char* path, dynamic_array<uint8_t>& contents);
bool WriteBytesToFile(const void* data, uint64_t size, const char* path);
// True when all `size` bytes at the position were read.
bool ReadFromFile(const char* path, void* buffer, uint64_t position, uint64_t size);
uint64_t GetFileLength(const char* path);

bool IsFileCreated(const char* path);
bool IsDirectoryCreated(const char* path);
bool IsAbsoluteFilePath(const char* path);
// The handler's attribute bits: bits = value | (old bits & ~mask).
bool SetFileAttributes(const char* path, uint32_t mask, uint32_t value);
// Clears the write bits (or gives the owner write access back).
bool SetFileReadOnly(const char* path, bool readOnly);
// Whether another user holds the file (or, for a folder, any file in it).
bool IsFileOrDirectoryInUse(const char* path);
bool IsFileLocked(const char* path);

bool CreateDirectory(const char* path);
bool CreateDirectoryRecursive(const char* path);
// An existing path is accepted only when it is a directory.
bool CreateDirectoryAtPath(const char* path, bool recursive);
// An existing path is accepted only when it is not a directory.
bool CreateFileAtPath(const char* path);
bool DeleteFileOrDirectory(const char* path, bool recursive);

// The virtual file system's current directory (empty at start).
core::string GetCurrentDirectory();
// Adds the path of every entry below the directory to `contents`, which is
// kept sorted and free of repeats. The naming mode strips the working
// directory (0) or `prefix` (1), each followed by any "/", or keeps full paths (2).
bool GetFolderContentsAtPath(const char* path, bool recursive, dynamic_array<core::string>& contents, int32_t naming,
                             const char* prefix = "");
