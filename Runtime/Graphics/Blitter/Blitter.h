#pragma once
// The CPU pixel engine under ImageReference: row copies, format conversion,
// point and bilinear scaling, in-place flips and clears. It keeps no
// per-image state and writes only the destination.
#include <cstddef>
#include <cstdint>

struct ImageReference;
struct ColorRGBA;

enum BlitKind : uint32_t
{
    kBlitKindPacked = 0,
    kBlitKindInteger = 1,
    kBlitKindFloat = 2,
    kBlitKindHalf = 4,
};

// One pixel layout. Integer kinds: fields of the pixel read as a
// little-endian integer; float and half kinds: a channel's mask is 1 << index.
struct BlitFormatDesc
{
    uint32_t kind : 3;
    uint32_t bytesPerPixel : 5;
    uint32_t luminanceBits : 5;
    uint32_t alphaBits : 5;
    uint32_t redBits : 5;
    uint32_t greenBits : 5;
    uint32_t blueBits : 5;
    uint32_t luminanceShift : 5;
    uint32_t alphaShift : 5;
    uint32_t redShift : 5;
    uint32_t greenShift : 5;
    uint32_t blueShift : 5;
    uint32_t luminanceMask;
    uint32_t alphaMask;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
};

// The descriptor of the format; the Alpha8 one for formats without their own.
const BlitFormatDesc& GetBlitFormatDesc(int32_t format);
// Half, 32-bit float and RGB9e5 formats: the floating-point path.
bool IsFloatBlitFormat(int32_t format);
// 1-24 for the blitter's formats, 0 for every other value.
int32_t BlitFormatIndex(int32_t format);
constexpr int32_t kBlitFormatCount = 24;

// The work of one destination row.
struct BlitRowJob
{
    uint8_t* dst;
    const uint8_t* src;
    const uint8_t* src2;
    uint8_t dstBytesPerPixel;
    uint8_t srcBytesPerPixel;
    size_t count;
    size_t srcWidth;
    uint32_t x;
    uint32_t xStep;
    uint32_t yFraction;
};
using BlitRowFunc = void (*)(const BlitRowJob& job);

namespace Blitter
{
// Modes: 0 none, 1 nearest, 2 bilinear; any other value as none.
void Blit(const ImageReference& src, const ImageReference& dst, int32_t mode);
void BlitFlipped(const ImageReference& src, const ImageReference& dst, int32_t mode);
// src's top-left pixel at (x, y) of dst, clipped; x and y may be negative.
void BlitRect(const ImageReference& src, const ImageReference& dst, int32_t x, int32_t y);
void BlitRectFlipped(const ImageReference& src, const ImageReference& dst, int32_t x, int32_t y);
void FlipY(const ImageReference& image);
// Fills every pixel: clearMode bit 0 replaces red, green and blue, bit 1
// alpha; the other bits of each pixel stay. Floating-point images are refused.
void Clear(const ImageReference& image, const ColorRGBA& color, int32_t clearMode);

// The conversion and scaling stages the dispatch routes to.
void Remap(const ImageReference& src, const ImageReference& dst);
void ScaleConvert(const ImageReference& src, const ImageReference& dst, int32_t mode);
void ScaleBilinearFloat(const ImageReference& src, const ImageReference& dst);
void BlitFloat(const ImageReference& src, const ImageReference& dst, int32_t mode);
} // namespace Blitter
