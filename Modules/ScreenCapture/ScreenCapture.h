#pragma once
// The screenshot implementation that the ScreenCapture module publishes: the
// engine asks it after each frame whether a screenshot is requested and has
// it capture one from the bound read framebuffer. The module publishes its own
// at start-up; without one no screenshot is ever pending.

class IScreenCapture
{
public:
    virtual ~IScreenCapture() = default;
    virtual bool IsScreenshotRequested() const = 0;
    virtual void CaptureFromBoundReadFramebuffer() = 0;
};

// Null when the module has published none.
IScreenCapture* GetScreenCaptureImplementation();
void SetScreenCaptureImplementation(IScreenCapture* implementation);
// A screenshot is requested; false without an implementation.
bool IsScreenshotPending();
