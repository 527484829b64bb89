#pragma once
// One read of a byte range (or of several ranges) of a file, served by the
// asynchronous read manager. The requester keeps the command alive until it
// completes.
#include <atomic>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

enum ReadStatus : int32_t
{
    kReadStatusCompleted = 0,
    kReadStatusInProgress = 1,
    kReadStatusFailed = 2,
    kReadStatusNotStarted = 3,
};

struct ReadRange
{
    void* buffer;
    uint64_t offset;
    uint64_t size;
};

struct AsyncReadCommand
{
    using Callback = void (*)(AsyncReadCommand* command, int32_t status);

    core::string fileName{kMemFile}; // resolved through the virtual file system when opened
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
    std::atomic<int32_t> status{kReadStatusNotStarted};
    std::atomic<int32_t> cancelRequested{0}; // seen when the worker picks the command up
    ReadRange* ranges = nullptr; // read in order in place of buffer/size/offset when rangeCount > 0
    uint32_t rangeCount = 0;
    void* userData = nullptr;
    Callback callback = nullptr; // with a callback, status is left to it
    int32_t priority = 0;        // non-zero: served before every command with priority 0
};
