#pragma once
// Script-requested screenshots: at most one pending per frame, captured at the
// end of the frame ("PostLateUpdate/UpdateCaptureScreenshot") and written as a
// PNG under the application's Documents folder by one writer thread, which the
// next capture and the shut-down join.
#include <cstdint>

namespace core { class string; }

constexpr int32_t kMaxScreenshotSuperSize = 16;

// Keeps the request, replacing one made earlier this frame. A name that is
// absolute or has a ".." component would leave the Documents folder: it is
// refused with "Failed to store screen shot (%s)" and nothing is pending.
void CaptureScreenshot(const char* fileName, int32_t superSize, int32_t stereoMode);
// Documents + "/" + name; false for a name that would leave the folder.
bool MakeScreenshotPath(const char* fileName, core::string& path);
// The pending request's path and super-size; false when none is pending.
bool GetPendingScreenshot(core::string& path, int32_t& superSize);
bool IsScreenshotRequestPending();
// The end-of-frame capture and the start of its write.
void UpdateCaptureScreenshot();
// Waits for the write in progress, if any.
void WaitForScreenshotWriter();
// Drops the pending request after joining the writer (shut-down, tests).
void ShutdownScreenshots();
