/*
 * Approximates powers of two and logarithms from the bits of a float and a low-order polynomial,
 * and builds the decibel conversion and the smoother's coefficient on them.
 */
#include "Modules/Audio/Public/mixer/MixerMath.h"
#include <cmath>
#include <cstdint>
#include <cstring>

namespace audio::mixer
{
float FastExp2(float x)
{
    // NaN counts as the lowest input; above 128 the power is infinite anyway.
    if (!(x >= -127.0f))
        x = -127.0f;
    if (x > 129.0f)
        x = 129.0f;
    const float whole = std::floor(x);
    // For x = -1.5, whole is -2 and f is 0.5, so the result is about 1.4206 * 0.25 = 0.355.
    const float f = x - whole;
    // 2^i by placing i + 127 in the exponent field; i = -127 gives 0.
    const int32_t exponent = static_cast<int32_t>(whole) + 127;
    const uint32_t bits = static_cast<uint32_t>(exponent < 0 ? 0 : (exponent > 254 ? 255 : exponent)) << 23;
    float power;
    std::memcpy(&power, &bits, sizeof(power));
    return (0.31772992f * f * f + 0.6822701f * f + 1.0f) * power;
}

float FastLog2(float y)
{
    uint32_t bits;
    std::memcpy(&bits, &y, sizeof(bits));
    // The sign bit is ignored, and an input of 0 gives -127 instead of minus infinity.
    const float e = static_cast<float>(static_cast<int32_t>((bits >> 23) & 0xFF) - 127);
    const uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float mantissa;
    std::memcpy(&mantissa, &mantissaBits, sizeof(mantissa));
    const float m = mantissa - 1.0f;
    return e + m * 1.4379071f + m * m * (0.19438113f * m - 0.6322882f);
}

float DecibelToGain(float decibels)
{
    if (decibels <= -80.0f)
        return 0.0f;
    return FastExp2(3.3229959f * (decibels * 0.05f));
}

float SmoothingCoefficient(float a, float n)
{
    if (n <= 0.0f)
        return 1.0f;
    // After n samples 1 - a of the step is left, so each sample keeps the n-th root of that, found
    // by dividing the logarithm by n.
    float exponent = FastLog2(1.0f - a) / n;
    if (exponent < -127.0f)
        exponent = -127.0f;
    return 1.0f - FastExp2(exponent);
}
} // namespace audio::mixer
