// Scaling of integer images: point row scalers and the driver that converts
// source rows into a working format, scales there and converts the result.
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Blitter/BlitterRows.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace
{
// Walks a 16.16 position along the source row and copies the whole pixel under it, so channel
// layout plays no part and pixel size alone picks the instantiation. From x = 0x8000 with xStep =
// 0x18000 it reads source pixels 0, 2 and 3. The position is not clamped here: start and step must
// keep x >> 16 below the source width.
template <size_t Bytes>
void ScalePointRow(const BlitRowJob& job)
{
    uint32_t x = job.x;
    uint8_t* dst = job.dst;
    for (size_t i = 0; i < job.count; ++i, x += job.xStep, dst += Bytes)
        std::memcpy(dst, job.src + size_t(x >> 16) * Bytes, Bytes);
}

// The context is the row function itself, stored by GetPointScaler; both casts must name the same
// function type for the call to be valid.
void CallPointScaler(const BlitRowJob& job, const void* context)
{
    reinterpret_cast<BlitRowFunc>(const_cast<void*>(context))(job);
}

// Bilinear working formats in order of preference.
constexpr int32_t kBilinearWorkingFormats[] = {
    kTexFormatARGB32, kTexFormatABGR32,   kTexFormatBGRA32, kTexFormatRGBA32,  kTexFormatRGB24,  kTexFormatBGR24,
    kTexFormatRGB565, kTexFormatARGB4444, kTexFormatRGBA4444, kTexFormatAlpha8, kTexFormatRG16, kTexFormatLuminance8};

// The converted source rows the scaler reads: two slots with the row each holds.
struct ConvertedRows
{
    uint8_t* slot[2];
    // No source row has index −1, so the first destination row finds nothing cached. Each row
    // number must move together with its slot pointer.
    int32_t row[2] = {-1, -1};
};
} // namespace

// Picks the format that ScaleConvert scales in. For point sampling from 1024 to 256 pixels it is
// the source format, so that 256 pixels per row are converted after scaling instead of 1024 before
// it.
int32_t ChooseScaleWorkingFormat(int32_t srcFormat, int32_t srcWidth, int32_t dstFormat, int32_t dstWidth, int32_t mode)
{
    const bool bilinear = mode == kScaleBilinear;
    int32_t working = 0;
    if (srcFormat == dstFormat)
        working = srcFormat;
    else if (!bilinear)
        working = srcWidth > dstWidth ? srcFormat : dstFormat; // convert on the narrower side
    else
        for (int32_t format : kBilinearWorkingFormats)
            if (format == srcFormat || format == dstFormat)
            {
                // List order decides, not the side a format is on: RGB24 to RGB565 and RGB565 to
                // RGB24 both work in RGB24.
                working = format;
                break;
            }
    // Zero is left when neither side is in the bilinear list. ARGB1555 is replaced in both modes,
    // even when both images use it.
    if (working == 0 || working == kTexFormatARGB1555)
        return kTexFormatARGB32;
    // A pair with equal formats never went through the bilinear list, so its format may lack a
    // scaler of this kind.
    const BlitRowInvoker scaler = bilinear ? GetBilinearScaler(working) : GetPointScaler(working);
    return scaler ? working : kTexFormatARGB32;
}

// Sizes must be at least 1. Point sampling 4 to 2 gives step 0x20000 and start 0x10000, which
// reads pixels 1 and 3. Bilinear 4 to 2 starts at 0x8000 instead and blends pixels 0 with 1 and 2
// with 3 in equal parts. Bilinear 2 to 4 steps by 0x5555 from 0 and ends at 0xFFFF, just short of
// pixel 1.
ScaleAxis ComputeScaleAxis(int32_t sourceSize, int32_t destinationSize, bool bilinear)
{
    // Widened first, because a size of 65536 shifted by 16 no longer fits 32 bits.
    const uint64_t source = uint64_t(uint32_t(sourceSize)) << 16;
    if (!bilinear)
    {
        const uint32_t step = uint32_t(source / uint32_t(destinationSize));
        return {step >> 1, step};
    }
    if (destinationSize < sourceSize)
    {
        const uint32_t step = uint32_t(source / uint32_t(destinationSize));
        // The step is at least 0x10000 when shrinking, so this subtraction cannot wrap below zero.
        return {(step >> 1) - 0x8000u, step};
    }
    // The lower bound of 1 avoids dividing by zero for a single destination pixel. A single source
    // pixel gives step 0, so it is repeated.
    return {0, uint32_t((source - 0x10000) / uint32_t(std::max(destinationSize - 1, 1)))};
}

BlitRowInvoker GetPointScaler(int32_t format)
{
    BlitRowFunc scaler = nullptr;
    switch (GetBlitFormatDesc(format).bytesPerPixel)
    {
        case 1: scaler = ScalePointRow<1>; break;
        case 2: scaler = ScalePointRow<2>; break;
        case 3: scaler = ScalePointRow<3>; break;
        case 4: scaler = ScalePointRow<4>; break;
        // Larger pixels get an empty invoker, which makes ChooseScaleWorkingFormat fall back to
        // ARGB32.
        default: return {};
    }
    return {CallPointScaler, reinterpret_cast<const void*>(scaler)};
}

