#pragma once
// What the device client knows of render targets without asking the render
// thread: the targets last set (client records) and the two records that
// stand for the real device's back buffer.
#include <cstdint>
#include "Runtime/GfxDevice/RenderSurface.h"

class GfxDevice;
struct ClientRenderSurface;

class GfxClientSurfaceMirror
{
public:
    GfxClientSurfaceMirror() = default;
    ~GfxClientSurfaceMirror();
    GfxClientSurfaceMirror(const GfxClientSurfaceMirror&) = delete;
    GfxClientSurfaceMirror& operator=(const GfxClientSurfaceMirror&) = delete;

    // The back-buffer records, made on first use from the real device's
    // back-buffer surfaces (null when it has none or without memory).
    ClientRenderSurface* BackBuffer(GfxDevice& real, bool color);
    // Points the records at the real device's current back-buffer surfaces.
    void RefreshBackBuffer(GfxDevice& real);
    ClientRenderSurface* PeekBackBuffer(bool color) const { return color ? m_BackBufferColor : m_BackBufferDepth; }

    RenderSurfaceBase* colors[kMaxColorAttachments] = {};
    RenderSurfaceBase* depth = nullptr;
    int32_t colorCount = 1;

private:
    ClientRenderSurface* m_BackBufferColor = nullptr;
    ClientRenderSurface* m_BackBufferDepth = nullptr;
};

// The process-wide dynamic-resolution factors (1 until set): sizes of
// dynamically scaled surfaces are multiplied by them and rounded up.
void SetDynamicResolutionFactors(float width, float height);
float GetDynamicResolutionWidthFactor();
float GetDynamicResolutionHeightFactor();
// size scaled by the factor, rounded up.
int32_t ScaleSurfaceSizeUp(int32_t size, float factor);
