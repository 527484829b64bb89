// Decoding and encoding 1024² images through the image-conversion module
// against the raw libraries in the same run (goals: at least 0.9× their
// speed each):
//   - a 1024² RGBA PNG through LoadImageIntoTexture (into a texture of that
//     size, so the storage is reused) / libpng's png_read_image into a buffer;
//   - a 1024² baseline JPEG (quality 95) / libjpeg-turbo's scanline loop;
//   - EncodeImageToPNG of a 1024² RGB24 image / a raw libpng write at level 1.
// The picture is gradients with noise, so both compressors have real work;
// the files are made as the module's tests make theirs.
#include <benchmark/benchmark.h>
#include <png.h>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <vector>
#include "Modules/ImageConversion/Public/ImageConversion.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "tests/Modules/ImageConversion/ImageFixtures.h"
#include "bench/Modules/ImageConversion/LibpngRowWriter.h"

namespace
{
// Measures the image module and the raw codec libraries on identical input. Picture makes the
// pixels, and the functions that return the pictures and files build each once and hand the same
// bytes to both sides. The loading benchmarks share LoadRepeatedly, which starts the object model
// through StartTextures and decodes into one texture; their counterparts call RawPNGRead and
// RawJPEGRead, which store rows bottom-up. Encoding sets EncodeImageToPNG against RawPNGWrite,
// which is also offered outside this file through the function at the end.
constexpr uint32_t kSide = 1024;

// Needs at least 3 components, since three bytes are written per pixel. The noise has a fixed seed
// and moves one step per pixel whatever the component count, so the RGB and RGBA pictures have
// equal colours and each run gets the same image.
std::vector<uint8_t> Picture(int components)
{
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * components);
    uint32_t noise = 1;
    for (uint32_t y = 0; y < kSide; ++y)
    {
        for (uint32_t x = 0; x < kSide; ++x)
        {
            noise = noise * 1664525u + 1013904223u;
            uint8_t* pixel = pixels.data() + (size_t(y) * kSide + x) * components;
            // The top three bits add 0 to 7, and the cast wraps: at x = 1023 with noise 7, 255 + 7
            // = 262 is stored as 6. The first pixel of the picture comes out as (1, 3, 0), with
            // alpha 255 when there is one.
            pixel[0] = uint8_t(x / 4 + (noise >> 29));
            pixel[1] = uint8_t(y / 4 + (noise >> 28 & 3));
            pixel[2] = uint8_t((x + y) / 8);
            if (components == 4)
                pixel[3] = uint8_t(255 - x / 8);
        }
    }
    return pixels;
}

// libpng calls this for each piece of output; the io pointer is the vector given to
// png_set_write_fn. Bytes are appended, so the vector should start empty.
void AppendToVector(png_structp png, png_bytep data, size_t count)
{
    auto& out = *static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out.insert(out.end(), data, data + count);
}

// Passing null instead would make libpng use its default flush, which treats the io pointer as a
// FILE.
void NoFlush(png_structp)
{
}

// The raw write: no object with a destructor between setjmp and the calls.
bool RawPNGWrite(const uint8_t* pixels, uint32_t width, uint32_t height, int components, int level, std::vector<uint8_t>* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error jumps back here and the function returns false. png and info are set before
    // this point and not reassigned before a jump, so their values still hold for the clean-up.
    // The output belongs to the caller and may then contain part of a file.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, &AppendToVector, &NoFlush);
    png_set_compression_level(png, level);
    // A component count other than 4 is written as RGB, and rows must be packed without padding.
    png_set_IHDR(png, info, width, height, 8, components == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t row = 0; row < height; ++row)
        png_write_row(png, pixels + size_t(row) * width * components);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct MemoryRead
{
    const uint8_t* data;
    size_t left;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t count)
{
    MemoryRead& source = *static_cast<MemoryRead*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in RawPNGRead, so the copy below never
    // reads past the end of the data.
    if (count > source.left)
        png_error(png, "short");
    std::memcpy(out, source.data, count);
    source.data += count;
    source.left -= count;
}

// The caller supplies the pixel buffer and the row table, which keeps vectors out of the reach of
// the jump. Both must suit an image kSide rows high.
bool RawPNGRead(const std::vector<uint8_t>* file, uint8_t* pixels, png_bytep* rows)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    MemoryRead source{file->data(), file->size()};
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, &ReadFromMemory);
    png_read_info(png, info);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    // Rows are stored last first: with 4096-byte rows, file row 0 goes to offset 4096 * 1023 =
    // 4190208 and row 1023 to offset 0.
    for (uint32_t y = 0; y < kSide; ++y)
        rows[y] = pixels + rowBytes * (kSide - 1 - y);
    png_read_image(png, rows);
    png_read_end(png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void RawJPEGRead(const std::vector<uint8_t>& file, uint8_t* pixels)
{
    jpeg_decompress_struct decompress{};
    jpeg_error_mgr error{};
    // The error manager must be in place before jpeg_create_decompress, which can already report
    // through it. The standard one ends the process on a fatal error, so there is no failure
    // result to return.
    decompress.err = jpeg_std_error(&error);
    jpeg_create_decompress(&decompress);
    jpeg_mem_src(&decompress, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&decompress, TRUE);
    // Set after the header is read, which fills in the default, and before decompression starts,
    // which fixes the output format.
    decompress.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decompress);
    while (decompress.output_scanline < decompress.output_height)
    {
        // jpeg_read_scanlines advances output_scanline, so the target row is worked out anew
        // before each call: scanline 0 goes to row 1023.
        JSAMPROW row = pixels + size_t(kSide - 1 - decompress.output_scanline) * kSide * 3;
        jpeg_read_scanlines(&decompress, &row, 1);
    }
    jpeg_finish_decompress(&decompress);
    jpeg_destroy_decompress(&decompress);
}

