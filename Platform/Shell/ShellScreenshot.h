#pragma once
// Screenshots of presented pictures: a request names a file; the next present
// of the main screen's renderbuffer writes it as an RGBA PNG. Main thread only.
#include <cstdint>

// The path is copied.
void ShellRequestScreenshot(const char* path);
bool ShellHasPendingScreenshots();
// Writes every pending screenshot from the picture (top row first) and logs
// each file written or failed; none is pending afterwards.
void ShellWritePendingScreenshots(const uint8_t* rgba, uint32_t width, uint32_t height);
// Logs each pending screenshot as not taken and drops it (the run ended first).
void ShellDropPendingScreenshots();
void ResetShellScreenshotsForTests();
