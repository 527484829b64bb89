#pragma once
// The texel encodings the solver writes its outputs in: RGB9E5 irradiance
// (one 32-bit word, 9-bit mantissas sharing a 5-bit exponent), RGBM
// irradiance (RGBA8, value = 5 × a^e × rgb, e = 1 in linear colour space,
// 0.45454544 in gamma) and RGBA8 directionality.
#include <cstdint>

constexpr float kGIRGBMRange = 5.0f;

// Negative and NaN channels become 0, large ones the format's largest value.
uint32_t EncodeGIRGB9E5(float red, float green, float blue);
void DecodeGIRGB9E5(uint32_t packed, float rgb[3]);

// The decoder's exponent of the colour space (1 linear, else gamma).
float GIRGBMExponent(int32_t colorSpace);
void EncodeGIRGBM(const float rgb[3], float exponent, uint8_t out[4]);
void DecodeGIRGBM(const uint8_t texel[4], float exponent, float rgb[3]);

// Fills width × height texels of one output, rows rowPitch bytes apart, in
// the destination's format: irradiance of the colour, or the directionality
// of light without a dominant direction.
void WriteGIOutputTexels(uint8_t* destination, int32_t rowPitch, int32_t width, int32_t height, int32_t textureFormat,
                         int32_t outputKind, const float rgb[3], int32_t colorSpace);
