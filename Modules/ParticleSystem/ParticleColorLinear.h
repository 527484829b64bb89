#pragma once
// Particle colours from sRGB to linear for a renderer that works in linear
// space: r, g and b through the sRGB transfer function, alpha kept.
#include <cstddef>
#include <cstdint>

// One channel in [0, 1]; the power comes from a fast log2/exp2 pair, within a
// fraction of one 8-bit step of the exact curve before rounding.
float ParticleSRGBToLinear(float c);
// colors: n values of r, g, b, a bytes in memory order; each channel value is
// looked up in a table of the curve above, clamped and rounded to a byte.
void ConvertParticleColorsToLinear(uint32_t* colors, size_t n);
