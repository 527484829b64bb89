// The console lines a run shows: the engine's diagnostic lines (the GL
// context's creation, the driver's extension list after the "GLES:" line,
// the unload lines and their times) only when verbose, every other line always.
#include <gtest/gtest.h>
#include "Platform/Shell/ShellLog.h"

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
    {kPlain, "Renderer: %s\n", true},
    {kPlain, "GLES:     %d\n", true},
    {kPlain, "%s\n", false}, // the extension list, cut into lines
    {kPlain, "%s\n", false},
    {kPlain, "OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %lld\n", false},
    {kPlain, "%s\n", true}, // a plain text after the list
    {kLog, "Scene %s loaded\n", true},
    {kPlain, "UnloadTime: %f ms\n", false},
    {kPlain, "Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", false},
    {kPlain, "\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n", false},
    {kPlain, "Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n", false},
    {kLog, "Screenshot %s (%u x %u)\n", true},
    {kLog, "GLES: a message\n", true},
    {kLog, "%s\n", true}, // the list is plain lines only
    {kPlain, nullptr, true},
};

TEST(ShellConsole, TheEngineDiagnosticLinesShowOnlyWhenVerbose)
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
} // namespace
