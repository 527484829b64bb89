// Minimal log sink: entries go to stderr and to an optional capture hook.
#include "Runtime/Utilities/LogAssert.h"
#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace
{
struct CaptureHook
{
    LogCaptureHook hook;
    void* userData;
};
std::atomic<CaptureHook*> gCaptureHook{nullptr};
CaptureHook gCaptureHookStorage;
}

void SetLogCaptureHook(LogCaptureHook hook, void* userData)
{
    if (!hook)
    {
        gCaptureHook.store(nullptr);
        return;
    }
    gCaptureHookStorage = {hook, userData};
    gCaptureHook.store(&gCaptureHookStorage);
}

void SubmitLogEntry(const LogEntry& entry)
{
    if (CaptureHook* capture = gCaptureHook.load())
        capture->hook(entry, capture->userData);
    fprintf(stderr, "%s\n(Filename: %s Line: %i)\n", entry.message, entry.file, entry.line);
}

void ConsolePrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(stdout, format, args);
    va_end(args);
    fflush(stdout);
}
