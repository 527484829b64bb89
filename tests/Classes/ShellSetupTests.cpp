// The shell's set-up: its six steps in order, the system-version flags, the
// replacement bodies an older kit gets, and the console's route to the
// system log.
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "PlatformDependent/iPhonePlayer/MotionSensors.h"
#include "Classes/ShellSetup.h"
#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellDisplayLink.h"
#include "Platform/Shell/ShellLog.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Shell/ShellView.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Both lists are global because the functions that fill them capture nothing. They outlive each
// test, so a test clears the one it reads before recording.
std::vector<std::string> gSetupSteps;
std::vector<std::string> gSystemLog;

void RecordSystemLog(const char* text)
{
    gSystemLog.push_back(text);
}

void DiscardSystemLog(const char*) {}

class ShellSetupTest : public ::testing::Test
{
protected:
    // What these tests change belongs to the process, not to the fixture, so it is put back here,
    // even after a failed assertion or a skip. The version override is cleared before the flags
    // are set, because the flags are computed from what ShellKitVersion returns at that moment.
    void TearDown() override
    {
        SetShellKitVersionForTests(nullptr);
        SetSystemVersionFlags(ShellKitVersion());
        ShellDisplayLink::ResetForTests();
        ShellScreen::ResetForTests();
        ShellView::ResetForTests();
        SetConsolePrintHook(nullptr);
        GlobalCallbacks::Get().logEntryWritten.Unregister(&ShellNoteLogEntry);
        SetShellLogSinkForTests(&DiscardSystemLog);
        SetGyroscopeFeatureEnabled(true);
        SetPreciseStylusInputAllowed(true);
    }
};

TEST_F(ShellSetupTest, TheSixStepsRunInOrder)
{
    gSetupSteps.clear();
    // Recording functions take the place of the real steps, so this checks only the order in which
    // ShellInitialize calls them; none of the real work runs.
    const ShellInitializeSteps steps{
        .installCrashReporter = [] { gSetupSteps.push_back("crash reporter"); },
        .readSystemVersion = [] { gSetupSteps.push_back("system version"); },
        .addSetPreferredFramesPerSecond = [] { gSetupSteps.push_back("preferred frames per second"); },
        .addMaximumFramesPerSecond = [] { gSetupSteps.push_back("maximum frames per second"); },
        .addSafeAreaInsets = [] { gSetupSteps.push_back("safe area insets"); },
        .routeConsoleToSystemLog = [] { gSetupSteps.push_back("console"); },
    };
    ShellInitialize(steps);
    EXPECT_EQ(gSetupSteps, (std::vector<std::string>{"crash reporter", "system version", "preferred frames per second",
                                                "maximum frames per second", "safe area insets", "console"}));
}

TEST_F(ShellSetupTest, VersionFlagsAreTrueUpToTheSystemVersion)
{
    // The flags stand for ascending versions, so one count describes a whole row. 9.0.2 passes
    // four of them and fails the fifth, 9.1; 11.0 passes ten, its own flag included, since an
    // equal version counts as reached; 8.0 lies below the first, 8.1, and passes none.
    const struct
    {
        const char* version;
        int trueFlags; // the first n of 8.1 ... 11.2
    } cases[] = {{"10.3.1", 9}, {"9.0.2", 4}, {"11.0", 10}, {"12.0", 12}, {"8.0", 0}};
    for (const auto& c : cases)
    {
        SetSystemVersionFlags(c.version);
        for (int i = 0; i < kSystemVersionFlagCount; ++i)
            EXPECT_EQ(GetSystemVersionFlag(i), i < c.trueFlags) << c.version << " vs " << kSystemVersionFlagTexts[i];
        EXPECT_EQ(IsSystemVersionAtLeast91(), c.trueFlags > 4) << c.version;
        EXPECT_EQ(IsSystemVersionAtLeast110(), c.trueFlags > 9) << c.version;
    }
    // The real step reads the kit's API level.
    SetShellKitVersionForTests("10.3.1");
    // 10.3.1 sets nine flags, so index 8 is the last true one and index 9, for 11.0, is the first
    // false one.
    GetShellInitializeSteps().readSystemVersion();
    EXPECT_TRUE(GetSystemVersionFlag(8));
    EXPECT_FALSE(IsSystemVersionAtLeast110());
}

