#pragma once
// Screenshots of presented pictures: a request names a file; the next present
// of the main screen's renderbuffer writes it as an RGBA PNG, opaque as the
// screen shows it (alpha 255 everywhere). Requests are made on the main
// thread; the present may run on a render thread, so a request (and the drop
// at the end) first waits for the frames already handed to it through the
// installed sync.
#include <cstdint>

// Returns once every frame handed to the render thread so far is presented;
// null (the default) when frames are presented where they are made.
using ShellPresentSync = void (*)();
void ShellSetPresentSync(ShellPresentSync sync);

// The path is copied.
void ShellRequestScreenshot(const char* path);
bool ShellHasPendingScreenshots();
// Writes every pending screenshot from the picture (top row first) and logs
// each file written or failed; none is pending afterwards.
void ShellWritePendingScreenshots(const uint8_t* rgba, uint32_t width, uint32_t height);
// Logs each pending screenshot as not taken and drops it (the run ended first).
void ShellDropPendingScreenshots();
void ResetShellScreenshotsForTests();
