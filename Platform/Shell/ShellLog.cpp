#include "Platform/Shell/ShellLog.h"
#include <atomic>
#include <cstdio>
#include <cstring>
#include <syslog.h>
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr size_t kLineSize = 4096;
std::atomic<ShellLogSink> gSink{nullptr};
std::atomic<bool> gConsoleVerbose{false};
// The console printer's plain level, at which the extension list is printed.
constexpr int32_t kPlainConsoleLevel = 5;
thread_local bool tInExtensionList = false;

constexpr const char* kDiagnosticFormatPrefixes[] = {
    // Start-up: the data archive, the XR plug-ins' folder, the graphics
    // device and what the driver says of itself, the engine's version.
    "Loading player data from ",
    "[XR] Discovering subsystems at path ",
    "GfxDevice: creating device client",
    "Renderer: ",
    "Vendor:   ",
    "Version:  ",
    "GLES:     ",
    "Initialize engine version: ",
    // Diagnostics.
    "OPENGL LOG: ",
    "UnloadTime: ",
    "\nUnloading %d unused Assets",
    "Unloading %d Unused Serialized files",
    "Total: %f ms (FindLiveObjects",
};

// The console form of a log entry with its source file and line: the text,
// a separator, the file and line, and a terminator.
constexpr const char* kFileLineFormat = "%s %s(Filename: %s Line: %i)%s";

// The entry with a stack trace that this thread writes: its message (when it
// fits) and the trace's length, which tell the trace apart from the
// message's own lines in the console text.
struct NotedEntry
{
    char message[1024];
    size_t messageLength;
    size_t traceLength;
    bool noted;
};
thread_local NotedEntry tNotedEntry;

// The length of the message alone when the text is the noted entry's
// message, a line break and its trace; the whole length otherwise.
size_t MessageLengthOf(const char* text, size_t length)
{
    NotedEntry& noted = tNotedEntry;
    const bool traced = noted.noted && length == noted.messageLength + 1 + noted.traceLength && text[noted.messageLength] == '\n' &&
                        std::memcmp(text, noted.message, noted.messageLength) == 0;
    noted.noted = false;
    return traced ? noted.messageLength : length;
}
} // namespace

void ShellNoteLogEntry(const LogEntry& entry, LogType, bool)
{
    NotedEntry& noted = tNotedEntry;
    noted.noted = false;
    const size_t messageLength = entry.message ? std::strlen(entry.message) : 0;
    const size_t traceLength = entry.stackTrace ? std::strlen(entry.stackTrace) : 0;
    if (traceLength == 0 || messageLength >= sizeof(noted.message))
        return;
    std::memcpy(noted.message, entry.message, messageLength);
    noted.messageLength = messageLength;
    noted.traceLength = traceLength;
    noted.noted = true;
}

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

bool ShellConsoleVerbose()
{
    return gConsoleVerbose.load(std::memory_order_relaxed);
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

int ShellFilterConsoleLine(int32_t level, const char* format, va_list args)
{
    if (!ShellConsoleShowsLine(level, format))
        return 0;
    if (!format || ShellConsoleVerbose() || std::strcmp(format, kFileLineFormat) != 0)
        return 1;
    va_list copy;
    va_copy(copy, args);
    const char* text = va_arg(copy, const char*);
    va_end(copy);
    if (!text)
        return 0;
    // A trace appended to the text, or the text's own last line breaks, end it.
    size_t length = MessageLengthOf(text, std::strlen(text));
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
        --length;
    std::FILE* stream = GetConsoleStream() ? GetConsoleStream() : stdout;
    std::fprintf(stream, "%.*s\n", static_cast<int>(length), text);
    std::fflush(stream);
    return 0;
}

void ShellTraceLine(const char* text)
{
    ShellLog("%s\n", text);
    if (!ShellConsoleVerbose())
        return;
    std::printf("%s\n", text);
    std::fflush(stdout);
}
