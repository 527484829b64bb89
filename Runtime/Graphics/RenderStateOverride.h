#pragma once
// A block of render states that replaces parts of a pass's own when the pass
// is applied: each set flag names the members that take over.
#include <cstdint>

struct CachedBlendState;
struct CachedDepthState;
struct CachedRasterState;
struct CachedStencilState;

enum RenderStateOverrideFlags : uint32_t
{
    kRenderStateOverrideBlend = 1u << 0,
    kRenderStateOverrideRaster = 1u << 1,
    kRenderStateOverrideDepth = 1u << 2,
    // The stencil state and the stencil reference together.
    kRenderStateOverrideStencil = 1u << 3,
};

struct RenderStateOverride
{
    uint32_t flags = 0;
    const CachedBlendState* blend = nullptr;
    const CachedDepthState* depth = nullptr;
    const CachedRasterState* raster = nullptr;
    const CachedStencilState* stencil = nullptr;
    int32_t stencilRef = 0;
};
