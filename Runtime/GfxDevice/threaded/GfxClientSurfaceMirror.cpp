/*
 * Keeps the two back-buffer records in step with the real device and holds the process-wide
 * dynamic-resolution factors. BackBuffer makes a record the first time it is asked for,
 * RefreshBackBuffer re-points only records that exist, and the destructor frees both.
 */
#include "Runtime/GfxDevice/threaded/GfxClientSurfaceMirror.h"
#include <atomic>
#include <cmath>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxClientResourceRecords.h"

namespace
{
std::atomic<float> gDynamicResolutionWidth{1.0f};
std::atomic<float> gDynamicResolutionHeight{1.0f};

void PointAtReal(ClientRenderSurface& record, RenderSurfaceBase* real)
{
    SetClientRenderSurfaceAlias(record, real, 0);
    // Set after the alias call, whose copy would otherwise leave the real surface's own backBuffer
    // value here.
    record.backBuffer = true;
}
} // namespace

GfxClientSurfaceMirror::~GfxClientSurfaceMirror()
{
    FreeClientRenderSurface(m_BackBufferColor);
    FreeClientRenderSurface(m_BackBufferDepth);
}

ClientRenderSurface* GfxClientSurfaceMirror::BackBuffer(GfxDevice& real, bool color)
{
    ClientRenderSurface*& record = color ? m_BackBufferColor : m_BackBufferDepth;
    if (!record)
    {
        record = AllocClientRenderSurface(color);
        // A failed allocation leaves the member null, so the next call tries again.
        if (record)
            PointAtReal(*record, color ? real.GetBackBufferColorSurface() : real.GetBackBufferDepthSurface());
    }
    return record;
}

void GfxClientSurfaceMirror::RefreshBackBuffer(GfxDevice& real)
{
    if (m_BackBufferColor)
        PointAtReal(*m_BackBufferColor, real.GetBackBufferColorSurface());
    if (m_BackBufferDepth)
        PointAtReal(*m_BackBufferDepth, real.GetBackBufferDepthSurface());
}

void SetDynamicResolutionFactors(float width, float height)
{
    gDynamicResolutionWidth.store(width, std::memory_order_relaxed);
    gDynamicResolutionHeight.store(height, std::memory_order_relaxed);
}

float GetDynamicResolutionWidthFactor()
{
    return gDynamicResolutionWidth.load(std::memory_order_relaxed);
}

float GetDynamicResolutionHeightFactor()
{
    return gDynamicResolutionHeight.load(std::memory_order_relaxed);
}

int32_t ScaleSurfaceSizeUp(int32_t size, float factor)
{
    // A fraction of a pixel counts as a whole one: 541 at a factor of 0.5 is 270.5 and gives 271.
    return static_cast<int32_t>(std::ceil(static_cast<float>(size) * factor));
}
