#pragma once
// Error codes that file entries and accessors keep after a failed operation.
#include <cstdint>

enum FileSystemError : int32_t
{
    kFileSystemErrorNone = 0,
    kFileSystemErrorNotFound = 1,
    kFileSystemErrorAccessDenied = 2,
    kFileSystemErrorInvalidPath = 3,
    kFileSystemErrorIsDirectory = 4,
    kFileSystemErrorNotDirectory = 5,
    kFileSystemErrorNoSpace = 6,
    kFileSystemErrorAlreadyExists = 7,
    kFileSystemErrorDirectoryNotEmpty = 8,
    kFileSystemErrorTooManyOpenFiles = 9,
    kFileSystemErrorOther = 10,
};
