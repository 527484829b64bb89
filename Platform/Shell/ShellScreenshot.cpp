/*
 * Collects the paths of requested screenshots and writes one presented picture to each of them. A
 * request waits for frames already handed over and then queues its path; the next write or drop
 * empties the queue. The wait uses an optional callback and does nothing when none is set.
 */
#include "Platform/Shell/ShellScreenshot.h"
#include "Platform/Shell/ShellPNGWriter.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char* const kShellScreenshotFile = "Platform/Shell/ShellScreenshot";

ShellPresentSync gPresentSync = nullptr;

void WaitForHandedFrames()
{
    if (gPresentSync)
        gPresentSync();
}

dynamic_array<core::string>& PendingScreenshots()
{
    static dynamic_array<core::string> sPending(kMemDefault);
    return sPending;
}
} // namespace

void ShellSetPresentSync(ShellPresentSync sync)
{
    gPresentSync = sync;
}

void ShellRequestScreenshot(const char* path)
{
    if (!path || !*path)
        return;
    // The picture is the next frame's, not one still on its way.
    WaitForHandedFrames();
    // Queued only after the wait, as a path added earlier could be served by a frame already on
    // its way. Equal paths are not merged.
    PendingScreenshots().push_back(core::string(path));
}

bool ShellHasPendingScreenshots()
{
    return !PendingScreenshots().empty();
}

void ShellWritePendingScreenshots(const uint8_t* rgba, uint32_t width, uint32_t height)
{
    dynamic_array<core::string>& pending = PendingScreenshots();
    for (const core::string& path : pending)
    {
        char message[512];
        // A failure is logged and the loop goes on, so one bad path does not stop the others. The
        // list is cleared either way, so nothing is retried.
        if (ShellWritePNG(path.c_str(), rgba, width, height, message, sizeof(message)))
            ConsoleLogPrintf("Screenshot %s (%u x %u)\n", path.c_str(), width, height);
        else
            SubmitLogEntry(MakeLogEntry(message, kLogModeError, kShellScreenshotFile, __LINE__));
    }
    pending.clear();
}

void ShellDropPendingScreenshots()
{
    // Waiting comes before the list is read, so requests that a handed-over frame still serves are
    // not reported as missed.
    WaitForHandedFrames();
    dynamic_array<core::string>& pending = PendingScreenshots();
    for (const core::string& path : pending)
    {
        const core::string message = "Screenshot " + path + " was not taken: no frame was presented after it was asked for";
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kShellScreenshotFile, __LINE__));
    }
    pending.clear();
}

void ResetShellScreenshotsForTests()
{
    PendingScreenshots().clear();
    gPresentSync = nullptr;
}
