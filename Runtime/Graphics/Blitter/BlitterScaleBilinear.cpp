// Bilinear row scalers: fixed point for the integer formats, single
// precision for the floating-point ones, and the floating-point scale driver.
#include <algorithm>
#include <bit>
#include "Runtime/Graphics/Blitter/BlitterPixels.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kBlitterScaleFile = "Runtime/Graphics/Blitter/BlitterScaleBilinear";

// Index of the right neighbour of source pixel xi.
inline size_t RightOf(size_t xi, size_t srcWidth)
{
    // The last pixel is its own right neighbour. srcWidth must be at least 1, since 0 − 1 would
    // wrap to a huge index.
    return std::min(xi + 1, srcWidth - 1);
}

// Two weighted sums of WeightBits fractions, each truncated.
template <uint32_t WeightBits>
inline uint32_t Blend(uint64_t p00, uint64_t p01, uint64_t p10, uint64_t p11, uint32_t wx, uint32_t wy)
{
    // With 8 weight bits, a top pair of 100 and 200 at wx = 128 gives 150; with a bottom pair of
    // 50 and 50 and wy = 64 the result is (150 · 192 + 50 · 64) >> 8 = 125. The weights add up to
    // kOne, so the result never exceeds the largest input and cannot spill out of its field.
    constexpr uint64_t kOne = uint64_t(1) << WeightBits;
    const uint64_t top = (p00 * (kOne - wx) + p01 * wx) >> WeightBits;
    const uint64_t bottom = (p10 * (kOne - wx) + p11 * wx) >> WeightBits;
    return uint32_t((top * (kOne - wy) + bottom * wy) >> WeightBits);
}

// A pixel of Bytes bytes read as a little-endian integer, with Fields given as
// (shift, width) pairs; every field is blended on its own.
struct Field
{
    uint8_t shift, width;
};

template <size_t Bytes, uint32_t WeightBits, size_t FieldCount, const Field (&Fields)[FieldCount]>
void ScaleBilinearRow(const BlitRowJob& job)
{
    // Keeps the top WeightBits bits of the 16-bit fraction: with 4 bits, 0x8000 becomes 8 of 16.
    // The vertical weight is the same for the whole row.
    const uint32_t wy = job.yFraction >> (16 - WeightBits);
    uint32_t x = job.x;
    uint8_t* dst = job.dst;
    // Reading byte by byte needs no alignment and gives the same field positions on every host
    // byte order.
    auto load = [](const uint8_t* p) {
        uint32_t v = 0;
        for (size_t k = 0; k < Bytes; ++k)
            v |= uint32_t(p[k]) << (8 * k);
        return v;
    };
    for (size_t i = 0; i < job.count; ++i, x += job.xStep, dst += Bytes)
    {
        // Only the right neighbour is clamped; xi itself must already lie inside the source row,
        // which ComputeScaleAxis has to guarantee through start and step.
        const size_t xi = x >> 16, xr = RightOf(xi, job.srcWidth);
        const uint32_t wx = (x & 0xFFFF) >> (16 - WeightBits);
        const uint32_t p00 = load(job.src + xi * Bytes), p01 = load(job.src + xr * Bytes);
        const uint32_t p10 = load(job.src2 + xi * Bytes), p11 = load(job.src2 + xr * Bytes);
        uint32_t out = 0;
        for (const Field& f : Fields)
        {
            // Isolates one field so that carries cannot cross into the next: the RGB565 value
            // 0xF800 yields 31 for the field at shift 11 and 0 for the other two. The fields do
            // not overlap, so the results can be joined with OR.
            const uint32_t mask = (1u << f.width) - 1;
            out |= Blend<WeightBits>((p00 >> f.shift) & mask, (p01 >> f.shift) & mask, (p10 >> f.shift) & mask,
                                     (p11 >> f.shift) & mask, wx, wy)
                   << f.shift;
        }
        for (size_t k = 0; k < Bytes; ++k)
            dst[k] = uint8_t(out >> (8 * k));
    }
}

// Every byte is blended alike, so the channel order does not matter and all four 32-bit layouts
// share this table.
constexpr Field kBytes4Fields[] = {{0, 8}, {8, 8}, {16, 8}, {24, 8}};
constexpr Field kBytes3Fields[] = {{0, 8}, {8, 8}, {16, 8}};
constexpr Field kBytes2Fields[] = {{0, 8}, {8, 8}};
constexpr Field kByteField[] = {{0, 8}};
constexpr Field kRGB565Fields[] = {{0, 5}, {5, 6}, {11, 5}};
constexpr Field kNibbleFields[] = {{0, 4}, {4, 4}, {8, 4}, {12, 4}};
constexpr Field kWordField[] = {{0, 16}};

