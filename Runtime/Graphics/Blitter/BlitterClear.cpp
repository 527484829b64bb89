/*
 * Fills an image with one colour by building the packed pixel value once and merging it into each
 * pixel. Colour components are moved to the format's bit fields, then limited to the channels the
 * clear mode selects. A row routine chosen by pixel size writes that value and keeps the remaining
 * bits.
 */
#include <bit>
#include "Runtime/Graphics/Blitter/Blitter.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kBlitterClearFile = "Runtime/Graphics/Blitter/BlitterClear";

// Places the 8-bit component whose top bit is topBit of colour so that its top
// bit lands on the field's top bit; the field keeps the component's top bits.
uint32_t PlaceComponent(uint32_t colour, uint32_t mask, int32_t topBit)
{
    // An empty mask has no top bit to align with, and the shifts below need one.
    if (mask == 0)
        return 0;
    // Mask 0xF800 has its top bit at 15, so red 0x9C moves up 8 to 0x9C00 and is cut to 0x9800.
    // The window moves along with it and strips the neighbouring components.
    const int32_t fieldTop = 31 - std::countl_zero(mask);
    const uint32_t window = 0xFFu << (topBit - 7);
    if (fieldTop > topBit)
        return (colour << (fieldTop - topBit)) & mask & (window << (fieldTop - topBit));
    return (colour >> (topBit - fieldTop)) & mask & (window >> (topBit - fieldTop));
}

template <size_t Bytes>
void ClearRow(uint8_t* row, int32_t width, uint32_t value, uint32_t keepMask)
{
    for (int32_t i = 0; i < width; ++i, row += Bytes)
    {
        // Assembled byte by byte, so the masks fit on any byte order, rows need no alignment and a
        // 3-byte pixel never touches a fourth byte.
        uint32_t p = 0;
        for (size_t k = 0; k < Bytes; ++k)
            p |= uint32_t(row[k]) << (8 * k);
        p = value | (keepMask & p);
        for (size_t k = 0; k < Bytes; ++k)
            row[k] = uint8_t(p >> (8 * k));
    }
}
} // namespace

namespace Blitter
{
void Clear(const ImageReference& image, const ColorRGBA& color, int32_t clearMode)
{
    if (IsFloatBlitFormat(image.GetFormat()))
    {
        SubmitLogEntry(MakeLogEntry("Clearing float images not supported in player", kLogModeError, kBlitterClearFile,
                                    __LINE__));
        return;
    }
    if (image.GetPixels() == nullptr || image.GetHeight() <= 0 || image.GetWidth() <= 0)
        return;
    const BlitFormatDesc& d = GetBlitFormatDesc(image.GetFormat());
    const uint32_t c = color.GetUInt32();
    uint32_t value = PlaceComponent(c, d.redMask, 7) | PlaceComponent(c, d.greenMask, 15) |
                     PlaceComponent(c, d.blueMask, 23);
    if (d.alphaMask != 0)
    {
        // Alpha starts at bit 31, so it only moves down: mask 0xF000 gives s = 16, and alpha 0xC8
        // becomes 0xC000. A zero mask would make this a shift by 32, which is undefined.
        const int32_t s = std::countl_zero(d.alphaMask);
        value |= d.alphaMask & (0xFF000000u >> s) & (c >> s);
    }
    const uint32_t written = ((clearMode & 1) ? d.redMask | d.greenMask | d.blueMask : 0) |
                             ((clearMode & 2) ? d.alphaMask : 0);
    // ClearRow ORs the value in, so a bit outside the written channels would leak into the kept
    // ones.
    value &= written;
    void (*clearRow)(uint8_t*, int32_t, uint32_t, uint32_t) = nullptr;
    switch (d.bytesPerPixel)
    {
        case 1: clearRow = ClearRow<1>; break;
        case 2: clearRow = ClearRow<2>; break;
        case 3: clearRow = ClearRow<3>; break;
        case 4: clearRow = ClearRow<4>; break;
        default: return;
    }
    for (int32_t r = 0; r < image.GetHeight(); ++r)
        clearRow(image.GetPixels() + int64_t(r) * image.GetRowBytes(), image.GetWidth(), value, ~written);
}
} // namespace Blitter
