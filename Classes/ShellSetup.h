#pragma once
// The shell's one-time set-up before the application runs: the crash
// reporter, the system-version flags, replacement bodies for methods an older
// kit lacks, and the console's route to the system log.
#include <cstdarg>
#include <cstdint>

class ShellDisplayLink;
class ShellScreen;
class ShellView;
struct ShellEdgeInsets;

// The six steps, in order (tests record them).
struct ShellInitializeSteps
{
    void (*installCrashReporter)();
    void (*readSystemVersion)();
    void (*addSetPreferredFramesPerSecond)();
    void (*addMaximumFramesPerSecond)();
    void (*addSafeAreaInsets)();
    void (*routeConsoleToSystemLog)();
};
const ShellInitializeSteps& GetShellInitializeSteps();
void ShellInitialize();
void ShellInitialize(const ShellInitializeSteps& steps);

// The versions the flags compare with, in flag order.
constexpr int kSystemVersionFlagCount = 12;
extern const char* const kSystemVersionFlagTexts[kSystemVersionFlagCount];
// Sets every flag from a version text: true when it is not below the flag's version.
void SetSystemVersionFlags(const char* systemVersion);
bool GetSystemVersionFlag(int index);
bool IsSystemVersionAtLeast91();
bool IsSystemVersionAtLeast110();

// Clears the gyroscope and precise-stylus features for the whole run.
void ConfigureOptionalFeatures();
// A hook for extra managed modules; nothing in this program.
void RegisterManagedModules();

// The console print hook: the whole text to the system log; true, so that
// the console prints it to standard output as well, unless the run is not
// verbose and it is one of the engine's start-up or diagnostic lines, or a
// message with its file and line, which standard output shows without them
// (ShellFilterConsoleLine).
int LogToSystemLog(int32_t level, const char* format, va_list args);

// Replacement bodies: the frame interval is 60 / fps truncated (1 for a
// rate below 1), the maximum rate 60, the safe area all zero.
void FallbackSetPreferredFramesPerSecond(ShellDisplayLink& link, int64_t framesPerSecond);
int64_t FallbackMaximumFramesPerSecond(const ShellScreen& screen);
ShellEdgeInsets FallbackSafeAreaInsets(const ShellView& view);

// The TracerPid of a status file like /proc/self/status; false when it
// cannot be read.
bool ReadTracerPid(const char* statusPath, long& tracerPid);
// Whether a debugger traces this process; an unreadable status fails the
// assertion "junk == 0".
bool IsDebuggerAttachedToConsole();
