/*
 * Converts between three floats and one 32-bit word, taking the shared exponent from the largest
 * component. Smaller components therefore lose precision beside a large one.
 */
#include "Runtime/Graphics/RGB9e5.h"
#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
constexpr float kMaxRGB9e5 = 65408.0f; // 511 × 2^7

float ClampRGB9e5(float x)
{
    return x > 0.0f ? std::min(x, kMaxRGB9e5) : 0.0f; // NaN fails the test too
}

uint32_t RoundedMantissa(float x, int32_t exponent)
{
    // x / 2^(exponent - 8): a power-of-two scale, exact in single precision.
    return uint32_t(std::floor(std::ldexp(x, 8 - exponent) + 0.5f));
}
} // namespace

uint32_t PackRGB9e5(float r, float g, float b)
{
    r = ClampRGB9e5(r), g = ClampRGB9e5(g), b = ClampRGB9e5(b);
    const float largest = std::max(r, std::max(g, b));
    // The lower bound of -16 also covers zero and gives a stored exponent of 0.
    int32_t exponent = std::max(-16, int32_t((std::bit_cast<uint32_t>(largest) >> 23) & 0xFF) - 127);
    // Rounding can carry past nine bits: 1.999 gives 512 at exponent 0, so the exponent becomes 1
    // and the mantissa 256.
    if (RoundedMantissa(largest, exponent) == 512)
        ++exponent;
    return RoundedMantissa(r, exponent) | RoundedMantissa(g, exponent) << 9 | RoundedMantissa(b, exponent) << 18 |
           uint32_t(exponent + 16) << 27;
}

RGB9e5Color UnpackRGB9e5(uint32_t packed)
{
    const float scale = std::ldexp(1.0f, int32_t(packed >> 27) - 24);
    return RGB9e5Color{float(packed & 0x1FF) * scale, float((packed >> 9) & 0x1FF) * scale,
                       float((packed >> 18) & 0x1FF) * scale, 1.0f};
}
