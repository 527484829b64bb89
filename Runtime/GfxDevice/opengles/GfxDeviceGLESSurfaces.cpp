// The engine's colour and depth surfaces on the OpenGL ES device: a
// texture or renderbuffer made for each, freed with the last surface sharing it.
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfacesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Depth kinds: 1 16 bits, 2 deeper (with stencil). The first candidate the
// context renders to; 0 for kind 0 or when none is.
uint32_t GetDepthFormatForBits(DepthBufferFormat kind)
{
    static const uint32_t kSixteenBits[] = {90, 91, 92};
    static const uint32_t kDeeper[] = {92, 94};
    const GraphicsCaps& caps = GetGraphicsCaps();
    auto first = [&caps](const uint32_t* candidates, size_t count) -> uint32_t {
        for (size_t i = 0; i < count; ++i)
            if (caps.IsFormatSupported(candidates[i], FormatUsage::kRender))
                return candidates[i];
        return 0;
    };
    if (kind == 1)
        return first(kSixteenBits, 3);
    if (kind == 2)
        return first(kDeeper, 2);
    return 0;
}
} // namespace

size_t GfxDeviceGLES::GetRenderSurfaceStructSize(bool)
{
    return sizeof(RenderSurfaceGLES);
}

bool GfxDeviceGLES::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, GraphicsFormat format)
{
    RenderSurfaceGLES& gles = *static_cast<RenderSurfaceGLES*>(surface);
    gles.graphicsFormat = static_cast<uint32_t>(format);
    PrepareRenderSurface(*this, gles);
    if (!(gles.flags & kSurfaceNoStorage))
        CreateRenderSurfaceStorage(*this, gles);
    return true;
}

bool GfxDeviceGLES::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format)
{
    RenderSurfaceGLES& gles = *static_cast<RenderSurfaceGLES*>(surface);
    gles.graphicsFormat = GetDepthFormatForBits(format);
    // Without a depth format the surface keeps only its size.
    if (gles.graphicsFormat == 0)
        return false;
    PrepareRenderSurface(*this, gles);
    if (!(gles.flags & kSurfaceNoStorage))
        CreateRenderSurfaceStorage(*this, gles);
    return true;
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    if (!surface)
        return;
    // The frame buffer manager drops the framebuffers that draw it first.
    if (FrameBufferGLES* frameBuffer = GetFrameBuffer())
        frameBuffer->DestroySurface(*surface, *m_Contexts);
    else
        DestroyRenderSurfaceGLES(*this, *static_cast<RenderSurfaceGLES*>(surface));
}
