#pragma once
// The local (POSIX) file handler: the system calls behind file entries and
// accessors, the last system error of the calling thread, and the working
// directory. The open, close and mkdir calls go through a table that tests
// replace to inject failures.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

struct LocalFileCalls
{
    int (*open)(const char* path, int flags, int permissions); // -1 with errno on failure
    int (*close)(int descriptor);                                // -1 with errno on failure
    int (*makeDirectory)(const char* path, int permissions);     // -1 with errno on failure
};

const LocalFileCalls& GetLocalFileCalls();
const LocalFileCalls& GetSystemLocalFileCalls();
void SetLocalFileCalls(const LocalFileCalls& calls);
void ResetLocalFileCalls();

class LocalFileSystemPosix
{
public:
    // Records errno of a failed call for the calling thread and returns the
    // matching FileSystemError code.
    static int32_t SaveLastError(int systemError);
    // The system's text for the last saved error of this thread; empty when none.
    static core::string GetLastErrorText();
    static void ClearLastError();
};

class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    // The process's working directory ("/" separated, no trailing slash).
    static core::string GetCurrentDirectory();
};
