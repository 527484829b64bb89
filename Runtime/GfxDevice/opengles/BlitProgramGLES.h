#pragma once
// A small built-in GL program that draws a texture over the current
// viewport: the frame buffer code resolves and copies surfaces with it where
// framebuffer blits are missing, and the back buffer's copy to the display
// uses it to convert linear colour to sRGB. One triangle covers the
// viewport; the texture coordinates are scaled and offset per draw.
//
//     BlitProgramGLES blit;
//     if (CreateBlitProgram(device, blit, kBlitKeepAlpha, true))
//         DrawBlitFull(blit, device, texture);
//     DestroyBlitProgram(device.GetApi(), blit);
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/GfxDevice/RenderSurface.h"

class ApiGLES;
class GfxDeviceGLES;
struct CachedBlendState;
struct CachedDepthState;
struct CachedRasterState;
struct CachedStencilState;

// Variant indices: what the draw writes into alpha.
constexpr int32_t kBlitOpaqueAlpha = 0;
constexpr int32_t kBlitKeepAlpha = 1;

struct BlitProgramGLES
{
    uint32_t program = 0;
    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;
    // Made only where sRGB conversion is left to the sampler.
    uint32_t sampler = 0;
    int32_t textureLocation = -1;
    int32_t uvOffsetAndScaleLocation = -1;
    const CachedDepthState* depthState = nullptr;
    const CachedStencilState* stencilState = nullptr;
    const CachedBlendState* blendState = nullptr;
    const CachedRasterState* rasterState = nullptr;
};

// The program's two texts for the context level and variant. With sRGB
// conversion and sRGB-decode control the sampler skips decoding instead.
struct BlitProgramSource
{
    core::string vertex;
    core::string fragment;
    bool needsDecodeSampler = false;
};
BlitProgramSource BuildBlitProgramSource(int32_t level, int32_t variant, bool sRGBConversion, bool hasSRGBDecode);

// Makes the program once; later calls answer at once (the first call's
// variant stays). False when it does not compile or link.
bool CreateBlitProgram(GfxDeviceGLES& device, BlitProgramGLES& blit, int32_t variant, bool sRGBConversion);
void DestroyBlitProgram(ApiGLES& api, BlitProgramGLES& blit);
// uvOffsetAndScale: u offset, v offset, u scale, v scale.
void DrawBlit(BlitProgramGLES& blit, GfxDeviceGLES& device, TextureID texture, const float uvOffsetAndScale[4]);
void DrawBlitFull(BlitProgramGLES& blit, GfxDeviceGLES& device, TextureID texture);
// The source rectangle over a viewport of (0, 0, destination size); the
// device's viewport and scissor come back afterwards.
void DrawBlitRegion(BlitProgramGLES& blit, GfxDeviceGLES& device, int32_t sourceWidth, int32_t sourceHeight, TextureID texture,
                    int32_t x, int32_t y, int32_t width, int32_t height, int32_t destinationWidth, int32_t destinationHeight);
// The same for a GL texture the device keeps no record of.
void DrawBlitRegionOfTexture(BlitProgramGLES& blit, GfxDeviceGLES& device, int32_t sourceWidth, int32_t sourceHeight, uint32_t textureName,
                             uint32_t target, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destinationWidth,
                             int32_t destinationHeight);
