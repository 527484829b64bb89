/*
 * Runs dilation and then downsampling over a private copy of an image, with one template serving
 * both pixel formats. Apply checks its arguments, copies the source into the first of two
 * temporary buffers, lets each dilation pass read one buffer and write the other, halves the
 * result in place and copies the final size out. TexelRGBA8 and TexelRGBAHalf supply the
 * arithmetic: what counts as covered, how neighbours are summed and how four texels are averaged.
 * Window shape and mask use are template parameters, so the inner loops carry no bounds tests.
 */
#include "Runtime/GI/TextureOperations.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GI/ChartMask.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Utilities/LogAssert.h"

namespace GITextureOperations
{
const char* const kSourceFile = "Runtime/GI/TextureOperations.cpp";

constexpr double kTruncationBias = 1e-9;
// Indexed by the number of covered neighbours. Entry 0 is never read, as Write returns first, and
// the texel being filled is itself uncovered, so the count reaches 8 at most.
constexpr double kReciprocalOfCount[10] = {0, 1.0, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 5, 1.0 / 6, 1.0 / 7, 1.0 / 8, 1.0 / 9};

// Byte texels sum in integers: the weighted mean sum(c * a) / sum(a) and the
// mean alpha sum(a) / n come out exact, then truncate to bytes. An uncovered
// neighbour adds zeros, so every neighbour joins the sums without a branch.
struct TexelRGBA8
{
    using Channel = uint8_t;
    static bool Covered(Channel alpha) { return alpha != 0; }
    // The shift rounds down: 255 and three zeros give 63.
    static Channel Average(Channel a, Channel b, Channel c, Channel d) { return Channel((uint32_t(a) + b + c + d) >> 2); }

    struct Sums
    {
        // Nine neighbours at 255 x 255 add up to 585225 per channel, well inside 32 bits.
        uint32_t r = 0, g = 0, b = 0, a = 0, covered = 0;
        void Add(const Channel* t)
        {
            const uint32_t alpha = t[3];
            r += t[0] * alpha;
            g += t[1] * alpha;
            b += t[2] * alpha;
            a += alpha;
            covered += alpha != 0;
        }
        bool Write(Channel* o) const
        {
            if (covered == 0)
                return false;
            // One division in doubles: both quotients have denominators of at
            // most 9 x 255, so a fraction is 0 or above 1 / 2295, far beyond the
            // rounding error the small bias covers; truncation stays exact.
            const double inverse = 1.0 / double(a);
            // Red 100 at alpha 255 and red 200 at alpha 51 give 35700 / 306 = 116.67, stored as
            // 116, with alpha 306 / 2 = 153. The bias lifts a quotient that should be whole but
            // came out just below; the mean never exceeds 255, so the cast stays in range.
            o[0] = Channel(double(r) * inverse + kTruncationBias);
            o[1] = Channel(double(g) * inverse + kTruncationBias);
            o[2] = Channel(double(b) * inverse + kTruncationBias);
            o[3] = Channel(double(a) * kReciprocalOfCount[covered] + kTruncationBias);
            return true;
        }
    };
};

// Half texels sum in 32-bit floats and keep their fractions. An uncovered
// neighbour may hold infinities, so it stays out of the sums.
struct TexelRGBAHalf
{
    using Channel = uint16_t;
    // Comparing as float also treats negative zero, whose bits are not all zero, as uncovered.
    static bool Covered(Channel alpha) { return HalfToFloat(alpha) != 0.0f; }
    static Channel Average(Channel a, Channel b, Channel c, Channel d)
    {
        return FloatToHalf((HalfToFloat(a) + HalfToFloat(b) + HalfToFloat(c) + HalfToFloat(d)) * 0.25f);
    }

