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

// The console shows what was played; what only serves a developer reaches it
// only when verbose: the engine's start-up lines (the data archive, the XR
// plug-in folder, the graphics device, the renderer's name, vendor, version
// and API level, the engine's version), its diagnostic lines (the GL
// context's creation line with its handle, the driver's extension list, the
// unload lines and their times) and the source file and line after a
// message. The lines are told apart by their format, as the console hook
// sees it; the extension list is the run of plain "%s\n" lines that follows
// the "GLES:" line on the same thread.
void ShellSetConsoleVerbose(bool verbose);
bool ShellConsoleVerbose();
bool ShellConsoleShowsLine(int32_t level, const char* format);
// The console hook's decision for one console print: 1 when the console
// prints it as it stands, 0 when it goes no further. A message in the
// engine's form with its file and line is shown, unless verbose, as the
// message alone: printed here, without the stack trace the engine appended
// to it (as ShellNoteLogEntry saw it), the "(Filename: ...)" line and the
// blank line before it, and 0 is answered.
int ShellFilterConsoleLine(int32_t level, const char* format, va_list args);

struct LogEntry;
enum class LogType : int32_t;
// A log handler: notes the message and the stack trace of the entry being
// written on this thread, which the console prints next as the message, a
// line break and the trace.
void ShellNoteLogEntry(const LogEntry& entry, LogType type, bool mainThread);

// One of the shell's trace lines (the lifecycle calls' "-> ..." lines, the
// crash reporter's start): written to the system log, and printed on
// standard output when the console is verbose.
void ShellTraceLine(const char* text);
