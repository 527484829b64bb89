#pragma once
// IEEE half-precision conversion for vertex, texture and audio data.
#include <cstdint>

// Rounds half-way cases away from zero; overflow gives infinity, NaN stays NaN.
uint16_t FloatToHalf(float value);
uint16_t FloatToHalfBits(uint32_t floatBits);
float HalfToFloat(uint16_t half);
