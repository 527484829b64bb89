// The console lines a run shows: the engine's start-up lines (the data
// archive, the XR plug-ins' folder, the graphics device, the driver's name,
// vendor, version and API level, the engine's version) and its diagnostic
// lines (the GL context's creation, the driver's extension list after the
// "GLES:" line, the unload lines and their times) only when verbose, every
// other line always; the shell's trace lines go to the system log, and to
// standard output when verbose.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <cstdarg>
#include "Platform/Shell/ShellLog.h"
#include "tests/Support/LogCapture.h"

namespace
{
constexpr int32_t kPlain = 5;
constexpr int32_t kLog = 3;

struct ConsoleLine
{
    int32_t level;
    const char* format;
    bool shownQuietly;
};

// The formats the engine prints them with, in the order a start prints them.
constexpr ConsoleLine kStartLines[] = {
    {kPlain, "Loading player data from %s\n", false},
    {kPlain, "[XR] Discovering subsystems at path %s\n", false},
    {kPlain, "GfxDevice: creating device client; threaded=%i\n", false},
    {kPlain, "Renderer: %s\n", false},
    {kPlain, "Vendor:   %s\n", false},
    {kPlain, "Version:  %s\n", false},
    {kPlain, "GLES:     %d\n", false},
    {kPlain, "%s\n", false}, // the extension list, cut into lines
    {kPlain, "%s\n", false},
    {kPlain, "OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %lld\n", false},
    {kPlain, "%s\n", true}, // a plain text after the list
    {kPlain, "Initialize engine version: %s\n", false},
    {kLog, "Scene %s loaded\n", true},
    {kLog, "Level %d started\n", true},
    {kPlain, "   %s\n", true}, // a start-up failure's text
    {kPlain, "UnloadTime: %f ms\n", false},
    {kPlain, "Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", false},
    {kPlain, "\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n", false},
    {kPlain, "Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n", false},
    {kLog, "Screenshot %s (%u x %u)\n", true},
    {kLog, "GLES: a message\n", true},
    {kLog, "%s\n", true}, // the list is plain lines only
    {kPlain, nullptr, true},
};

TEST(ShellConsole, TheEngineStartUpAndDiagnosticLinesShowOnlyWhenVerbose)
{
    for (const bool verbose : {false, true})
    {
        ShellSetConsoleVerbose(verbose);
        for (const ConsoleLine& line : kStartLines)
            EXPECT_EQ(ShellConsoleShowsLine(line.level, line.format), verbose || line.shownQuietly)
                << (line.format ? line.format : "null") << (verbose ? " verbose" : " quiet");
    }
    ShellSetConsoleVerbose(false);
}
std::vector<std::string> gTraceLog;

TEST(ShellConsole, ATraceLineReachesTheSystemLogAndStandardOutputOnlyWhenVerbose)
{
    SetShellLogSinkForTests([](const char* text) { gTraceLog.push_back(text); });
    for (const bool verbose : {false, true})
    {
        gTraceLog.clear();
        ShellSetConsoleVerbose(verbose);
        testing::internal::CaptureStdout();
        ShellTraceLine("-> applicationDidBecomeActive()");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), verbose ? "-> applicationDidBecomeActive()\n" : "");
        EXPECT_EQ(gTraceLog, std::vector<std::string>{"-> applicationDidBecomeActive()\n"});
    }
    ShellSetConsoleVerbose(false);
    SetShellLogSinkForTests(nullptr);
}
int Filter(int32_t level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int shown = ShellFilterConsoleLine(level, format, args);
    va_end(args);
    return shown;
}

TEST(ShellConsole, QuietlyAMessageWithItsFileAndLineIsPrintedAloneAndAnyOtherLineIsLeftToTheConsole)
{
    constexpr const char* kFileLine = "%s %s(Filename: %s Line: %i)%s";
    ScopedConsoleCapture console;
    EXPECT_EQ(Filter(0, kFileLine, "a missing folder\n", "\n", "Platform/Shell/ShellScreenshot", 54, "\n\n"), 0);
    EXPECT_EQ(Filter(0, kFileLine, "one line", "", "Runtime/Misc/Player", 7, "\n"), 0);
    EXPECT_EQ(console.Text(), "a missing folder\none line\n");
    EXPECT_EQ(Filter(3, "Ran %d frames\n", 4), 1);
    EXPECT_EQ(Filter(kPlain, nullptr), 1);
    ShellSetConsoleVerbose(true);
    EXPECT_EQ(Filter(0, kFileLine, "a missing folder\n", "\n", "Platform/Shell/ShellScreenshot", 54, "\n\n"), 1);
    ShellSetConsoleVerbose(false);
    EXPECT_EQ(console.Text(), "a missing folder\none line\n") << "the console prints the verbose form itself";
}
} // namespace
