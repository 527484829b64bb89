/*
 * Decodes PNG data with libpng into rows of 8-bit, four-channel pixels. ReadImageInfo creates the
 * library's records and reads up to the pixel data; DecodePixels then registers the conversions,
 * checks the row size and reads the rows, so it needs a successful ReadImageInfo first. Once a
 * method has armed its setjmp, an error from the library or from png_error jumps back there and
 * ends in Fail, which frees the records and any row table.
 */
#include <png.h>
#include <csetjmp>
#include "Modules/ImageConversion/ImageDecoder.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace
{
const char kSourceFile[] = "Modules/ImageConversion/PngDecoder";
constexpr double kScreenGamma = 2.0;

// Errors jump back to the decoder's setjmp; the message stays with the decoder.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message)
{
    static_cast<ImageDecoder*>(png_get_error_ptr(png))->SetFailed(message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp)
{
}

void ReadPngData(png_structp png, png_bytep destination, size_t count)
{
    // A short read is an error here, where the JPEG source adds an end marker instead.
    if (static_cast<ImageDecoder*>(png_get_io_ptr(png))->ReadBytes(destination, count) != count)
        png_error(png, "Read Error");
}

// The transformations to 8-bit pixels of the asked format; false for a
// format the decoder does not write.
bool SetPngTransforms(png_structp png, png_infop info, int32_t textureFormat)
{
    const png_byte colorType = png_get_color_type(png, info);
    // A tRNS chunk counts as alpha because DecodePixels turns it into one. The filler is added
    // only when the file has neither, so the pixels have four channels either way.
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    switch (textureFormat)
    {
        case kTexFormatBGRA32:
            png_set_bgr(png);
            if (!hasAlpha)
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            break;
        case kTexFormatARGB32:
            // The library delivers alpha last, and ARGB32 needs it first.
            if (hasAlpha)
                png_set_swap_alpha(png);
            else
                png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
            break;
        case kTexFormatRGBA32:
            if (!hasAlpha)
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            break;
        default:
            return false;
    }
    png_set_strip_16(png);
    png_set_packing(png);
    return true;
}
} // namespace

PngDecoder::~PngDecoder()
{
    Destroy();
}

void PngDecoder::Destroy()
{
    // Still set only when an error cut DecodePixels short; on success it frees the table itself.
    if (m_Rows)
    {
        FreeMemory(m_Rows, kMemTempAlloc);
        m_Rows = nullptr;
    }
    if (!m_Png)
        return;
    png_structp png = static_cast<png_structp>(m_Png);
    png_infop info = static_cast<png_infop>(m_Info);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    m_Png = nullptr;
    m_Info = nullptr;
}

bool PngDecoder::Fail()
{
    SetFailed("PNG decoding failed");
    Destroy();
    return false;
}

bool PngDecoder::ReadImageInfo()
{
    if (m_Failed)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &OnPngError, &OnPngWarning);
    m_Png = png;
    if (!png)
        return Fail();
    png_infop info = png_create_info_struct(png);
    m_Info = info;
    if (!info)
        return Fail();
    png_set_read_fn(png, this, &ReadPngData);
    // Set before the header is read, so that a larger side raises an error inside png_read_info.
    png_set_user_limits(png, kMaxDecodedImageSize, kMaxDecodedImageSize);
    if (setjmp(png_jmpbuf(png)))
        return Fail();
    png_read_info(png, info);
    m_Width = png_get_image_width(png, info);
    m_Height = png_get_image_height(png, info);
    return true;
}

bool PngDecoder::DecodePixels(uint8_t* destination, size_t rowBytes, bool flipVertically, int32_t textureFormat)
{
    if (m_Failed || !m_Png)
        return false;
    png_structp png = static_cast<png_structp>(m_Png);
    png_infop info = static_cast<png_infop>(m_Info);
    // Armed anew, since the frame of the setjmp in ReadImageInfo is gone.
    if (setjmp(png_jmpbuf(png)))
        return Fail();
    if (!SetPngTransforms(png, info, textureFormat))
    {
        SetFailed("the PNG decoder writes no pixels of that format");
        Destroy();
        return false;
    }
    // Comes after png_read_info, so the chunks ahead of the pixel data have already had the
    // library's default CRC handling.
    if (!m_StrictCRC)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    const png_byte colorType = png_get_color_type(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    // Scales the samples to the full range: a 4-bit grey of 15 becomes 255.
    if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double fileGamma = 0.0;
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, kScreenGamma, fileGamma);
    // Seven for an Adam7 interlaced file, otherwise one.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The size after the conversions, which png_read_update_info has just worked out: 100 pixels
    // take 400 bytes.
    if (png_get_rowbytes(png, info) > rowBytes)
        png_error(png, "the decoded rows are wider than the destination");

    // Kept in a member rather than a local so that Destroy can free it after a jump out of
    // png_read_rows.
    m_Rows = static_cast<uint8_t**>(AllocateMemory(sizeof(uint8_t*) * m_Height, alignof(uint8_t*), kMemTempAlloc, 0, kSourceFile, __LINE__));
    if (!m_Rows)
        png_error(png, "out of memory for the row table");
    for (uint32_t i = 0; i < m_Height; ++i)
        m_Rows[i] = destination + rowBytes * (flipVertically ? m_Height - 1 - i : i);
    // Each pass goes over the same rows and fills in more of their pixels, which is why the whole
    // table is needed.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, m_Rows, nullptr, m_Height);
    FreeMemory(m_Rows, kMemTempAlloc);
    // Cleared before png_read_end, which can still fail; Fail would otherwise free the table a
    // second time.
    m_Rows = nullptr;
    png_read_end(png, info);
    return true;
}
