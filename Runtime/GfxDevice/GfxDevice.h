#pragma once
// The graphics device interface: the operations that start-up, shutdown, scene
// loading and plug-ins call on the device. Each back end implements it in a
// class of its own; InitializeGfxDevice (GfxDeviceSetup.h) installs one.
// Without an installed device GetGfxDevice must not be called.
#include <cstdint>
#include "Runtime/GfxDevice/RenderSurface.h"

// A plug-in's rendering callback: (value, 0) when run as a device command.
using GfxPluginEventFunction = void (*)(uint64_t a, uint64_t b);

class GfxDevice
{
public:
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // The device type (GfxDeviceTypes.h).
    int32_t GetRenderer() const { return m_Renderer; }

    // Completes every graphics job the device still holds.
    virtual void FinishPendingGraphicsJobs() = 0;
    // Waits until all submitted rendering has finished.
    virtual void SyncRendering() = 0;
    // Forgets the cached render state.
    virtual void InvalidateState() = 0;
    // Releases resources the device owns.
    virtual void ReleaseDeviceResources() = 0;
    virtual void SetColorSpaceLinear(bool linear) { m_ColorSpaceLinear = linear; }
    bool IsColorSpaceLinear() const { return m_ColorSpaceLinear; }
    // Queues the plug-in's callback as a device command that runs it with the value.
    virtual void InsertPluginEvent(GfxPluginEventFunction callback, uint64_t value) = 0;
    // Bracket a native plug-in's own rendering: save the device state before,
    // restore it after, so that the foreign draw calls change nothing the
    // device relies on.
    virtual void BeforePluginRender() = 0;
    virtual void AfterPluginRender() = 0;

    // Frames and presents.
    virtual bool IsValidState() = 0;
    // Tries to leave an invalid state; false when the device stays unusable.
    virtual bool HandleInvalidState() = 0;
    virtual void SetSRGBWrite(bool enabled) = 0;
    virtual bool GetSRGBWrite() const = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual bool IsInsideFrame() const = 0;
    // 0 present if a frame is pending, 1 present now, anything else do not present.
    virtual int32_t GetPresentDecision() = 0;
    virtual void ResetFrameStats() = 0;
    virtual void SetActiveDisplay(int32_t displayIndex) = 0;
    virtual void SetStereoActiveEye(int32_t eye) = 0;
    // The end-of-frame swap.
    virtual void PresentFrame() = 0;
    // Presents when the device's present timing equals the value (or it is 4).
    virtual void FlushPresentIfTiming(int32_t timing) = 0;
    // The back buffer becomes the active render target.
    virtual void SetBackBufferActive() = 0;

    // Render surfaces and targets.
    // A surface without storage of the description's size; freed by DestroyRenderSurface.
    virtual RenderSurfaceBase* CreateRenderSurfaceWithoutStorage(bool color, const RenderSurfaceDesc& desc) = 0;
    // Null does nothing.
    virtual void DestroyRenderSurface(RenderSurfaceBase* surface) = 0;
    // Releases the device's texture behind the id (the id itself stays allocated).
    virtual void DeleteTexture(TextureID id) = 0;
    virtual void SetRenderTargets(const RenderTargetSetup& setup) = 0;
    // The device's context for the calling thread: nothing to take while no
    // render thread owns it.
    void AcquireThreadOwnership() {}
    void ReleaseThreadOwnership() {}

protected:
    explicit GfxDevice(int32_t renderer) : m_Renderer(renderer) {}

private:
    int32_t m_Renderer;
    bool m_ColorSpaceLinear = false;
};

bool IsGfxDeviceCreated();
// The current device (the threaded proxy when rendering is threaded).
GfxDevice& GetGfxDevice();
// The underlying device behind a threaded proxy.
GfxDevice& GetRealGfxDevice();
// Whether the calling thread owns the real device: always, without a render thread.
inline bool IsRealGfxDeviceThreadOwner() { return true; }
// Creates the process-wide graphics static state on first use.
void EnsureGraphicsStatics();
// Destroys the installed device, if any (tests).
void ResetGfxDeviceForTests();
