#include "Platform/Shell/ShellLog.h"
#include <atomic>
#include <cstdio>
#include <syslog.h>

namespace
{
constexpr size_t kLineSize = 4096;
std::atomic<ShellLogSink> gSink{nullptr};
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
