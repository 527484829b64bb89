#pragma once
// The per-format usage masks and default formats of an OpenGL ES context.
#include <cstdint>

struct GraphicsCaps;
struct GraphicsCapsGLES;

// Usage bits (FormatUsage) of the engine-wide record's masks.
enum GLESFormatUsage : unsigned
{
    kGLESUsageSample = 1u << 0,
    kGLESUsageLinear = 1u << 1,
    kGLESUsageSparse = 1u << 2,
    kGLESUsageRender = 1u << 4,
    kGLESUsageBlend = 1u << 5,
    kGLESUsageGetPixels = 1u << 6,
    kGLESUsageSetPixels = 1u << 7,
    kGLESUsageSetPixels32 = 1u << 8,
    kGLESUsageReadPixels = 1u << 9,
    kGLESUsageLoadStore = 1u << 10,
    kGLESUsageMSAA2x = 1u << 11,
    kGLESUsageMSAA4x = 1u << 12,
    kGLESUsageMSAA8x = 1u << 13,
    kGLESUsageMSAA16x = 1u << 14,
};

// From the level, the extension sets and the answers already in `gles`.
void FillFormatUsagesGLES(const GraphicsCapsGLES& gles, GraphicsCaps& caps);
// Half-float RGBA where it renders, else float RGBA, else the LDR default.
uint32_t SelectDefaultHDRFormatGLES(const GraphicsCaps& caps);