    struct Sums
    {
        float r = 0, g = 0, b = 0, a = 0;
        int32_t covered = 0;
        void Add(const Channel* t)
        {
            const float alpha = HalfToFloat(t[3]);
            // An infinity times a zero alpha is NaN, and one NaN would spoil the whole sum.
            if (alpha == 0.0f)
                return;
            r += HalfToFloat(t[0]) * alpha;
            g += HalfToFloat(t[1]) * alpha;
            b += HalfToFloat(t[2]) * alpha;
            a += alpha;
            ++covered;
        }
        bool Write(Channel* o) const
        {
            if (covered == 0)
                return false;
            o[0] = FloatToHalf(r / a);
            o[1] = FloatToHalf(g / a);
            o[2] = FloatToHalf(b / a);
            o[3] = FloatToHalf(a / float(covered));
            return true;
        }
    };
};

// Fills out[x] for x in [xBegin, xEnd) of row y from the rows [y - up, y + down]
// and columns [x - left, x + right] of src; the caller picks the clipped ranges,
// so the interior runs with fixed offsets.
template <class Texel, bool kMasked, int32_t up, int32_t down, int32_t left, int32_t right>
void DilateSpan(const typename Texel::Channel* src, typename Texel::Channel* out, int32_t width, int32_t y, int32_t xBegin, int32_t xEnd,
                const int32_t* chartIds)
{
    using Channel = typename Texel::Channel;
    // Source and output must be different buffers: a texel filled in this pass is then not seen by
    // its neighbours until the next one, and growth stays at one texel per pass whatever the scan
    // order.
    for (int32_t x = xBegin; x < xEnd; ++x)
    {
        const size_t index = size_t(y) * width + x;
        const Channel* own = src + index * 4;
        if (Texel::Covered(own[3]))
        {
            std::memcpy(out + index * 4, own, 4 * sizeof(Channel));
            continue;
        }
        const int32_t ownChart = kMasked ? chartIds[index] : 0;
        typename Texel::Sums sums;
        for (int32_t yy = y - up; yy <= y + down; ++yy)
        {
            const size_t rowStart = size_t(yy) * width + x - left;
            for (int32_t k = 0; k <= left + right; ++k)
            {
                if constexpr (kMasked)
                {
                    if (chartIds[rowStart + k] != ownChart)
                        continue;
                }
                sums.Add(src + (rowStart + k) * 4);
            }
        }
        // No covered neighbour: the texel keeps what the output holds.
        sums.Write(out + index * 4);
    }
}

// Only the first and last columns need a clipped window. At width 2 the middle span [1, 1) is
// empty; at width 1 the edge spans would read outside the row, which is why Apply dilates only
// from 2 up.
template <class Texel, bool kMasked, int32_t up, int32_t down>
void DilateRow(const typename Texel::Channel* src, typename Texel::Channel* out, int32_t width, int32_t y, const int32_t* chartIds)
{
    DilateSpan<Texel, kMasked, up, down, 0, 1>(src, out, width, y, 0, 1, chartIds);
    DilateSpan<Texel, kMasked, up, down, 1, 1>(src, out, width, y, 1, width - 1, chartIds);
    DilateSpan<Texel, kMasked, up, down, 1, 0>(src, out, width, y, width - 1, width, chartIds);
}

// An image of at least 2 x 2: the edges clipped, the interior with fixed offsets.
template <class Texel, bool kMasked>
void DilatePassOf(const typename Texel::Channel* src, typename Texel::Channel* out, int32_t width, int32_t height, const int32_t* chartIds)
{
    DilateRow<Texel, kMasked, 0, 1>(src, out, width, 0, chartIds);
    for (int32_t y = 1; y < height - 1; ++y)
        DilateRow<Texel, kMasked, 1, 1>(src, out, width, y, chartIds);
    DilateRow<Texel, kMasked, 1, 0>(src, out, width, height - 1, chartIds);
}

template <class Texel>
void DilatePass(const typename Texel::Channel* src, typename Texel::Channel* out, int32_t width, int32_t height, const int32_t* chartIds)
{
    if (chartIds)
        DilatePassOf<Texel, true>(src, out, width, height, chartIds);
    else
        DilatePassOf<Texel, false>(src, out, width, height, nullptr);
}

// Writing over the input works because the output never runs ahead of the reads: at width 4, block
// (0, 1) reads texels 2, 3, 6 and 7 and writes texel 1, and block (1, 0) reads 8, 9, 12 and 13 and
// writes texel 2. Rows come out packed at the new width.
template <class Texel>
void DownsampleInPlace(typename Texel::Channel* texels, int32_t width, int32_t height)
{
    const int32_t outWidth = width / 2;
    for (int32_t i = 0; i < height / 2; ++i)
        for (int32_t j = 0; j < outWidth; ++j)
        {
            const typename Texel::Channel* top = texels + (size_t(2 * i) * width + 2 * j) * 4;
            const typename Texel::Channel* bottom = top + size_t(width) * 4;
            typename Texel::Channel* o = texels + (size_t(i) * outWidth + j) * 4;
            // Alpha is averaged like the colours and does not weight them, so uncovered texels
            // left after dilation count in full: one red 200 among three zeros gives 50.
            for (int c = 0; c < 4; ++c)
                o[c] = Texel::Average(top[c], top[4 + c], bottom[c], bottom[4 + c]);
        }
}

// Checks every size before anything is allocated: 12 x 8 passes two steps (6 x 4, then 3 x 2),
// while a third would meet the odd 3. Zero steps fit any size.
bool DownsamplingFits(int32_t width, int32_t height, int32_t steps)
{
    for (int32_t step = 0; step < steps; ++step, width /= 2, height /= 2)
        if ((width | height) & 1)
            return false;
    return true;
}

template <class Texel>
bool Apply(int32_t width, int32_t height, const typename Texel::Channel* image, int32_t downsampleSteps, int32_t dilationPasses,
           typename Texel::Channel* destination, const ChartMask* mask)
{
    using Channel = typename Texel::Channel;
    if (width < 0 || height < 0 || !image || !destination || downsampleSteps < 0 || downsampleSteps > 30)
        return false;
    if (!DownsamplingFits(width, height, downsampleSteps))
    {
        LogStringOnce("GI texture operations: an odd image size cannot be downsampled.", kLogModeError, 0);
        return false;
    }
    const int32_t* chartIds = nullptr;
    if (mask && mask->data)
    {
        if (mask->width == width && mask->height == height)
            chartIds = mask->data;
        else
            LogStringOnce("GI texture operations: the chart mask does not match the image size and is not used.", kLogModeError, 0);
    }
    const size_t bytes = size_t(width) * size_t(height) * 4 * sizeof(Channel);
    Channel* buffers[2] = {};
    if (bytes != 0)
    {
        for (Channel*& buffer : buffers)
        {
            buffer = static_cast<Channel*>(AllocateMemory(bytes, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, kSourceFile, __LINE__));
            // A pass does not write a texel without covered neighbours, so after the first pass
            // these zeros show there instead of uninitialised memory.
            if (buffer)
                std::memset(buffer, 0, bytes);
        }
        if (!buffers[0] || !buffers[1])
        {
            FreeMemory(buffers[0], kMemTempAlloc);
            FreeMemory(buffers[1], kMemTempAlloc);
            return false;
        }
        std::memcpy(buffers[0], image, bytes);
    }
    if (width >= 2 && height >= 2)
        for (int32_t pass = 0; pass < dilationPasses; ++pass)
        {
            DilatePass<Texel>(buffers[0], buffers[1], width, height, chartIds);
            // After the swap buffers[0] holds the latest result, and with no passes it is still
            // the image copy, so the steps below read it in either case.
            std::swap(buffers[0], buffers[1]);
        }
    for (int32_t step = 0; step < downsampleSteps; ++step, width /= 2, height /= 2)
        DownsampleInPlace<Texel>(buffers[0], width, height);
    if (bytes != 0)
        std::memcpy(destination, buffers[0], size_t(width) * size_t(height) * 4 * sizeof(Channel));
    FreeMemory(buffers[0], kMemTempAlloc);
    FreeMemory(buffers[1], kMemTempAlloc);
    return true;
}
}

// Also false for a null pointer, a negative size, a step count outside 0 to 30 or a failed
// allocation, each found before the destination is written.
bool ApplyTextureOperationsRGBA8(const GIImageRGBA8& image, int32_t downsampleSteps, int32_t dilationPasses, uint8_t* destination,
                                 const ChartMask* mask)
{
    return GITextureOperations::Apply<GITextureOperations::TexelRGBA8>(image.width, image.height, image.texels, downsampleSteps,
                                                                        dilationPasses, destination, mask);
}

bool ApplyTextureOperationsRGBAHalf(const GIImageRGBAHalf& image, int32_t downsampleSteps, int32_t dilationPasses,
                                    uint16_t* destination, const ChartMask* mask)
{
    return GITextureOperations::Apply<GITextureOperations::TexelRGBAHalf>(image.width, image.height, image.texels, downsampleSteps,
                                                                           dilationPasses, destination, mask);
}
