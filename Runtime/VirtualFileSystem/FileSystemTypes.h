#pragma once
// Codes, modes and records shared by every file-system handler.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/DateTime.h"

// Longest path an entry holds, with its NUL.
inline constexpr uint32_t kMaxFilePathSize = 1040;

enum FileErrorCode : int32_t
{
    kFileErrorNone = 0,
    kFileErrorNotFound = 1,
    kFileErrorAlreadyExists = 7,
    kFileErrorAccessDenied = 9,
    kFileErrorCrossDevice = 10,
    kFileErrorFailed = 14,
    kFileErrorNotSupported = 15,
};

enum FileOpenMode : int32_t
{
    kFileRead = 0,
    kFileWrite = 1,     // created when missing, truncated otherwise
    kFileReadWrite = 2, // contents kept; created when missing
    kFileAppend = 3,    // created when missing; writes go to the end
};

enum FileSeekOrigin : int32_t
{
    kSeekBegin = 1,
    kSeekCurrent = 2,
    kSeekEnd = 3, // size + offset for every handler
};

// Filters of Enumerate; a filter applies only when the whole value is non-zero.
enum FileEnumerateFlags : uint32_t
{
    kEnumSkipHiddenFiles = 0x2,
    kEnumSkipHiddenDirectories = 0x4,
    kEnumSkipFiles = 0x8,
    kEnumSkipDirectories = 0x10,
    kEnumSkipSpecialNames = 0x20,
    kEnumSkipTemporaryFiles = 0x40,
    kEnumSizeOnly = 0x80,
};

// Modes of Lock; neither lock waits.
enum FileLockMode : int32_t
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockUnlock = 8,
};

// Attribute bit that keeps a file or folder out of device backups.
inline constexpr uint32_t kFileAttributeExcludeFromBackup = 8;

// One result of Enumerate.
struct FileEntryInfo
{
    char path[kMaxFilePathSize];
    DateTime time;
    bool isDirectory;
    bool isSymLink;
    bool isHidden;
};

// Results are appended in blocks of 32, so elements never move.
inline constexpr uint64_t kFileEntryInfoBlockSize = 32;
template <class T, size_t N>
class dynamic_block_array;
using FileEntryInfoList = dynamic_block_array<FileEntryInfo, kFileEntryInfoBlockSize>;
