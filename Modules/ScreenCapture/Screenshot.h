#pragma once
// Script-requested screenshots: the last request of a frame, captured at the
// end of the frame it was asked in (by the display surface's present step where the
// main thread presents, else by "PostLateUpdate/UpdateCaptureScreenshot"),
// plain or rendered super-sized in tiles, and written as an 8-bit RGB PNG
// under the application's Documents folder by one writer thread, which the
// next capture and the module's clean-up join; the stored shot's memory takes
// the next capture's read-back, so a capture at a run's end costs what one at
// its start does. Requests and captures are made on the main thread.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Modules/ModuleInterfaces.h"

struct ImageReference;

constexpr int32_t kMaxScreenshotSuperSize = 16;

// Keeps the request, replacing one made earlier in the same frame; a request
// of an earlier frame that no capture took (its present was skipped) waits
// beside it, up to eight, the oldest then given up with "Failed to capture
// screen shot". The name is taken inside the
// Documents folder (a leading "/" joins with one separator; an empty name is
// the folder itself, whose store then fails); a ".." component or a NUL
// would leave it or cut the name short: such a name is refused with "Failed
// to store screen shot (%s)" and nothing is pending. The super-size is held
// to 0..16 (below 1: 0).
void CaptureScreenshot(const core::string& fileName, int32_t superSize, int32_t stereoMode);
// Documents + "/" + name (Documents made when missing); false for a refused
// name or without a Documents folder.
bool MakeScreenshotPath(const core::string& fileName, core::string& path);
// The newest pending request's path and super-size; false when none is pending.
bool GetPendingScreenshot(core::string& path, int32_t& superSize);
bool IsScreenshotRequestPending();

// A captured frame: width x height RGBA32 pixels, rows bottom-up, owned.
struct ScreenshotImage
{
    ScreenshotImage() = default;
    ~ScreenshotImage();
    ScreenshotImage(const ScreenshotImage&) = delete;
    ScreenshotImage& operator=(const ScreenshotImage&) = delete;

    // Zeroed pixels (unless the caller fills every one); false (and none)
    // when the memory is refused.
    bool Allocate(int64_t width, int64_t height, bool zeroed = true);
    ImageReference View() const;

    int32_t width = 0;
    int32_t height = 0;
    uint8_t* pixels = nullptr;
};

// The frame as the screen shows it: the screen's rectangle read back from the
// bound framebuffer, a capturing VR device's eye instead, or (superSize 2 and
// more) superSize² jittered renders of display 0 interleaved into an image
// superSize times as wide and high. False, logged by the caller, when the
// read-back fails or the memory is refused.
bool CaptureScreenshotImage(int32_t superSize, int32_t stereoMode, ScreenshotImage& image);

// What the writer thread owns while it stores.
struct ScreenshotStoreRequest
{
    core::string path{kMemScreenCapture};
    ScreenshotImage image;
};
// The writer's work: RGBA to RGB24 in place, the PNG (last row first) to the
// path; "Failed to store screen shot (%s)" when encoding or writing fails.
// Frees the request.
void StoreScreenshot(ScreenshotStoreRequest* request);

class CaptureScreenshotImplementation final : public ICaptureScreenshot
{
public:
    bool IsScreenshotRequested() override;
    // Each pending request's capture, oldest first, and the start of its
    // store (after the store in progress ended); "Failed to capture screen
    // shot" when no image came. The requests are dropped either way.
    void CaptureRequestedScreenshot() override;
};

// The module's start-up (the implementation published as the engine's
// ICaptureScreenshot, the end-of-frame system's slot filled once the engine's
// systems exist) and clean-up (both withdrawn, the writer joined); each runs
// once.
void InitializeScreenCaptureModule();
void CleanupScreenCaptureModule();

// "PostLateUpdate/UpdateCaptureScreenshot": captures only in a frame the
// player draws, and only on a Metal device (type 16) or where a render thread runs the
// present step (threading modes 2 to 4); the OpenGL ES present step captures
// for every other device.
void UpdateCaptureScreenshot();
// Waits for the store in progress, if any.
void WaitForScreenshotWriter();
// Drops the pending request after joining the writer (clean-up, tests).
void ShutdownScreenshots();

// The encoder the writer calls (tests slow it down or make it fail); null
// restores the PNG file writer.
using ScreenshotEncoder = bool (*)(const ImageReference& rgb24, const char* path);
void SetScreenshotEncoderForTests(ScreenshotEncoder encoder);