// Floating-point components: Load gives float channels, Store writes them back.
template <class Format>
void ScaleBilinearFloatRow(const BlitRowJob& job)
{
    // Here yFraction holds the bits of a float, while the integer scalers read it as a number from
    // 0 to 65535. The caller must fill it to match the kind of scaler it runs.
    const float fy = std::bit_cast<float>(job.yFraction);
    uint32_t x = job.x;
    uint8_t* dst = job.dst;
    for (size_t i = 0; i < job.count; ++i, x += job.xStep, dst += Format::kBytes)
    {
        const size_t xi = x >> 16, xr = RightOf(xi, job.srcWidth);
        // Scales by 2^-16, so 0x4000 becomes 0.25 and the fraction stays below 1.
        const float fx = float(x & 0xFFFF) * 0x1p-16f;
        // Four entries fit the widest format. Entries from kChannels on stay unset, so Load, the
        // blend and Store must all stop at kChannels.
        float p00[4], p01[4], p10[4], p11[4], out[4];
        Format::Load(job.src + xi * Format::kBytes, p00);
        Format::Load(job.src + xr * Format::kBytes, p01);
        Format::Load(job.src2 + xi * Format::kBytes, p10);
        Format::Load(job.src2 + xr * Format::kBytes, p11);
        for (size_t c = 0; c < Format::kChannels; ++c)
            out[c] = (1.0f - fy) * ((1.0f - fx) * p00[c] + fx * p01[c]) + fy * ((1.0f - fx) * p10[c] + fx * p11[c]);
        Format::Store(dst, out);
    }
}

template <size_t Count>
struct FloatComponents
{
    // Channels are blended alike, so RGBAFloat and ARGBFloat can share the four-component version.
    static constexpr size_t kChannels = Count, kBytes = 4 * Count;
    static void Load(const uint8_t* p, float* c) { std::memcpy(c, p, kBytes); }
    static void Store(uint8_t* p, const float* c) { std::memcpy(p, c, kBytes); }
};

template <size_t Count>
struct HalfComponents
{
    // Halves are widened for the blend and rounded back only once, in Store.
    static constexpr size_t kChannels = Count, kBytes = 2 * Count;
    static void Load(const uint8_t* p, float* c)
    {
        for (size_t k = 0; k < Count; ++k)
            c[k] = HalfToFloat(BlitterPixels::Load16(p + 2 * k));
    }
    static void Store(uint8_t* p, const float* c)
    {
        for (size_t k = 0; k < Count; ++k)
            BlitterPixels::Store16(p + 2 * k, FloatToHalf(c[k]));
    }
};

struct SharedExponentComponents
{
    // Three channels in four bytes: the colours share one exponent, so their bits cannot be
    // blended as separate fields and have to be unpacked, blended as floats and packed again.
    static constexpr size_t kChannels = 3, kBytes = 4;
    static void Load(const uint8_t* p, float* c)
    {
        const RGB9e5Color color = UnpackRGB9e5(BlitterPixels::Load32(p));
        c[0] = color.r, c[1] = color.g, c[2] = color.b;
    }
    static void Store(uint8_t* p, const float* c) { BlitterPixels::Store32(p, PackRGB9e5(c[0], c[1], c[2])); }
};

void CallScaler(const BlitRowJob& job, const void* context)
{
    reinterpret_cast<BlitRowFunc>(const_cast<void*>(context))(job);
}

// Wraps a row function as the context of CallScaler. The invoker tests as usable whatever is
// passed, because only invoke is checked, so scaler must not be null.
BlitRowInvoker Invoker(BlitRowFunc scaler)
{
    return {CallScaler, reinterpret_cast<const void*>(scaler)};
}

