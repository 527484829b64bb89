/*
 * Runs the start-up steps through a table of function pointers and holds their bodies, the
 * fallback methods and the system-version flags. A fallback is added only where the kit's class
 * does not respond to the method, so a body the kit brings is left alone. The flags are false
 * until the version step has run, so code that asks for them belongs after it. The console step
 * comes last and gives way to an attached debugger.
 */
#include "Classes/ShellSetup.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "Classes/CrashReporter.h"
#include "PlatformDependent/iPhonePlayer/MotionSensors.h"
#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellDisplayLink.h"
#include "Platform/Shell/ShellLog.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Shell/ShellView.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Utilities/LogAssert.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"

// A text's index is its flag's number. kFlag91 and kFlag110 point into this list, counted from 0:
// index 4 is 9.1 and index 9 is 11.0. Inserting or moving a text means changing them too.
const char* const kSystemVersionFlagTexts[kSystemVersionFlagCount] = {"8.1", "8.2", "8.3", "9.0",  "9.1",  "10.0",
                                                                      "10.1", "10.2", "10.3", "11.0", "11.1", "11.2"};

namespace
{
constexpr int kFlag91 = 4;
constexpr int kFlag110 = 9;
constexpr int64_t kFallbackMaximumFramesPerSecond = 60;

bool gSystemVersionFlags[kSystemVersionFlagCount];

void ReadSystemVersion()
{
    SetSystemVersionFlags(ShellKitVersion());
}

void AddSetPreferredFramesPerSecond()
{
    if (!ShellDisplayLink::InstancesRespondToSetPreferredFramesPerSecond())
        ShellDisplayLink::AddSetPreferredFramesPerSecond(&FallbackSetPreferredFramesPerSecond);
}

void AddMaximumFramesPerSecond()
{
    if (!ShellScreen::InstancesRespondToMaximumFramesPerSecond())
        ShellScreen::AddMaximumFramesPerSecond(&FallbackMaximumFramesPerSecond);
}

void AddSafeAreaInsets()
{
    if (!ShellView::InstancesRespondToSafeAreaInsets())
        ShellView::AddSafeAreaInsets(&FallbackSafeAreaInsets);
}

void RouteConsoleToSystemLog()
{
    // Under a debugger neither the print hook nor the log handler is installed.
    if (IsDebuggerAttachedToConsole())
        return;
    EngineSetConsolePrintHook(&LogToSystemLog);
    // The console hook tells a message from the stack trace appended to it by the entry's own parts.
    CallbackArray<const LogEntry&, LogType, bool>& handlers = GlobalCallbacks::Get().logEntryWritten;
    // The check keeps a repeated set-up from registering the handler twice, which would note an
    // entry more than once.
    if (!handlers.IsRegistered(&ShellNoteLogEntry))
        handlers.Register(&ShellNoteLogEntry);
}

// C++ requires the designators to stand in the order of the struct's fields.
constexpr ShellInitializeSteps kShellInitializeSteps{
    .installCrashReporter = &InstallCrashReporter,
    .readSystemVersion = &ReadSystemVersion,
    .addSetPreferredFramesPerSecond = &AddSetPreferredFramesPerSecond,
    .addMaximumFramesPerSecond = &AddMaximumFramesPerSecond,
    .addSafeAreaInsets = &AddSafeAreaInsets,
    .routeConsoleToSystemLog = &RouteConsoleToSystemLog,
};
} // namespace

const ShellInitializeSteps& GetShellInitializeSteps()
{
    return kShellInitializeSteps;
}

void ShellInitialize()
{
    ShellInitialize(kShellInitializeSteps);
}

void ShellInitialize(const ShellInitializeSteps& steps)
{
    // The crash reporter goes first so that the later steps already run with it installed.
    steps.installCrashReporter();
    steps.readSystemVersion();
    steps.addSetPreferredFramesPerSecond();
    steps.addMaximumFramesPerSecond();
    steps.addSafeAreaInsets();
    steps.routeConsoleToSystemLog();
}

void SetSystemVersionFlags(const char* systemVersion)
{
    // The whole list is set at each call, so a lower version clears flags left by a higher one.
    // For 10.2, flags 0 to 7 become true and 8 to 11 false.
    for (int i = 0; i < kSystemVersionFlagCount; ++i)
        gSystemVersionFlags[i] = ShellCompareVersions(systemVersion, kSystemVersionFlagTexts[i]) >= 0;
}

bool GetSystemVersionFlag(int index)
{
    // The range is checked before the array is read, so -1 or 12 gives false.
    return index >= 0 && index < kSystemVersionFlagCount && gSystemVersionFlags[index];
}

bool IsSystemVersionAtLeast91()
{
    return gSystemVersionFlags[kFlag91];
}

bool IsSystemVersionAtLeast110()
{
    return gSystemVersionFlags[kFlag110];
}

void ConfigureOptionalFeatures()
{
    SetGyroscopeFeatureEnabled(false);
    SetPreciseStylusInputAllowed(false);
}

void RegisterManagedModules() {}

int LogToSystemLog(int32_t level, const char* format, va_list args)
{
    va_list logged;
    // Reading a va_list uses it up. The system log reads the copy, which leaves args fresh for the
    // filter below; the copy needs its own va_end.
    va_copy(logged, args);
    ShellLogv(format, logged);
    va_end(logged);
    return ShellFilterConsoleLine(level, format, args);
}

void FallbackSetPreferredFramesPerSecond(ShellDisplayLink& link, int64_t framesPerSecond)
{
    // 60 / 0 or a negative rate would be no interval at all.
    if (framesPerSecond < 1)
    {
        link.SetFrameInterval(1);
        return;
    }
    // The cast drops the fraction: 30 frames per second gives an interval of 2, while 45 gives
    // 1.33 and so 1.
    link.SetFrameInterval(static_cast<int>(60.0f / static_cast<float>(framesPerSecond)));
}

int64_t FallbackMaximumFramesPerSecond(const ShellScreen&)
{
    return kFallbackMaximumFramesPerSecond;
}

ShellEdgeInsets FallbackSafeAreaInsets(const ShellView&)
{
    return ShellEdgeInsets();
}

bool ReadTracerPid(const char* statusPath, long& tracerPid)
{
    FILE* file = std::fopen(statusPath, "r");
    if (!file)
        return false;
    char line[256];
    bool found = false;
    while (!found && std::fgets(line, sizeof(line), file))
    {
        // The label is ten characters long and strtol skips the white space after it. A value of 0
        // still counts as found, because end has moved past the digit; without digits end stays at
        // line + 10 and the search goes on.
        if (std::strncmp(line, "TracerPid:", 10) == 0)
        {
            char* end = nullptr;
            tracerPid = std::strtol(line + 10, &end, 10);
            found = end != line + 10;
        }
    }
    std::fclose(file);
    return found;
}

bool IsDebuggerAttachedToConsole()
{
    long tracerPid = 0;
    // A failed read is kept apart from a tracer id of 0, which means that no process traces this
    // one.
    const int junk = ReadTracerPid("/proc/self/status", tracerPid) ? 0 : -1;
    if (junk != 0)
    {
        std::fprintf(stderr, "IsDebuggerAttachedToConsole: assertion failed: junk == 0\n");
        std::abort();
    }
    return tracerPid != 0;
}
