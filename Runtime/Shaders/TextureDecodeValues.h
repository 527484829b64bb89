#pragma once
// The four floats that tell shaders how to decode a texture's colour
// encoding (the texture's lightmap format, 0-9).
#include <array>
#include <cstdint>

using DecodeValues = std::array<float, 4>;

DecodeValues GetTextureHDRDecodeValues(int32_t encodingMode, bool linear);
DecodeValues GetDecodeValuesWithIntensity(int32_t encodingMode, bool decodeLinear, int32_t activeColorSpace, float intensity);