TEST_F(ShellSetupTest, AnOlderKitGetsTheReplacementBodiesOnly)
{
    ShellDisplayLink link(nullptr, nullptr);
    // Pairs of requested rate and expected frame interval. The interval is 60 divided by the rate,
    // rounded down and never below 1: 25 gives 2.4 and so 2, 40 gives 1.5 and so 1, 120 gives 0
    // and is raised to 1. Zero and negative rates also give 1.
    const int64_t rates[][2] = {{30, 2}, {60, 1}, {40, 1}, {25, 2}, {120, 1}, {0, 1}, {-5, 1}};
    for (const auto& rate : rates)
    {
        FallbackSetPreferredFramesPerSecond(link, rate[0]);
        EXPECT_EQ(link.GetFrameInterval(), rate[1]) << rate[0];
    }
    EXPECT_EQ(FallbackMaximumFramesPerSecond(ShellScreen::Main()), 60);
    const ShellEdgeInsets insets = FallbackSafeAreaInsets(ShellView());
    EXPECT_EQ(insets.top + insets.left + insets.bottom + insets.right, 0.0);

    // This kit has every method: nothing is added and the native ones answer.
    const ShellInitializeSteps& steps = GetShellInitializeSteps();
    steps.addSetPreferredFramesPerSecond();
    steps.addMaximumFramesPerSecond();
    steps.addSafeAreaInsets();
    // The override comes after the first round of add steps on purpose: had those installed
    // anything, the three queries below would answer true even for 9.0.
    SetShellKitVersionForTests("9.0");
    EXPECT_FALSE(ShellDisplayLink::InstancesRespondToSetPreferredFramesPerSecond());
    EXPECT_FALSE(ShellScreen::InstancesRespondToMaximumFramesPerSecond());
    EXPECT_FALSE(ShellView::InstancesRespondToSafeAreaInsets());

    // An old kit gets the three bodies.
    steps.addSetPreferredFramesPerSecond();
    steps.addMaximumFramesPerSecond();
    steps.addSafeAreaInsets();
    // The loop above left the interval at 1, so reading 2 shows that the added body handled this
    // call.
    link.SetPreferredFramesPerSecond(25);
    EXPECT_EQ(link.GetFrameInterval(), 2);
    EXPECT_EQ(ShellScreen::Main().MaximumFramesPerSecond(), 60);
    EXPECT_TRUE(ShellView::InstancesRespondToSafeAreaInsets());
}

TEST_F(ShellSetupTest, WithoutADebuggerEachTextGoesOnceToTheSystemLogAndOnceToTheConsole)
{
    gSystemLog.clear();
    SetShellLogSinkForTests(&RecordSystemLog);
    {
        // A debugger attached: no hook, the console alone.
        ScopedConsoleCapture console;
        ConsolePrintf("first %d\n", 1);
        EXPECT_EQ(console.Text(), "first 1\n");
        EXPECT_TRUE(gSystemLog.empty());
    }
    if (IsDebuggerAttachedToConsole())
        GTEST_SKIP() << "a debugger traces this run";
    // Everything above holds without the hook and is checked even under a debugger; from here on
    // the hook is needed.
    GetShellInitializeSteps().routeConsoleToSystemLog();
    ScopedConsoleCapture console;
    ConsolePrintf("second %s\n", "text");
    EXPECT_EQ(console.Text(), "second text\n");
    // Comparing the whole list, not searching it, also catches a text that is forwarded twice.
    EXPECT_EQ(gSystemLog, std::vector<std::string>{"second text\n"});
}

TEST_F(ShellSetupTest, QuietlyTheConsoleShowsAMessageWithoutItsFileAndLineAndNoStartUpLineWhileTheSystemLogKeepsBoth)
{
    if (IsDebuggerAttachedToConsole())
        GTEST_SKIP() << "a debugger traces this run: the console has no hook";
    SetShellLogSinkForTests(&RecordSystemLog);
    GetShellInitializeSteps().routeConsoleToSystemLog();
    // The hook is installed once and the verbosity changes under it, so the setting has to take
    // effect on a live hook.
    for (const bool verbose : {false, true})
    {
        gSystemLog.clear();
        ShellSetConsoleVerbose(verbose);
        ScopedConsoleCapture console;
        // Three routes to the console: a ConsolePrintf line, which quiet mode drops; a log entry,
        // which it shortens to the message; and a ConsoleLogPrintf line, which it shows in both
        // modes.
        ConsolePrintf("Renderer: %s\n", "llvmpipe");
        SubmitLogEntry(MakeLogEntry("/missing/shot.png: No such file or directory", kLogModeError, "Platform/Shell/ShellScreenshot", 54));
        ConsoleLogPrintf("Ran %d frames\n", 4);
        // An assertion that stops the test, because the lines below index into the list.
        ASSERT_EQ(gSystemLog.size(), 3u);
        EXPECT_EQ(gSystemLog[0], "Renderer: llvmpipe\n");
        EXPECT_NE(gSystemLog[1].find("/missing/shot.png: No such file or directory"), std::string::npos) << gSystemLog[1];
        EXPECT_NE(gSystemLog[1].find("(Filename: Platform/Shell/ShellScreenshot Line: 54)"), std::string::npos) << gSystemLog[1];
        if (verbose)
            EXPECT_EQ(console.Text(), "Renderer: llvmpipe\n" + gSystemLog[1] + "Ran 4 frames\n");
        else
            EXPECT_EQ(console.Text(), "/missing/shot.png: No such file or directory\nRan 4 frames\n");
    }
    // TearDown does not touch the verbosity, so the test returns it to quiet itself.
    ShellSetConsoleVerbose(false);
}

