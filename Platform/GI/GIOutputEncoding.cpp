/*
 * Turns RGB colours into the four-byte texels of the solver's outputs and back.
 * WriteGIOutputTexels encodes a single texel, as the fixed no-direction value, RGB9E5 or RGBM, and
 * copies it over the whole rectangle. Both encoders clamp the channels to the format's range and
 * derive a shared scale from the largest one, so the others fit as well. Decoding RGBM needs the
 * same exponent that encoded it.
 */
#include "Platform/GI/GIOutputEncoding.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include "Platform/GI/GIInterfaces.h"

namespace
{
constexpr int32_t kRGB9E5MantissaBits = 9;
constexpr int32_t kRGB9E5ExponentBias = 15;
constexpr int32_t kRGB9E5MaxExponent = 31;
// (2^9 - 1) / 2^9 × 2^(31 - 15)
constexpr float kLargestRGB9E5 = 65408.0f;
constexpr float kGIRGBMGammaExponent = 0.45454544f;
// Light without a dominant direction: a zero vector around the 0.5 midpoint.
constexpr uint8_t kGINoDirection[4] = {128, 128, 128, 0};

float ClampGIChannel(float value, float largest)
{
    return value > 0.0f ? std::min(value, largest) : 0.0f; // NaN fails the test
}

uint8_t GIChannelToByte(float unit)
{
    return uint8_t(std::lround(std::clamp(unit, 0.0f, 1.0f) * 255.0f));
}
}

uint32_t EncodeGIRGB9E5(float red, float green, float blue)
{
    const float rgb[3] = {ClampGIChannel(red, kLargestRGB9E5), ClampGIChannel(green, kLargestRGB9E5), ClampGIChannel(blue, kLargestRGB9E5)};
    const float largest = std::max({rgb[0], rgb[1], rgb[2]});
    // Black leaves early, because log2 of zero is minus infinity and has no integer value.
    if (largest <= 0.0f)
        return 0;
    // The shared exponent is one above the floor of log2, as the mantissas have no implied leading
    // one; the lower bound keeps the result from going below 0. For (1, 0.5, 0) it is 0 + 1 + 15 =
    // 16, the scale is 2^-8 and the mantissas are 256, 128 and 0.
    int32_t exponent = std::max(-kRGB9E5ExponentBias - 1, int32_t(std::floor(std::log2(largest)))) + 1 + kRGB9E5ExponentBias;
    const float largestMantissa = std::floor(largest / std::ldexp(1.0f, exponent - kRGB9E5ExponentBias - kRGB9E5MantissaBits) + 0.5f);
    // Rounding can lift the largest mantissa to 512, which needs ten bits: 0.9995 comes to 511.7
    // at exponent 15, so the exponent moves to 16 and the mantissa becomes 256.
    if (largestMantissa >= float(1 << kRGB9E5MantissaBits))
        ++exponent;
    exponent = std::min(exponent, kRGB9E5MaxExponent);
    const float scale = std::ldexp(1.0f, exponent - kRGB9E5ExponentBias - kRGB9E5MantissaBits);
    uint32_t packed = uint32_t(exponent) << 27;
    for (int channel = 0; channel < 3; ++channel)
    {
        const uint32_t mantissa = std::min(uint32_t(std::floor(rgb[channel] / scale + 0.5f)), uint32_t((1 << kRGB9E5MantissaBits) - 1));
        packed |= mantissa << (kRGB9E5MantissaBits * channel);
    }
    return packed;
}

void DecodeGIRGB9E5(uint32_t packed, float rgb[3])
{
    const int32_t exponent = int32_t(packed >> 27);
    const float scale = std::ldexp(1.0f, exponent - kRGB9E5ExponentBias - kRGB9E5MantissaBits);
    for (int channel = 0; channel < 3; ++channel)
        rgb[channel] = float((packed >> (kRGB9E5MantissaBits * channel)) & 0x1FFu) * scale;
}

float GIRGBMExponent(int32_t colorSpace)
{
    return colorSpace == 1 ? 1.0f : kGIRGBMGammaExponent;
}

void EncodeGIRGBM(const float rgb[3], float exponent, uint8_t out[4])
{
    const float largest = std::max({ClampGIChannel(rgb[0], kGIRGBMRange), ClampGIChannel(rgb[1], kGIRGBMRange), ClampGIChannel(rgb[2], kGIRGBMRange)});
    // A zero maximum would make the multiplier zero, and the channels are divided by it below.
    if (largest <= 0.0f)
    {
        std::memset(out, 0, 4);
        return;
    }
    // The smallest stored multiplier whose decoded range covers the largest channel.
    const float alpha = std::min(std::ceil(std::pow(largest / kGIRGBMRange, 1.0f / exponent) * 255.0f), 255.0f) / 255.0f;
    // Derived from the quantised alpha, so the channels make up for its rounding. With exponent 1,
    // (2.5, 1.25, 0) gives alpha 128/255, a multiplier of about 2.51 and the bytes 254, 127, 0,
    // 128.
    const float multiplier = kGIRGBMRange * std::pow(alpha, exponent);
    for (int channel = 0; channel < 3; ++channel)
        out[channel] = GIChannelToByte(ClampGIChannel(rgb[channel], kGIRGBMRange) / multiplier);
    out[3] = GIChannelToByte(alpha);
}

void DecodeGIRGBM(const uint8_t texel[4], float exponent, float rgb[3])
{
    const float multiplier = kGIRGBMRange * std::pow(float(texel[3]) / 255.0f, exponent);
    for (int channel = 0; channel < 3; ++channel)
        rgb[channel] = multiplier * float(texel[channel]) / 255.0f;
}

void WriteGIOutputTexels(uint8_t* destination, int32_t rowPitch, int32_t width, int32_t height, int32_t textureFormat,
                         int32_t outputKind, const float rgb[3], int32_t colorSpace)
{
    if (!destination || width <= 0 || height <= 0)
        return;
    uint8_t texel[4];
    if (outputKind == kGIOutputDirectionality)
        std::memcpy(texel, kGINoDirection, sizeof(texel));
    else if (textureFormat == kGITextureFormatRGB9E5)
    {
        const uint32_t packed = EncodeGIRGB9E5(rgb[0], rgb[1], rgb[2]);
        std::memcpy(texel, &packed, sizeof(texel));
    }
    else
        EncodeGIRGBM(rgb, GIRGBMExponent(colorSpace), texel);
    for (int32_t y = 0; y < height; ++y)
    {
        // The pitch is in bytes and may exceed width * 4; the bytes between rows are left
        // untouched.
        uint8_t* row = destination + ptrdiff_t(y) * rowPitch;
        for (int32_t x = 0; x < width; ++x)
            std::memcpy(row + ptrdiff_t(x) * 4, texel, sizeof(texel));
    }
}