bool StartTextures()
{
    // The static runs the start-up once per process and keeps its result, so a failed start is
    // reported again to later callers and not retried.
    static const bool sStarted = [] {
        InitializeBaseObjectModule();
        FillNullDeviceCaps();
        if (!StartObjectModelClasses())
            return false;
        GfxDeviceNull* device = new GfxDeviceNull();
        device->SetLogging(false);
        SetRealGfxDevice(device);
        SetGfxDevice(device);
        return true;
    }();
    return sStarted;
}

const std::vector<uint8_t>& RGBAPicture()
{
    static const std::vector<uint8_t> picture = Picture(4);
    return picture;
}

const std::vector<uint8_t>& RGBPicture()
{
    static const std::vector<uint8_t> picture = Picture(3);
    return picture;
}

const std::vector<uint8_t>& PNGFile()
{
    static const std::vector<uint8_t> file = [] {
        PNGFixture png;
        png.width = png.height = kSide;
        png.rows = RGBAPicture();
        return MakePNG(png);
    }();
    return file;
}

const std::vector<uint8_t>& JPEGFile()
{
    static const std::vector<uint8_t> file = MakeJPEG(kSide, kSide, 3, RGBPicture());
    return file;
}

void LoadRepeatedly(benchmark::State& state, const std::vector<uint8_t>& file)
{
    // Must come before the texture is created, because texture objects need the started classes
    // and a device.
    if (!StartTextures())
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    // One texture serves all passes, so its storage can be reused after the first load.
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    for (auto _ : state)
    {
        if (!LoadImageIntoTexture(*texture, file.data(), file.size(), false, false))
        {
            state.SkipWithError("the image did not load");
            break;
        }
        benchmark::ClobberMemory();
    }
    // Counts compressed file bytes, as the libpng and libjpeg loops do, so the throughputs can be
    // compared directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    DestroySingleObject(texture);
}

void BM_LoadPNGIntoTexture(benchmark::State& state)
{
    LoadRepeatedly(state, PNGFile());
}
BENCHMARK(BM_LoadPNGIntoTexture)->Unit(benchmark::kMillisecond);

void BM_LibpngReadImage(benchmark::State& state)
{
    const std::vector<uint8_t>& file = PNGFile();
    // The pixel buffer and row table are allocated once, matching the reused texture on the
    // module's side.
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    std::vector<png_bytep> rows(kSide);
    for (auto _ : state)
    {
        if (!RawPNGRead(&file, pixels.data(), rows.data()))
            state.SkipWithError("libpng failed");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_LibpngReadImage)->Unit(benchmark::kMillisecond);

void BM_LoadJPEGIntoTexture(benchmark::State& state)
{
    LoadRepeatedly(state, JPEGFile());
}
BENCHMARK(BM_LoadJPEGIntoTexture)->Unit(benchmark::kMillisecond);

void BM_LibjpegScanlineLoop(benchmark::State& state)
{
    const std::vector<uint8_t>& file = JPEGFile();
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 3);
    for (auto _ : state)
    {
        RawJPEGRead(file, pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_LibjpegScanlineLoop)->Unit(benchmark::kMillisecond);

void BM_EncodeImageToPNG(benchmark::State& state)
{
    const std::vector<uint8_t>& rgb = RGBPicture();
    // A row is 1024 * 3 = 3072 bytes. The cast is there to fit the pointer type; the picture is
    // shared with the libpng benchmark, so its pixels must stay unchanged.
    const ImageReference image{int32_t(kSide), int32_t(kSide), int32_t(kSide * 3), kTexFormatRGB24, const_cast<uint8_t*>(rgb.data())};
    for (auto _ : state)
    {
        dynamic_array<uint8_t> png(kMemTempAlloc);
        if (!EncodeImageToPNG(image, png))
            state.SkipWithError("encoding failed");
        benchmark::DoNotOptimize(png.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgb.size()));
}
BENCHMARK(BM_EncodeImageToPNG)->Unit(benchmark::kMillisecond);

void BM_LibpngWriteLevel1(benchmark::State& state)
{
    const std::vector<uint8_t>& rgb = RGBPicture();
    for (auto _ : state)
    {
        // A new output vector per pass, like the module's array, so growing it is timed on both
        // sides.
        std::vector<uint8_t> png;
        if (!RawPNGWrite(rgb.data(), kSide, kSide, 3, 1, &png))
            state.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(png.data());
    }
    // Encoding counts the raw pixels, 1024 * 1024 * 3 = 3145728 bytes per pass, not the size of
    // the PNG.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgb.size()));
}
BENCHMARK(BM_LibpngWriteLevel1)->Unit(benchmark::kMillisecond);
} // namespace

// Stands outside the unnamed namespace so that other source files can link to the same raw writer.
bool WritePNGWithLibpngRows(const uint8_t* pixels, uint32_t width, uint32_t height, int components, int level, std::vector<uint8_t>* out)
{
    return RawPNGWrite(pixels, width, height, components, level, out);
}
