#pragma once
// The graphics device as the engine core sees it while no back end exists:
// the operations that start-up, shutdown and scene loading call, forwarded to
// the installed graphics hooks. Without hooks (or with no device created) the
// device does not exist and GetGfxDevice must not be called.
#include <cstdint>

// A plug-in's rendering callback: (value, 0) when run as a device command.
using GfxPluginEventFunction = void (*)(uint64_t a, uint64_t b);

class GfxDevice
{
public:
    // Completes every graphics job the device still holds.
    void FinishPendingGraphicsJobs();
    // Waits until all submitted rendering has finished.
    void SyncRendering();
    // Forgets the cached render state.
    void InvalidateState();
    // Releases resources the device owns.
    void ReleaseDeviceResources();
    void SetColorSpaceLinear(bool linear);
    bool IsColorSpaceLinear() const { return m_ColorSpaceLinear; }
    // Queues the plug-in's callback as a device command that runs it with the value.
    void InsertPluginEvent(GfxPluginEventFunction callback, uint64_t value);
    // Bracket a native plug-in's own rendering: save the device state before,
    // restore it after, so that the foreign draw calls change nothing the
    // device relies on.
    void BeforePluginRender();
    void AfterPluginRender();

private:
    bool m_ColorSpaceLinear = false;
};

bool IsGfxDeviceCreated();
// The current device (the threaded proxy when rendering is threaded).
GfxDevice& GetGfxDevice();
// The underlying device behind a threaded proxy.
GfxDevice& GetRealGfxDevice();
// Creates the process-wide graphics static state on first use.
void EnsureGraphicsStatics();
void ResetGfxDeviceForTests();