namespace Blitter
{
// For each destination row, fetches the one or two source rows it needs in the working format,
// scales them into one row and converts that row if the destination format differs. A side already
// in the working format is read or written in place.
void ScaleConvert(const ImageReference& src, const ImageReference& dst, int32_t mode)
{
    if (src.GetPixels() == nullptr || dst.GetPixels() == nullptr)
        return; // views of empty or unaddressable images
    const bool bilinear = mode == kScaleBilinear;
    const int32_t working =
        ChooseScaleWorkingFormat(src.GetFormat(), src.GetWidth(), dst.GetFormat(), dst.GetWidth(), mode);
    const BlitRowInvoker scaler = bilinear ? GetBilinearScaler(working) : GetPointScaler(working);
    const bool convertSource = working != src.GetFormat(), convertResult = working != dst.GetFormat();
    FormatRemapper toWorking(convertSource ? src.GetFormat() : 0, convertSource ? working : 0);
    FormatRemapper fromWorking(convertResult ? working : 0, convertResult ? dst.GetFormat() : 0);
    // Both checks come before the scratch allocation, so these returns have nothing to free.
    if (convertSource && !toWorking.IsUsable())
        return LogRemapNotSupported(src.GetFormat(), working);
    if (convertResult && !fromWorking.IsUsable())
        return LogRemapNotSupported(working, dst.GetFormat());

    const size_t bpp = GetBlitFormatDesc(working).bytesPerPixel;
    // Source and result rows share one row size, so it is the wider of the converted sides. A
    // bilinear scale from 300 to 100 pixels in ARGB32 with both sides converted takes three rows
    // of 1200 bytes.
    const size_t width = std::max(convertSource ? size_t(src.GetWidth()) : 0, convertResult ? size_t(dst.GetWidth()) : 0);
    const size_t rowBytes = bpp * width;
    const size_t sourceSlots = convertSource ? (bilinear ? 2 : 1) : 0;
    const size_t rowCount = sourceSlots + (convertResult ? 1 : 0);
    uint8_t* rows = rowCount > 0 ? static_cast<uint8_t*>(AllocateMemory(rowBytes * rowCount, 16, kMemTempAlloc, 0,
                                                                        __FILE__, __LINE__))
                                 : nullptr;
    ConvertedRows cache{{rows, rows + rowBytes}};
    // The result row follows the source slots. In point mode there is just one such slot, so
    // cache.slot[1] then points at the result row or past the block and must not be written
    // through.
    uint8_t* result = convertResult ? rows + rowBytes * sourceSlots : nullptr;

    const ScaleAxis ax = ComputeScaleAxis(src.GetWidth(), dst.GetWidth(), bilinear);
    const ScaleAxis ay = ComputeScaleAxis(src.GetHeight(), dst.GetHeight(), bilinear);
    BlitRowJob convert{};
    convert.srcBytesPerPixel = uint8_t(GetBytesPerPixel(src.GetFormat()));
    convert.dstBytesPerPixel = uint8_t(bpp);
    convert.count = convert.srcWidth = size_t(src.GetWidth());
    auto sourceRow = [&](int32_t row) { return src.GetPixels() + int64_t(row) * src.GetRowBytes(); };
    auto convertInto = [&](int slot, int32_t row) {
        convert.src = sourceRow(row);
        convert.dst = cache.slot[slot];
        toWorking.Run(convert);
        cache.row[slot] = row;
    };

    BlitRowJob scale{};
    scale.srcBytesPerPixel = scale.dstBytesPerPixel = uint8_t(bpp);
    scale.count = size_t(dst.GetWidth());
    scale.srcWidth = size_t(src.GetWidth());
    scale.x = ax.start;
    scale.xStep = ax.step;
    BlitRowJob finish{};
    finish.srcBytesPerPixel = uint8_t(bpp);
    finish.dstBytesPerPixel = uint8_t(GetBytesPerPixel(dst.GetFormat()));
    finish.count = finish.srcWidth = size_t(dst.GetWidth());

    uint32_t y = ay.start;
    for (int32_t j = 0; j < dst.GetHeight(); ++j, y += ay.step)
    {
        const int32_t upper = int32_t(y >> 16);
        // The last source row is paired with itself, so nothing below the image is read.
        const int32_t lower = upper + 1 < src.GetHeight() ? upper + 1 : upper;
        scale.yFraction = y & 0xFFFF;
        if (convertSource)
        {
            // Moving down one row turns the old lower row into the upper one: slots holding rows 0
            // and 1 are swapped, and only row 2 is then converted. In point mode row[1] stays −1,
            // so no swap happens.
            if (upper == cache.row[1] && upper != cache.row[0])
                std::swap(cache.slot[0], cache.slot[1]), std::swap(cache.row[0], cache.row[1]);
            else if (upper != cache.row[0])
                convertInto(0, upper);
            if (bilinear && lower != cache.row[1])
                convertInto(1, lower);
            scale.src = cache.slot[0];
            scale.src2 = bilinear ? cache.slot[1] : cache.slot[0];
        }
        else
        {
            scale.src = sourceRow(upper);
            scale.src2 = sourceRow(lower);
        }
        uint8_t* out = dst.GetPixels() + int64_t(j) * dst.GetRowBytes();
        scale.dst = convertResult ? result : out;
        scaler(scale);
        if (convertResult)
        {
            finish.src = result;
            finish.dst = out;
            fromWorking.Run(finish);
        }
    }
    if (rows != nullptr)
        FreeMemory(rows, kMemTempAlloc);
}
} // namespace Blitter
