// The operations of the OpenGL ES device whose GL work the frame buffer
// code brings (clears, surfaces and render targets): until then they keep
// the device usable and draw nothing.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

// Clears.
void GfxDeviceGLES::Clear(uint32_t, const ColorRGBAf*, float, int32_t) {}

// Render surfaces and targets.
void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceBase*, RenderSurfaceBase*) {}
void GfxDeviceGLES::DiscardContents(RenderSurfaceHandle&) {}
RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderColorSurface(int32_t)
{
    return GetBackBufferColor();
}
RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderDepthSurface()
{
    return GetBackBufferDepth();
}
int32_t GfxDeviceGLES::GetActiveRenderTargetCount()
{
    return 1;
}
size_t GfxDeviceGLES::GetRenderSurfaceStructSize(bool)
{
    return sizeof(RenderSurfaceGLES);
}
void GfxDeviceGLES::SetRenderTargetsImpl(const RenderTargetSetup&) {}
bool GfxDeviceGLES::ReadPixels(ImageReference&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return false;
}
void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int32_t, int32_t, int32_t, int32_t) {}
bool GfxDeviceGLES::CaptureScreenshot(int32_t, int32_t, int32_t, int32_t, uint8_t*)
{
    return false;
}
