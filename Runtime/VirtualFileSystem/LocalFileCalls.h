#pragma once
// The system calls of the local handler that tests replace to inject
// failures (a failing close, a racing mkdir, short writes).
#include <cstddef>
#include <sys/types.h>

struct LocalFileCalls
{
    int (*open)(const char* path, int flags, int permissions);           // -1 with errno on failure
    int (*close)(int descriptor);                                        // -1 with errno on failure
    int (*makeDirectory)(const char* path, int permissions);             // -1 with errno on failure
    ssize_t (*write)(int descriptor, const void* data, size_t size);     // as write(2)
};

const LocalFileCalls& GetLocalFileCalls();
const LocalFileCalls& GetSystemLocalFileCalls();
void SetLocalFileCalls(const LocalFileCalls& calls);
void ResetLocalFileCalls();
