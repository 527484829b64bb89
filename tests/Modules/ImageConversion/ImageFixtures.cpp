/*
 * Builds small PNG and JPEG files in memory by driving libpng and libjpeg, with the finished bytes
 * returned in a vector. The PNG path hands a list of row pointers to a helper that libpng may
 * leave by longjmp, and an empty result marks failure. The two declaring functions first make a
 * tiny valid file this way, then overwrite the size fields in its header at fixed offsets.
 */
#include "tests/Modules/ImageConversion/ImageFixtures.h"
#include <png.h>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <zlib.h>

namespace
{
// libpng calls this with each run of encoded bytes; the io pointer is the vector that WritePNGInto
// passed to png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, size_t count)
{
    auto& out = *static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out.insert(out.end(), data, data + count);
}

void NoFlush(png_structp)
{
}

// Holds no object with a destructor between the setjmp and the library calls.
bool WritePNGInto(const PNGFixture& fixture, png_bytep* rows, std::vector<uint8_t>* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error jumps back here with a nonzero value, so the one cleanup serves a failure in
    // any call below.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, &AppendBytes, &NoFlush);
    png_set_IHDR(png, info, fixture.width, fixture.height, fixture.bitDepth, fixture.colorType,
                 fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!fixture.palette.empty())
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(fixture.palette.data()), int(fixture.palette.size() / 3));
    if (!fixture.paletteAlpha.empty())
        png_set_tRNS(png, info, fixture.paletteAlpha.data(), int(fixture.paletteAlpha.size()), nullptr);
    png_write_info(png, info);
    // Rows are packed, so the stride comes from libpng: 10 grey pixels of 1 bit take 2 bytes.
    // fixture.rows must hold height times this many.
    const size_t rowBytes = png_get_rowbytes(png, info);
    for (uint32_t y = 0; y < fixture.height; ++y)
        rows[y] = const_cast<png_bytep>(fixture.rows.data() + rowBytes * y);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

std::vector<uint8_t> MakePNG(const PNGFixture& fixture)
{
    std::vector<uint8_t> out;
    // Lives in this frame, not in the helper, so a jump out of libpng skips no destructor.
    std::vector<png_bytep> rows(fixture.height);
    // A failure can come after some bytes were appended; clearing them keeps a partial file from
    // looking like a result.
    if (!WritePNGInto(fixture, rows.data(), &out))
        out.clear();
    return out;
}

std::vector<uint8_t> MakeJPEG(uint32_t width, uint32_t height, int components, const std::vector<uint8_t>& pixels)
{
    jpeg_compress_struct compress{};
    jpeg_error_mgr error{};
    compress.err = jpeg_std_error(&error);
    jpeg_create_compress(&compress);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer the library allocates the memory itself, and the caller frees it. The
    // final pointer and size are set by jpeg_finish_compress, so the copy must come after it.
    jpeg_mem_dest(&compress, &buffer, &size);
    compress.image_width = width;
    compress.image_height = height;
    compress.input_components = components;
    compress.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, 95, TRUE);
    jpeg_start_compress(&compress, TRUE);
    while (compress.next_scanline < height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(compress.next_scanline) * width * components);
        jpeg_write_scanlines(&compress, &row, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

namespace
{
// Writes the low bytes of value, highest first: 0x0102 with 2 bytes shifts by 8, then 0, and
// stores 01 02.
void StoreBigEndian(uint8_t* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = uint8_t(value >> (8 * (bytes - 1 - i)));
}
} // namespace

std::vector<uint8_t> MakePNGDeclaring(uint32_t width, uint32_t height)
{
    PNGFixture fixture;
    fixture.colorType = PNG_COLOR_TYPE_GRAY;
    fixture.rows = {7};
    std::vector<uint8_t> file = MakePNG(fixture);
    // Signature (8), IHDR length and type (8), then width and height; the
    // chunk's CRC over type and data follows its 13 data bytes.
    StoreBigEndian(file.data() + 16, width, 4);
    StoreBigEndian(file.data() + 20, height, 4);
    // Must follow both stores: the sum covers the 4 type bytes and 13 data bytes at 12 to 28,
    // which puts the CRC itself at 29.
    StoreBigEndian(file.data() + 29, uint32_t(crc32(0, file.data() + 12, 17)), 4);
    return file;
}

std::vector<uint8_t> MakeJPEGDeclaring(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> file = MakeJPEG(8, 8, 1, std::vector<uint8_t>(64, 100));
    // The baseline frame header: FF C0, length (2), precision (1), height, width.
    for (size_t i = 0; i + 9 <= file.size(); ++i)
    {
        if (file[i] == 0xFF && file[i + 1] == 0xC0)
        {
            // Marker, length and precision take 5 bytes, so height is at i + 5 and width at i + 7.
            // The loop bound of 9 bytes keeps both stores inside the file. Each field has 16 bits,
            // so 65536 would be stored as 0.
            StoreBigEndian(file.data() + i + 5, height, 2);
            StoreBigEndian(file.data() + i + 7, width, 2);
            break;
        }
    }
    return file;
}
