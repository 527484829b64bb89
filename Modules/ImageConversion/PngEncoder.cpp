/*
 * Encodes an image as PNG in memory by driving libpng, whose write callback appends each chunk to
 * the caller's array. EncodeImageToPNG picks RGBA32 or RGB24, converts into a temporary image when
 * the source has another format, and passes the result to WritePngRows. Errors inside libpng jump
 * back into WritePngRows and come out as false. The file variant encodes into a temporary array
 * and writes it only after encoding has succeeded.
 */
#include <png.h>
#include <algorithm>
#include <csetjmp>
#include "Modules/ImageConversion/Public/ImageConversion.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/File/FileUtilities.h"

namespace
{
constexpr size_t kInitialOutputCapacity = 4096;
constexpr int kCompressionLevel = 1;

void AppendPngData(png_structp png, png_bytep data, size_t count)
{
    dynamic_array<uint8_t>& output = *static_cast<dynamic_array<uint8_t>*>(png_get_io_ptr(png));
    // With 4,096 bytes full and 100 more arriving, needed is 4,196 and the reserve asks for 6,144.
    // A chunk larger than the half step gets exactly what it needs.
    const size_t needed = output.size() + count;
    if (needed > output.capacity())
        output.reserve(std::max(needed, output.capacity() + output.capacity() / 2), true);
    output.insert(output.end(), data, count);
}

// Bytes are already in memory, so there is nothing to flush. The function must still exist, since
// a null flush makes libpng use its stdio one, which takes the io pointer for a FILE.
void FlushPngData(png_structp)
{
}

// libpng requires that an error handler does not return. The jump lands at the setjmp in
// WritePngRows, which must therefore still be on the stack.
[[noreturn]] void OnPngWriteError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnPngWriteWarning(png_structp, png_const_charp)
{
}

// The library's part: this frame holds no object with a destructor, so the
// error jump leaves nothing behind. An 8-bit RGB24 or RGBA32 image.
bool WritePngRows(const ImageReference& image, int colorType, dynamic_array<uint8_t>& output)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnPngWriteError, &OnPngWriteWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // This is zero on the first pass and 1 after an error jump. It has to come before the calls
    // below, because each of them may raise an error. Bytes appended before the error stay in
    // output.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &output, &AppendPngData, &FlushPngData);
    png_set_compression_level(png, kCompressionLevel);
    const png_uint_32 width = png_uint_32(image.GetWidth());
    // The row loop counts from height down to 1 and subtracts 1 for the address, so the unsigned
    // counter never wraps: height 3 writes rows 2, 1, 0.
    const png_uint_32 height = png_uint_32(image.GetHeight());
    png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Stored rows are bottom-up; the file's first row is the image's last.
    for (png_uint_32 row = height; row > 0; --row)
        png_write_row(png, image.GetPixels() + size_t(image.GetRowBytes()) * (row - 1));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

bool EncodeImageToPNG(const ImageReference& image, dynamic_array<uint8_t>& output)
{
    if (!image.GetPixels() || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return false;
    const bool alpha = TextureFormatHasAlpha(image.GetFormat());
    const int32_t format = alpha ? kTexFormatRGBA32 : kTexFormatRGB24;
    // The array may already hold the caller's bytes. PNG data goes after them, so success is
    // measured against this size and not against zero.
    const size_t before = output.size();
    if (output.capacity() < kInitialOutputCapacity)
        output.reserve(kInitialOutputCapacity, true);
    const int colorType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    bool written = false;
    if (image.GetFormat() == format)
    {
        written = WritePngRows(image, colorType, output);
    }
    else
    {
        // The temporary lives in this frame, not in the one libpng jumps to, so its destructor
        // runs after a failed write too.
        Image converted(image.GetWidth(), image.GetHeight(), format);
        converted.BlitImage(image, kScaleNone);
        written = WritePngRows(converted, colorType, output);
    }
    return written && output.size() > before;
}

bool EncodeImageToPNGFile(const ImageReference& image, const char* path)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!path || !EncodeImageToPNG(image, bytes))
        return false;
    return WriteBytesToFile(bytes.data(), bytes.size(), path);
}
