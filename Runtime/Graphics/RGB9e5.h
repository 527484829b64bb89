#pragma once
// The shared-exponent RGB format: 9-bit mantissas of red (bits 0-8), green
// (9-17) and blue (18-26) under one 5-bit exponent (27-31); a stored exponent
// E scales the mantissas by 2^(E - 24).
#include <cstdint>

// Components are clamped to 0 … 65408 (NaN to 0) and rounded to nearest.
uint32_t PackRGB9e5(float r, float g, float b);

struct RGB9e5Color
{
    float r, g, b, a;
};
// Alpha is always 1.
RGB9e5Color UnpackRGB9e5(uint32_t packed);
