#pragma once
// Work on a thread that does not own the real device (the render thread
// holds it) takes the device's context for a scope through the current
// device, which has the render thread hand it over, and gives it back at
// the end. On the owning thread the scope does nothing.
class GfxDeviceContextScope
{
public:
    GfxDeviceContextScope();
    ~GfxDeviceContextScope();
    GfxDeviceContextScope(const GfxDeviceContextScope&) = delete;
    GfxDeviceContextScope& operator=(const GfxDeviceContextScope&) = delete;

private:
    bool m_Taken;
};

// True while a device exists and another thread owns its context.
bool IsGfxDeviceContextOnAnotherThread();