// Returns the bare function because ScaleBilinearFloat calls it directly. These scalers stay out
// of GetBilinearScaler, whose callers pass yFraction as an integer.
BlitRowFunc GetFloatScaler(int32_t format)
{
    switch (format)
    {
        case kTexFormatRFloat: return ScaleBilinearFloatRow<FloatComponents<1>>;
        case kTexFormatRGFloat: return ScaleBilinearFloatRow<FloatComponents<2>>;
        case kTexFormatRGBFloat: return ScaleBilinearFloatRow<FloatComponents<3>>;
        case kTexFormatRGBAFloat:
        case kTexFormatARGBFloat: return ScaleBilinearFloatRow<FloatComponents<4>>;
        case kTexFormatRHalf: return ScaleBilinearFloatRow<HalfComponents<1>>;
        case kTexFormatRGHalf: return ScaleBilinearFloatRow<HalfComponents<2>>;
        case kTexFormatRGBAHalf: return ScaleBilinearFloatRow<HalfComponents<4>>;
        case kTexFormatRGB9e5Float: return ScaleBilinearFloatRow<SharedExponentComponents>;
        default: return nullptr;
    }
}
} // namespace

// The template arguments are pixel bytes, weight bits, field count and field table; the count must
// match the table.
BlitRowInvoker GetBilinearScaler(int32_t format)
{
    switch (format)
    {
        case kTexFormatARGB32:
        case kTexFormatABGR32:
        case kTexFormatBGRA32:
        case kTexFormatRGBA32: return Invoker(ScaleBilinearRow<4, 8, 4, kBytes4Fields>);
        case kTexFormatRGB24:
        case kTexFormatBGR24: return Invoker(ScaleBilinearRow<3, 8, 3, kBytes3Fields>);
        case kTexFormatLuminance8:
        case kTexFormatAlpha8:
        case kTexFormatR8: return Invoker(ScaleBilinearRow<1, 8, 1, kByteField>);
        // Five weight bits leave 32 steps between neighbours, so a fraction below 0x0800 counts as
        // zero and the left or upper pixel is taken unchanged.
        case kTexFormatRGB565: return Invoker(ScaleBilinearRow<2, 5, 3, kRGB565Fields>);
        case kTexFormatARGB4444:
        case kTexFormatRGBA4444: return Invoker(ScaleBilinearRow<2, 4, 4, kNibbleFields>);
        case kTexFormatRG16: return Invoker(ScaleBilinearRow<2, 16, 2, kBytes2Fields>);
        case kTexFormatR16: return Invoker(ScaleBilinearRow<2, 16, 1, kWordField>);
        // An empty invoker makes ChooseScaleWorkingFormat choose ARGB32 instead.
        default: return {};
    }
}

namespace Blitter
{
// Runs the same vertical walk as ScaleConvert but straight from source to destination, with no
// scratch rows, which is why both images must have one format.
void ScaleBilinearFloat(const ImageReference& src, const ImageReference& dst)
{
    if (src.GetFormat() != dst.GetFormat())
    {
        SubmitLogEntry(MakeLogEntry("Bilinear floating-point blitter is not supported for different pixel formats",
                                    kLogModeError, kBlitterScaleFile, __LINE__));
        return;
    }
    const BlitRowFunc scaler = GetFloatScaler(src.GetFormat());
    // A format without a floating-point scaler returns without a log entry and leaves the
    // destination as it was.
    if (scaler == nullptr || src.GetPixels() == nullptr || dst.GetPixels() == nullptr)
        return;
    const ScaleAxis ax = ComputeScaleAxis(src.GetWidth(), dst.GetWidth(), true);
    const ScaleAxis ay = ComputeScaleAxis(src.GetHeight(), dst.GetHeight(), true);
    BlitRowJob job{};
    job.srcBytesPerPixel = job.dstBytesPerPixel = uint8_t(GetBlitFormatDesc(src.GetFormat()).bytesPerPixel);
    job.count = size_t(dst.GetWidth());
    job.srcWidth = size_t(src.GetWidth());
    job.x = ax.start;
    job.xStep = ax.step;
    uint32_t y = ay.start;
    for (int32_t j = 0; j < dst.GetHeight(); ++j, y += ay.step)
    {
        const int32_t upper = int32_t(y >> 16);
        job.src = src.GetPixels() + int64_t(upper) * src.GetRowBytes();
        // At the last row both pointers name the same row, so the vertical blend has no effect
        // there.
        job.src2 = upper + 1 < src.GetHeight() ? job.src + src.GetRowBytes() : job.src;
        // Passes the fraction as float bits, the form ScaleBilinearFloatRow expects: 0x8000
        // becomes the bits of 0.5f.
        job.yFraction = std::bit_cast<uint32_t>(float(y & 0xFFFF) * 0x1p-16f);
        job.dst = dst.GetPixels() + int64_t(j) * dst.GetRowBytes();
        scaler(job);
    }
}
} // namespace Blitter
