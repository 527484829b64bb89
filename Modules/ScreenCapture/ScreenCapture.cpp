/*
 * Keeps the published implementation as a bare pointer, never deleted here, so whoever publishes
 * it must reset it before destroying it.
 */
#include "Modules/ScreenCapture/ScreenCapture.h"

namespace
{
IScreenCapture* gImplementation = nullptr;
} // namespace

IScreenCapture* GetScreenCaptureImplementation()
{
    return gImplementation;
}

void SetScreenCaptureImplementation(IScreenCapture* implementation)
{
    gImplementation = implementation;
}

bool IsScreenshotPending()
{
    return gImplementation && gImplementation->IsScreenshotRequested();
}
