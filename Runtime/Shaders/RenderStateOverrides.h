#pragma once
// A pass applied with an override block takes the block's selected states in
// place of its own.
#include <cstdint>

struct RenderStateOverride;
struct ShaderStateObjects;

// Flag 1 replaces the blend state, 4 the depth state, 2 the raster state and
// 8 the stencil state together with the stencil reference; what the block
// does not select keeps the pass's values.
void ApplyRenderStateOverrides(const RenderStateOverride& block, ShaderStateObjects& states, int32_t& stencilRef);
