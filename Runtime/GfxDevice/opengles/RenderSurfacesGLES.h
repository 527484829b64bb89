#pragma once
// The storage of the OpenGL ES device's render surfaces: a GL texture when
// the surface has a texture id (so it can be sampled), else a renderbuffer
// (with a separate stencil renderbuffer where the driver takes one), or
// nothing for a size-only placeholder. Surfaces that alias one another
// share the storage through a counter; the last one destroyed frees it.
#include <cstdint>

using TextureID = uint32_t;
class GfxDeviceGLES;
class TranslateGLES;
struct RenderSurfaceDesc;
struct RenderSurfaceGLES;

// Gives the surface its counter, lowers its samples to the device maximum
// and makes the GL texture name of its texture id.
void PrepareRenderSurface(GfxDeviceGLES& device, RenderSurfaceGLES& surface);
// Texture storage for a surface with a texture, else its renderbuffers.
void CreateRenderSurfaceStorage(GfxDeviceGLES& device, RenderSurfaceGLES& surface);
// Drops one reference: the GL objects go with the last.
void DestroyRenderSurfaceGLES(GfxDeviceGLES& device, RenderSurfaceGLES& surface);
// A surface of the description's size without storage.
void InitPlaceholderSurface(RenderSurfaceGLES& surface, const RenderSurfaceDesc& desc);
// A new placeholder surface record of the device.
RenderSurfaceGLES* CreatePlaceholderSurface(GfxDeviceGLES& device, bool isColour, const RenderSurfaceDesc& desc);
// A surface (the given one, else a new record) over a texture id or a
// renderbuffer the application shell made; flag 0x40 makes a placeholder.
// Without a description the texture's record reads 1 x 1.
RenderSurfaceGLES* CreateExternalRenderSurface(GfxDeviceGLES& device, RenderSurfaceGLES* surface, bool isColour, int32_t dimension,
                                               TextureID texture, uint32_t renderbuffer, uint32_t format, uint32_t flags,
                                               const RenderSurfaceDesc* desc);
// The same with the GL internal format the shell made it with.
RenderSurfaceGLES* CreateExternalRenderSurfaceFromGLFormat(GfxDeviceGLES& device, RenderSurfaceGLES* surface, bool isColour,
                                                           int32_t dimension, TextureID texture, uint32_t renderbuffer,
                                                           uint32_t internalFormat, uint32_t flags, const RenderSurfaceDesc* desc);
// Points a texture id at a GL texture the application shell made: the
// surface's id, else a new one for a non-zero name; 0 without either. Name
// 0 detaches the GL texture from the id.
uint32_t RegisterExternalTexture(GfxDeviceGLES& device, const RenderSurfaceGLES* surface, uint32_t textureName);
// The GraphicsFormat of a GL internal format the application shell made a surface with.
uint32_t GraphicsFormatFromGLInternalFormat(const TranslateGLES& translate, uint32_t internalFormat);
// The GL texture target of the surface's texture.
uint32_t GetRenderSurfaceTextureTarget(const RenderSurfaceGLES& surface, bool hasMultiviewMultisample);
