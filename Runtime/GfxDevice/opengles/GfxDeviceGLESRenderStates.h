#pragma once
// The OpenGL ES device's state objects: each engine description with its GL
// form, one object per distinct description, alive as long as the device.
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/Utilities/dynamic_array.h"

struct GLESBlendObject : CachedBlendState
{
    GLESBlendState gl;
    bool blending = false;
    // Some target blends with an advanced equation.
    bool advanced = false;
};

struct GLESDepthObject : CachedDepthState
{
    uint32_t func = 0;
};

struct GLESStencilObject : CachedStencilState
{
    GLESStencilState gl;
};

struct GLESRasterObject : CachedRasterState
{
};

struct GLESRenderStateCache
{
    GLESRenderStateCache();
    ~GLESRenderStateCache();
    GLESRenderStateCache(const GLESRenderStateCache&) = delete;
    GLESRenderStateCache& operator=(const GLESRenderStateCache&) = delete;

    const GLESBlendObject* Blend(const BlendStateDesc& desc);
    const GLESDepthObject* Depth(const DepthStateDesc& desc);
    const GLESStencilObject* Stencil(const StencilStateDesc& desc);
    const GLESRasterObject* Raster(const RasterStateDesc& desc);

    dynamic_array<GLESBlendObject*> blends;
    dynamic_array<GLESDepthObject*> depths;
    dynamic_array<GLESStencilObject*> stencils;
    dynamic_array<GLESRasterObject*> rasters;

    // What GL has now; null after an invalidation (the next set sends all).
    const GLESBlendObject* currentBlend = nullptr;
    const GLESDepthObject* currentDepth = nullptr;
    const GLESStencilObject* currentStencil = nullptr;
    int32_t currentStencilRef = -1;
    const GLESRasterObject* currentRaster = nullptr;
    // The raster state last asked for, before depth bias and forced culling.
    const GLESRasterObject* requestedRaster = nullptr;
    const GLESBlendObject* defaultBlend = nullptr;
    const GLESDepthObject* defaultDepth = nullptr;
    int32_t frontFace = -1;
};
