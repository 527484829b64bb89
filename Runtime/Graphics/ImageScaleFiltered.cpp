/*
 * Scales images with smooth kernels, converting around the scale when a format is not one the
 * resampler takes. BlitImageFiltered is the entry: it asks ChooseFilteredWorkingFormat for a
 * working format, then converts before the scale, after it, both or neither. ScaleImageFiltered
 * does the scaling itself, through ResampleFloatImage for HDR images that shrink and
 * stb_image_resize for the rest. Temporary images hold the converted steps and are released on
 * return.
 */
#include "Runtime/Graphics/ImageScaleFiltered.h"
#include <stb/stb_image_resize.h>
#include "Runtime/Graphics/Blitter/Blitter.h"
#include "Runtime/Graphics/HDRResample.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace
{
// Maps a texture format to the component type and count handed to the resampler. alphaChannel is
// the index of alpha within a pixel, 0 for ARGB orders and 3 for RGBA orders.
struct ResamplerFormat
{
    int32_t format;
    stbir_datatype type;
    int channels;
    int alphaChannel;
};

// The formats the resampler works in, in the order a working format is chosen.
constexpr ResamplerFormat kResamplerFormats[] = {
    {kTexFormatAlpha8, STBIR_TYPE_UINT8, 1, 0},
    {kTexFormatRGB24, STBIR_TYPE_UINT8, 3, STBIR_ALPHA_CHANNEL_NONE},
    {kTexFormatBGR24, STBIR_TYPE_UINT8, 3, STBIR_ALPHA_CHANNEL_NONE},
    {kTexFormatRGBA32, STBIR_TYPE_UINT8, 4, 3},
    {kTexFormatBGRA32, STBIR_TYPE_UINT8, 4, 3},
    {kTexFormatARGB32, STBIR_TYPE_UINT8, 4, 0},
    {kTexFormatR16, STBIR_TYPE_UINT16, 1, STBIR_ALPHA_CHANNEL_NONE},
    {kTexFormatRGBFloat, STBIR_TYPE_FLOAT, 3, STBIR_ALPHA_CHANNEL_NONE},
    {kTexFormatARGBFloat, STBIR_TYPE_FLOAT, 4, 0},
    {kTexFormatRGBAFloat, STBIR_TYPE_FLOAT, 4, 3},
};

const ResamplerFormat* FindResamplerFormat(int32_t format)
{
    for (const ResamplerFormat& f : kResamplerFormats)
        if (f.format == format)
            return &f;
    return nullptr;
}

bool SameSize(const ImageReference& a, const ImageReference& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}
} // namespace

int32_t ChooseFilteredWorkingFormat(int32_t sourceFormat, int32_t destinationFormat)
{
    // A destination without alpha may not serve when the source has it, so alpha is dropped only
    // after scaling. RGBA32 to RGB24 therefore works in RGBA32, though RGB24 comes first in the
    // table. The other way round, RGB24 to RGBA32 works in RGB24, and the missing alpha is added
    // after the scale.
    const bool destinationMayServe = !(TextureFormatHasAlpha(sourceFormat) && !TextureFormatHasAlpha(destinationFormat));
    for (const ResamplerFormat& f : kResamplerFormats)
        if (f.format == sourceFormat || (destinationMayServe && f.format == destinationFormat))
            return f.format;
    // Reached when the table gives no match. The packed 16-bit formats widen to 8 bits per
    // component, and the 4444 formats are tested before RGB565 so that a mixed pair keeps its
    // alpha.
    auto either = [&](int32_t format) { return sourceFormat == format || destinationFormat == format; };
    if (either(kTexFormatARGB4444))
        return kTexFormatARGB32;
    if (either(kTexFormatRGBA4444))
        return kTexFormatRGBA32;
    if (either(kTexFormatRGB565))
        return kTexFormatRGB24;
    return 0;
}

void ScaleImageFiltered(const ImageReference& source, const ImageReference& destination, bool sRGB)
{
    const ResamplerFormat* f = FindResamplerFormat(source.GetFormat());
    // Does no conversion: formats must match exactly. The pixel tests also catch temporary images
    // whose buffer was not allocated.
    if (f == nullptr || destination.GetFormat() != source.GetFormat() || source.GetPixels() == nullptr ||
        destination.GetPixels() == nullptr)
        return;
    const bool shrinkX = destination.GetWidth() < source.GetWidth();
    const bool shrinkY = destination.GetHeight() < source.GetHeight();
    // The packaged resampler has no non-negative shrinking kernel: HDR shrinks use ours.
    if (IsHDRTextureFormat(f->format) && (shrinkX || shrinkY))
    {
        // One shrinking axis sends both axes here, and the kernel is then picked per axis. The
        // sRGB flag has no effect on this path.
        ResampleFloatImage(reinterpret_cast<const float*>(source.GetPixels()), source.GetWidth(), source.GetHeight(),
                           source.GetRowBytes(), reinterpret_cast<float*>(destination.GetPixels()), destination.GetWidth(),
                           destination.GetHeight(), destination.GetRowBytes(), f->channels);
        return;
    }
    // The premultiplied flag makes stb filter colour without weighting it by alpha. The kernel is
    // chosen for each axis, so an image can be narrowed with Mitchell and heightened with the
    // B-spline in one call.
    stbir_resize(source.GetPixels(), source.GetWidth(), source.GetHeight(), source.GetRowBytes(), destination.GetPixels(),
                 destination.GetWidth(), destination.GetHeight(), destination.GetRowBytes(), f->type, f->channels,
                 f->alphaChannel, STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                 shrinkX ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE,
                 shrinkY ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE,
                 sRGB ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, nullptr);
}

// The destination comes first here, while Blitter::Blit and ScaleImageFiltered take the source
// first. Both are ImageReferences, so swapped arguments would still compile.
void BlitImageFiltered(const ImageReference& destination, const ImageReference& source, bool sRGB)
{
    // Equal sizes must not reach the resampler, whose B-spline would blur the image even at a
    // ratio of 1.
    if (SameSize(source, destination))
    {
        Blitter::Blit(source, destination, kScaleNone);
        return;
    }
    const int32_t working = ChooseFilteredWorkingFormat(source.GetFormat(), destination.GetFormat());
    // With no working format for the pair, the destination is left as it was.
    if (working == 0)
        return;
    const bool sourceWorks = working == source.GetFormat(), destinationWorks = working == destination.GetFormat();
    if (sourceWorks && destinationWorks)
    {
        ScaleImageFiltered(source, destination, sRGB);
        return;
    }
    if (sourceWorks)
    {
        // The source can be scaled as it is, so the only conversion runs at the destination size.
        Image scaled(destination.GetWidth(), destination.GetHeight(), working);
        ScaleImageFiltered(source, scaled, sRGB);
        Blitter::Blit(scaled, destination, kScaleNone);
        return;
    }
    // The source must be converted at its own size before it can be scaled. ARGB4444 to RGB565
    // takes the longest route: converted to ARGB32, scaled in ARGB32, then converted to RGB565.
    Image converted(source.GetWidth(), source.GetHeight(), working);
    Blitter::Blit(source, converted, kScaleNone);
    if (destinationWorks)
    {
        ScaleImageFiltered(converted, destination, sRGB);
        return;
    }
    Image scaled(destination.GetWidth(), destination.GetHeight(), working);
    ScaleImageFiltered(converted, scaled, sRGB);
    Blitter::Blit(scaled, destination, kScaleNone);
}
