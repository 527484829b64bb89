#include "Platform/Shell/ShellLog.h"
#include <atomic>
#include <cstdio>
#include <cstring>
#include <syslog.h>

namespace
{
constexpr size_t kLineSize = 4096;
std::atomic<ShellLogSink> gSink{nullptr};
std::atomic<bool> gConsoleVerbose{false};
// The console printer's plain level, at which the extension list is printed.
constexpr int32_t kPlainConsoleLevel = 5;
thread_local bool tInExtensionList = false;

constexpr const char* kDiagnosticFormatPrefixes[] = {
    "OPENGL LOG: ",
    "UnloadTime: ",
    "\nUnloading %d unused Assets",
    "Unloading %d Unused Serialized files",
    "Total: %f ms (FindLiveObjects",
};
} // namespace

void ShellLogv(const char* format, va_list args)
{
    if (const ShellLogSink sink = gSink.load(std::memory_order_acquire))
    {
        char text[kLineSize];
        vsnprintf(text, sizeof(text), format, args);
        sink(text);
        return;
    }
    static const bool sOpened = [] {
        openlog("quarn-player", LOG_PID, LOG_USER);
        return true;
    }();
    (void)sOpened;
    vsyslog(LOG_NOTICE, format, args);
}

void ShellLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ShellLogv(format, args);
    va_end(args);
}

void SetShellLogSinkForTests(ShellLogSink sink)
{
    gSink.store(sink, std::memory_order_release);
}

void ShellSetConsoleVerbose(bool verbose)
{
    gConsoleVerbose.store(verbose, std::memory_order_relaxed);
}

bool ShellConsoleShowsLine(int32_t level, const char* format)
{
    if (!format)
        return true;
    const bool listLine = tInExtensionList && level == kPlainConsoleLevel && std::strcmp(format, "%s\n") == 0;
    tInExtensionList = listLine || (level == kPlainConsoleLevel && std::strncmp(format, "GLES:", 5) == 0);
    if (gConsoleVerbose.load(std::memory_order_relaxed))
        return true;
    if (listLine)
        return false;
    for (const char* prefix : kDiagnosticFormatPrefixes)
        if (std::strncmp(format, prefix, std::strlen(prefix)) == 0)
            return false;
    return true;
}
