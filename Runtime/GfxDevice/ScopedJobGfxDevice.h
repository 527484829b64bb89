#pragma once
// For its lifetime the calling thread's current device (GetGfxDevice) is
// another one: the render thread runs asynchronous jobs, whose draws reach
// the current device, against the real device.
class GfxDevice;

class ScopedJobGfxDevice
{
public:
    explicit ScopedJobGfxDevice(GfxDevice& device);
    ~ScopedJobGfxDevice();
    ScopedJobGfxDevice(const ScopedJobGfxDevice&) = delete;
    ScopedJobGfxDevice& operator=(const ScopedJobGfxDevice&) = delete;

private:
    GfxDevice* m_Previous;
};
