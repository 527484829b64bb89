#pragma once
// The system log (syslog, identity "quarn-player"): the kit's NSLog. Tests
// install a sink that sees each formatted text instead.
#include <cstdarg>
#include <cstdint>

void ShellLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShellLogv(const char* format, va_list args);

using ShellLogSink = void (*)(const char* text);
// Null goes back to the system log.
void SetShellLogSinkForTests(ShellLogSink sink);

// The engine's diagnostic console lines (the GL context's creation line with
// its handle, the driver's extension list, the unload lines and their times)
// differ from run to run or only serve a developer; they reach the console
// only when verbose. The lines are told apart by their format, as the
// console hook sees it; the extension list is the run of plain "%s\n" lines
// that follows the "GLES:" line on the same thread.
void ShellSetConsoleVerbose(bool verbose);
bool ShellConsoleShowsLine(int32_t level, const char* format);
