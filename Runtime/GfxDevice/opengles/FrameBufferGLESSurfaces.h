#pragma once
// What the frame buffer code asks of render surfaces and setups (internal
// to FrameBufferGLES*.cpp and FramebufferKeyGLES.cpp).
#include <algorithm>
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"

// Every surface of the OpenGL ES device is a RenderSurfaceGLES.
inline RenderSurfaceGLES* AsSurfaceGLES(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceGLES*>(surface);
}

inline bool IsPlaceholderSurface(const RenderSurfaceBase* surface)
{
    return surface && (surface->flags & kSurfaceNoStorage);
}

inline int32_t ColorAttachmentCount(const RenderTargetSetup& setup)
{
    return std::clamp(setup.colorCount, 0, kMaxColorAttachments);
}

// The texture record behind a surface's id that GL can attach; null for renderbuffer surfaces.
inline const GLESTexture* AttachableTexture(const RenderSurfaceGLES& surface)
{
    const GLESTexture* texture = surface.textureID != 0 ? TextureIdMapGLES::Find(surface.textureID) : nullptr;
    return texture && texture->name != 0 && surface.graphicsFormat != 0 ? texture : nullptr;
}
