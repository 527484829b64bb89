#pragma once
// The system log (syslog, identity "quarn-player"): the kit's NSLog. Tests
// install a sink that sees each formatted text instead.
#include <cstdarg>

void ShellLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShellLogv(const char* format, va_list args);

using ShellLogSink = void (*)(const char* text);
// Null goes back to the system log.
void SetShellLogSinkForTests(ShellLogSink sink);