// A message logged while script code runs carries the script's stack trace,
// ended by the message's source file and line.
TEST_F(ShellSetupTest, QuietlyTheConsoleShowsAMessageWithoutTheStackTraceAppendedToItWhileVerboseShowsBoth)
{
    if (IsDebuggerAttachedToConsole())
        GTEST_SKIP() << "a debugger traces this run: the console has no hook";
    SetShellLogSinkForTests(&DiscardSystemLog);
    GetShellInitializeSteps().routeConsoleToSystemLog();
    // Routing a second time must not double the output: the exact comparisons below allow each
    // message only once.
    GetShellInitializeSteps().routeConsoleToSystemLog();
    constexpr const char* kTrace = "Game.LinkButton:Open ()\nQuarnEngine.Events.QuarnEvent:Invoke ()\n\n[PlatformDependent/iPhonePlayer/OpenURL line 54]";
    struct Case
    {
        const char* message;
        const char* quietly;
    };
    // The second message contains a line break of its own, so quiet mode cannot simply cut at the
    // first one; it has to tell the message's lines from those of the trace.
    const Case cases[] = {
        {"Could not open URL https://example.org/: xdg-open failed (status 3)", "Could not open URL https://example.org/: xdg-open failed (status 3)\n"},
        {"a message of\ntwo lines", "a message of\ntwo lines\n"},
    };
    for (const Case& one : cases)
        for (const bool verbose : {false, true})
        {
            ShellSetConsoleVerbose(verbose);
            ScopedConsoleCapture console;
            LogEntry entry = MakeLogEntry(one.message, kLogModeError | kLogModeTracesAttached, "PlatformDependent/iPhonePlayer/OpenURL", 54);
            // Both trace fields get the same text, so the expected output does not depend on which
            // of them is printed.
            entry.stackTrace = entry.strippedStackTrace = kTrace;
            SubmitLogEntry(entry);
            if (verbose)
                EXPECT_EQ(console.Text(), std::string(one.message) + "\n" + kTrace + " \n(Filename: PlatformDependent/iPhonePlayer/OpenURL Line: 54)\n\n");
            else
                EXPECT_EQ(console.Text(), one.quietly);
        }
    ShellSetConsoleVerbose(false);
}

TEST_F(ShellSetupTest, TheTracerComesFromTheProcessStatus)
{
    // The process id in the name keeps test processes running at the same time from writing to
    // each other's file.
    const std::string path = "/tmp/quarn-status-" + std::to_string(getpid());
    // The TracerPid line stands last in one text and between other lines in the next, so it has to
    // be found by its name. Zero means that no process is tracing.
    const std::pair<const char*, long> cases[] = {{"Name:\tquarn\nTracerPid:\t0\n", 0}, {"State:\tS\nTracerPid:\t4242\nUid:\t1\n", 4242}};
    for (const auto& [text, tracer] : cases)
    {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // it is read; each opening also replaces the previous content.
        std::ofstream(path) << text;
        // Neither case expects -1, so a reader that reports success without storing a value fails
        // the comparison.
        long read = -1;
        ASSERT_TRUE(ReadTracerPid(path.c_str(), read));
        EXPECT_EQ(read, tracer);
    }
    // A file without the TracerPid line and, after the removal, a file that does not exist must
    // both be reported as failures, not as a tracer of 0.
    std::ofstream(path) << "Name:\tquarn\n";
    long read = -1;
    EXPECT_FALSE(ReadTracerPid(path.c_str(), read));
    std::remove(path.c_str());
    EXPECT_FALSE(ReadTracerPid(path.c_str(), read));
    // Only success is checked on the live file, since the value depends on whether this run is
    // being traced.
    ASSERT_TRUE(ReadTracerPid("/proc/self/status", read));
}

TEST_F(ShellSetupTest, OptionalFeaturesAreOffForTheRun)
{
    // Turns both features off for the whole process; TearDown turns them on again for the tests
    // that follow.
    ConfigureOptionalFeatures();
    EXPECT_FALSE(IsGyroscopeFeatureEnabled());
    EXPECT_FALSE(IsPreciseStylusInputAllowed());
}
} // namespace
