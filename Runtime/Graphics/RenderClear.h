#pragma once
// The one clear of the renderers: through the device when it can clear
// exactly the region in use, else by drawing a quad with the built-in clear
// shader (one pass per combination of colour, depth and stencil).
#include <cstdint>

struct ColorRGBAf;
struct ShaderPassContext;

// Clear flags are the device's bits: 1 colour, 2 depth, 4 stencil.
void ClearWithStereoSupport(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil, ShaderPassContext& context);
// Draws the clear quad with pass (flags & 7) of the clear shader; nothing
// without the shader or when its active sub-shader lacks the 8 passes.
void ClearWithShader(uint32_t clearFlags, const ColorRGBAf& color, ShaderPassContext& context);
// Whether the viewport is the whole active target at its active mip level.
bool ViewportCoversTarget();
