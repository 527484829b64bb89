/*
 * Resizes float images in two passes: ResampleFloatImage filters each source row to the
 * destination width into a temporary image, then filters that image's columns to the destination
 * height. Both passes go through AxisFilter, which picks its kernel from its own two counts, so
 * one axis can grow while the other shrinks. The destination is first written in the second pass,
 * after the last read of the source.
 */
#include "Runtime/Graphics/HDRResample.h"
#include <algorithm>
#include <cmath>
#include <type_traits>
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace
{
// Gathers one output sample along an axis of n input samples spaced `stride` floats apart.
struct AxisFilter
{
    int32_t inputCount;
    int32_t outputCount;

    bool Shrinks() const { return outputCount < inputCount; }

    template <class Sample>
    float Gather(int32_t outputIndex, Sample sample) const
    {
        const float scale = float(outputCount) / float(inputCount);
        const bool shrinks = Shrinks();
        // The kernels reach 2 units, measured in output samples when shrinking, so the window
        // widens with the ratio. From 4 inputs to 2, scale is 0.5, support is 4 and output 0 is
        // centred at 1.0, so j runs from -3 to 5.
        const float support = shrinks ? 2.0f / scale : 2.0f;
        const float center = (float(outputIndex) + 0.5f) / scale;
        const int32_t first = int32_t(std::floor(center - support));
        const int32_t last = int32_t(std::ceil(center + support));
        float sum = 0.0f, weights = 0.0f;
        for (int32_t j = first; j <= last; ++j)
        {
            const float distance = float(j) + 0.5f - center;
            const float w = shrinks ? NonNegativeMitchellKernel(distance * scale) : CubicBSplineKernel(distance);
            // Skipping also keeps an infinite or NaN texel with zero weight from turning the sum
            // into NaN.
            if (w == 0.0f)
                continue;
            sum += w * sample(std::clamp(j, 0, inputCount - 1));
            weights += w;
        }
        return weights != 0.0f ? sum / weights : 0.0f;
    }
};

template <class Float>
Float* Row(Float* base, int32_t rowBytes, int32_t y)
{
    using Byte = std::conditional_t<std::is_const_v<Float>, const uint8_t, uint8_t>;
    // Widened before the multiply, so offsets past 2 GiB do not overflow.
    return reinterpret_cast<Float*>(reinterpret_cast<Byte*>(base) + int64_t(rowBytes) * y);
}
} // namespace

float CubicBSplineKernel(float x)
{
    x = std::fabs(x);
    // The kernel is 2/3 at 0 and 1/6 at 1, so an axis of unchanged size is still smoothed, with
    // weights 1/6, 2/3, 1/6.
    if (x < 1.0f)
        return (4.0f - 6.0f * x * x + 3.0f * x * x * x) / 6.0f;
    if (x < 2.0f)
        return (8.0f - 12.0f * x + 6.0f * x * x - x * x * x) / 6.0f;
    return 0.0f;
}

float NonNegativeMitchellKernel(float x)
{
    x = std::fabs(x);
    float m;
    if (x < 1.0f)
        m = (16.0f - 36.0f * x * x + 21.0f * x * x * x) / 18.0f;
    else if (x < 2.0f)
        m = (32.0f - 60.0f * x + 36.0f * x * x - 7.0f * x * x * x) / 18.0f;
    else
        return 0.0f;
    // The cubic dips to about -0.036 near x = 1.43, and 2/27 lifts it above zero. Over -2 to 2 the
    // lift adds 4 * 2/27 = 8/27 of area, so 27/35 brings the total of 35/27 back to 1.
    return (m + 2.0f / 27.0f) * 27.0f / 35.0f;
}

void ResampleFloatImage(const float* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceRowBytes,
                        float* destination, int32_t destinationWidth, int32_t destinationHeight,
                        int32_t destinationRowBytes, int32_t channels)
{
    if (source == nullptr || destination == nullptr || sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 ||
        destinationHeight <= 0 || (channels != 3 && channels != 4))
        return;
    // Horizontal pass into a destination-wide copy of every source row.
    Image wide(destinationWidth, sourceHeight, channels == 3 ? kTexFormatRGBFloat : kTexFormatRGBAFloat);
    // Without the temporary image the destination stays untouched.
    if (wide.GetPixels() == nullptr)
        return;
    const AxisFilter horizontal{sourceWidth, destinationWidth};
    for (int32_t y = 0; y < sourceHeight; ++y)
    {
        const float* in = Row(source, sourceRowBytes, y);
        float* out = Row(reinterpret_cast<float*>(wide.GetPixels()), wide.GetRowBytes(), y);
        for (int32_t x = 0; x < destinationWidth; ++x)
            for (int32_t c = 0; c < channels; ++c)
                out[x * channels + c] = horizontal.Gather(x, [&](int32_t j) { return in[j * channels + c]; });
    }
    const AxisFilter vertical{sourceHeight, destinationHeight};
    const float* widePixels = reinterpret_cast<const float*>(wide.GetPixels());
    for (int32_t y = 0; y < destinationHeight; ++y)
    {
        float* out = Row(destination, destinationRowBytes, y);
        for (int32_t x = 0; x < destinationWidth; ++x)
            for (int32_t c = 0; c < channels; ++c)
                out[x * channels + c] = vertical.Gather(
                    y, [&](int32_t j) { return Row(widePixels, wide.GetRowBytes(), j)[x * channels + c]; });
    }
}
