/*
 * Replaces whole groups of render state with those of an override block, one flag per group. A
 * group whose flag is clear keeps what the caller passed in.
 */
#include "Runtime/Shaders/RenderStateOverrides.h"
#include "Runtime/Graphics/RenderStateOverride.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"

void ApplyRenderStateOverrides(const RenderStateOverride& block, ShaderStateObjects& states, int32_t& stencilRef)
{
    if (block.flags & kRenderStateOverrideBlend)
        states.blend = block.blend;
    if (block.flags & kRenderStateOverrideDepth)
        states.depth = block.depth;
    if (block.flags & kRenderStateOverrideRaster)
        states.raster = block.raster;
    if (block.flags & kRenderStateOverrideStencil)
    {
        // The reference value is held outside the stencil state object, so both have to change
        // together.
        states.stencil = block.stencil;
        stencilRef = block.stencilRef;
    }
}
