// The engine's colour surfaces on the OpenGL ES device: a texture or
// renderbuffer made for each, freed with the last surface sharing it.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfacesGLES.h"

bool GfxDeviceGLES::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, GraphicsFormat format)
{
    RenderSurfaceGLES& gles = *static_cast<RenderSurfaceGLES*>(surface);
    gles.graphicsFormat = static_cast<uint32_t>(format);
    PrepareRenderSurface(*this, gles);
    if (!(gles.flags & kSurfaceNoStorage))
        CreateRenderSurfaceStorage(*this, gles);
    return true;
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    if (surface)
        DestroyRenderSurfaceGLES(*this, *static_cast<RenderSurfaceGLES*>(surface));
}
