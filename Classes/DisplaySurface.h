#pragma once
// The display surface record of one screen, the parameters of its rebuild,
// and the functions that build and release its parts for the rendering API.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

struct RenderSurfaceBase;
class ShellView;

// The API-independent head of every display surface record.
struct QuarnDisplaySurfaceBase
{
    RenderSurfaceBase* engineColorBuffer;
    RenderSurfaceBase* engineDepthBuffer;
    RenderSurfaceBase* systemColorBuffer;
    RenderSurfaceBase* systemDepthBuffer;
    void* textureCache;
    void* textureCacheTexture;
    void* pixelBuffer;
    uint32_t targetWidth;
    uint32_t targetHeight;
    uint32_t systemWidth;
    uint32_t systemHeight;
    int32_t msaaSampleCount;
    int32_t useTextureCache;
    int32_t srgb;
    int32_t wideColor;
    int32_t disableDepthAndStencil;
    int32_t allowScreenshot;
    int32_t memorylessDepth;
    int32_t api;
};

// The OpenGL ES record: the layer, the context and the GL names of its parts
// (0 while a part is not built).
struct QuarnDisplaySurfaceGLES : QuarnDisplaySurfaceBase
{
    ShellView* layer;
    void* context;
    uint32_t systemFramebuffer;
    uint32_t systemColorRenderbuffer;
    uint32_t targetFramebuffer;
    uint32_t targetColorTexture;
    uint32_t msaaFramebuffer;
    uint32_t msaaColorRenderbuffer;
    RenderSurfaceBase* resolvedColorBuffer;
    uint32_t depthRenderbuffer;
    uint32_t colorFormat;
    uint32_t depthFormat;
};

// A value up to 0 in renderWidth or renderHeight means the drawable's size.
struct RenderingSurfaceParams
{
    int32_t msaaSampleCount;
    int32_t renderWidth;
    int32_t renderHeight;
    int32_t srgb;
    int32_t wideColor;
    int32_t framebufferOnly;
    int32_t memorylessDepth;
    int32_t disableDepthAndStencil;
    int32_t useTextureCache;
};

// What the connections ask of the rendering API's surfaces.
class DisplaySurfaceFunctions
{
public:
    virtual ~DisplaySurfaceFunctions() = default;

    // A zeroed record of the API over the view's layer, with its context.
    virtual QuarnDisplaySurfaceBase* CreateRecord(int32_t api, ShellView* layer) = 0;
    // Releases the context and frees the record.
    virtual void DestroyRecord(QuarnDisplaySurfaceBase* surface) = 0;
    // OpenGL ES: the system framebuffer exists.
    virtual bool HasSystemPart(const QuarnDisplaySurfaceBase& surface) const = 0;
    virtual bool IsMSAASupported(const QuarnDisplaySurfaceBase& surface) const = 0;
    virtual void CreateSystemPart(QuarnDisplaySurfaceBase& surface) = 0;
    virtual void CreateTargetPart(QuarnDisplaySurfaceBase& surface) = 0;
    virtual void CreateDepthPart(QuarnDisplaySurfaceBase& surface) = 0;
    virtual void CreateEngineSurfaces(QuarnDisplaySurfaceBase& surface) = 0;
    virtual void ReleaseSystemPart(QuarnDisplaySurfaceBase& surface) = 0;
    virtual void ReleaseTargetPart(QuarnDisplaySurfaceBase& surface) = 0;
    virtual void ReleaseDepthPart(QuarnDisplaySurfaceBase& surface) = 0;
    virtual void ReleaseEngineSurfaces(QuarnDisplaySurfaceBase& surface) = 0;
    virtual void PreparePresent(QuarnDisplaySurfaceBase& surface) = 0;
    virtual void Present(QuarnDisplaySurfaceBase& surface) = 0;
    virtual void StartFrameRendering(QuarnDisplaySurfaceBase& surface) = 0;
    virtual void EndFrameRendering(QuarnDisplaySurfaceBase& surface) = 0;
    virtual void* GetContext(const QuarnDisplaySurfaceBase& surface) const = 0;
    virtual void MakeContextCurrent(QuarnDisplaySurfaceBase& surface) = 0;
};

// The functions in use: the OpenGL ES ones unless a test installed others
// (null puts them back).
DisplaySurfaceFunctions& GetDisplaySurfaceFunctions();
void SetDisplaySurfaceFunctions(DisplaySurfaceFunctions* functions);
