/*
 * Turns packed sRGB colours into linear ones by byte lookup. The float curve is built from
 * bit-level log2 and exp2 approximations; a table of its 256 rounded results is filled on the
 * first conversion, so the loop over the colours does no float math.
 */
#include "Modules/ParticleSystem/ParticleColorLinear.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
// x > 0: the float exponent plus a cubic in the mantissa fraction.
inline float FastParticleLog2(float x)
{
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const float exponent = static_cast<float>(static_cast<int32_t>(bits >> 23) - 127);
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u) - 1.0f;
    // For x = 0.5 the exponent is -1 and m is 0, so the result is -1. The three coefficients sum
    // to 1, which keeps the curve continuous where the exponent steps up.
    return exponent + m * 1.4379071f + m * m * (m * 0.19438113f - 0.6322882f);
}

// y <= 0 here: 2 to the integer part times a quadratic in the fraction.
inline float FastParticleExp2(float y)
{
    const float whole = std::floor(y);
    const float f = y - whole;
    const int32_t exponent = static_cast<int32_t>(whole) + 127;
    // Below 2^-126 the shifted exponent would no longer form a normal float, so the result is
    // zero.
    if (exponent <= 0)
        return 0.0f;
    const float scale = std::bit_cast<float>(static_cast<uint32_t>(exponent) << 23);
    return scale * (f * f * 0.31772992f + f * 0.6822701f + 1.0f);
}
} // namespace

float ParticleSRGBToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    return FastParticleExp2(2.4f * FastParticleLog2((c + 0.055f) / 1.055f));
}

namespace
{
// A channel has 256 values: each is converted once.
struct ParticleLinearByteTable
{
    uint8_t bytes[256];
    ParticleLinearByteTable()
    {
        for (int value = 0; value < 256; ++value)
        {
            const float linear = std::clamp(ParticleSRGBToLinear(static_cast<float>(value) * (1.0f / 255.0f)), 0.0f, 1.0f);
            bytes[value] = static_cast<uint8_t>(linear * 255.0f + 0.5f);
        }
    }
};
} // namespace

void ConvertParticleColorsToLinear(uint32_t* colors, size_t n)
{
    static const ParticleLinearByteTable table;
    for (size_t i = 0; i < n; ++i)
    {
        uint8_t rgba[4];
        std::memcpy(rgba, &colors[i], 4);
        rgba[0] = table.bytes[rgba[0]];
        rgba[1] = table.bytes[rgba[1]];
        rgba[2] = table.bytes[rgba[2]];
        std::memcpy(&colors[i], rgba, 4);
    }
}
