#pragma once
// The OpenGL ES device's state as far as the platform layer drives it: render
// surfaces over GL texture or renderbuffer names, the framebuffers that draw
// them per context, the back buffer, the framebuffer bindings and texture
// units of its state cache, the current context and the back-buffer blitter.
// Its GL calls go to the context current on the thread; without one they do
// nothing and the device only keeps what it was asked.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Utilities/dynamic_array.h"

// A surface over a GL texture (colour) or renderbuffer name.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    uint32_t textureName = 0;
    uint32_t renderbufferName = 0;
    uint32_t internalFormat = 0;
    RenderSurfaceDesc desc;
};

// Framebuffer binding targets of the state cache.
constexpr int32_t kGLESDrawFramebuffer = 0;
constexpr int32_t kGLESReadFramebuffer = 1;
constexpr int32_t kGLESTextureUnitCount = 16;

struct GLESFramebufferRegistration
{
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    uint32_t framebuffer = 0;
    void* context = nullptr;
};

// Draws a texture into the bound target when the picture is copied to the screen.
// The record a blit texture's id names: the GL texture it reads and its size.
struct GLESBlitTexture
{
    uint32_t textureName = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct GLESBackbufferBlitter
{
    bool configured = false;
    bool preserveAlpha = false;
    bool srgbWrite = false;
    uint32_t blitCount = 0;
    TextureID lastTexture = 0;
};

class GfxDeviceGLES
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES();
    GfxDeviceGLES(const GfxDeviceGLES&) = delete;
    GfxDeviceGLES& operator=(const GfxDeviceGLES&) = delete;

    // Makes a surface (previous null) or updates the previous one over the names.
    RenderSurfaceGLES* CreateRenderSurface(RenderSurfaceGLES* previous, bool color, uint32_t textureName, uint32_t renderbufferName,
                                           uint32_t internalFormat, const RenderSurfaceDesc& desc);
    // A surface without storage of the description's size.
    RenderSurfaceGLES* CreateDummySurface(bool color, const RenderSurfaceDesc& desc);
    void DestroyRenderSurface(RenderSurfaceBase* surface);

    // The pair draws through the framebuffer in the context (a second call for
    // the same colour surface replaces its registration).
    void RegisterFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer, void* context);
    // Null when the colour surface was never registered.
    const GLESFramebufferRegistration* FindFramebuffer(const RenderSurfaceBase* color) const;
    void SetBackBuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    RenderSurfaceBase* GetBackBufferColor() const { return m_BackBufferColor; }
    RenderSurfaceBase* GetBackBufferDepth() const { return m_BackBufferDepth; }

    // 2 or 3: the client version of the contexts (OpenGL ES 2 binds one
    // framebuffer for drawing and reading).
    void SetContextAPI(int32_t api) { m_ContextAPI = api; }
    int32_t GetContextAPI() const { return m_ContextAPI; }
    // Target 0 draws, 1 reads; false when the cache already had the binding.
    bool BindFramebuffer(int32_t target, uint32_t framebuffer, void* context);
    uint32_t GetBoundFramebuffer(int32_t target) const;
    // Another context's framebuffer bindings are not known to the cache.
    void SetCurrentContext(void* context);
    void* GetCurrentContext() const { return m_CurrentContext; }

    // The texture units' bound names; a deleted name is unbound from all.
    void BindTexture(int32_t unit, uint32_t textureName);
    uint32_t GetBoundTexture(int32_t unit) const;
    void TextureDeleted(uint32_t textureName);

    // The driver's extension string (empty until a context exists) builds the
    // process's extension sets.
    void SetExtensionString(const char* extensions);
    // False with the command-line option "no-extensions"; else whether the
    // extension sets hold the name (names the sets do not know are absent).
    bool HasExtension(const char* name) const;

    // Waits for all submitted GL work.
    void Finish() { ++m_FinishCount; }
    uint32_t GetFinishCount() const { return m_FinishCount; }

    void ConfigureBackbufferBlitter(bool preserveAlpha, bool srgbWrite);
    // Also deletes the blit's GL objects in the current context.
    void ReleaseBackbufferBlitter();
    // Draws the texture (a GLESBlitTexture's id) over the bound draw target
    // of the size: glBlitFramebuffer on OpenGL ES 3, one textured quad on 2.
    void BlitToBoundTarget(TextureID texture, int32_t targetWidth, int32_t targetHeight);
    // Clears the colour surface's framebuffer to opaque black.
    void ClearToBlack(const RenderSurfaceBase* color);
    const GLESBackbufferBlitter& GetBackbufferBlitter() const { return m_Blitter; }
    GLESBackbufferBlitter& GetBackbufferBlitter() { return m_Blitter; }

private:
    dynamic_array<GLESFramebufferRegistration> m_Framebuffers;
    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;
    uint32_t m_BoundFramebuffer[2] = {};
    uint32_t m_BoundTextures[kGLESTextureUnitCount] = {};
    void* m_CurrentContext = nullptr;
    uint32_t m_FinishCount = 0;
    GLESBackbufferBlitter m_Blitter;
    int32_t m_ContextAPI = 3;
    // The blit's read framebuffer (OpenGL ES 3) and quad program (2), made on first use.
    uint32_t m_BlitFramebuffer = 0;
    uint32_t m_BlitProgram = 0;
};

// The process's OpenGL ES device state.
GfxDeviceGLES& GetGfxDeviceGLES();
void ResetGfxDeviceGLESForTests();
