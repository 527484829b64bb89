// PNG and JPEG bytes into textures (the decoder by the first byte, rows
// bottom-up, the placeholder, one logged line and false for what does not
// decode) and images into PNG bytes and files.
#include <gtest/gtest.h>
#include <png.h>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "Modules/ImageConversion/Public/ImageConversion.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "tests/Modules/ImageConversion/ImageFixtures.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/SanitizerBuild.h"

namespace ImageConversionTests
{
// The longest side the loader accepts; the tests use it as it stands and with 1 added.
constexpr uint32_t kSideLimit = 16384;

// The module's own lines (the allocator may log its own once per process).
std::vector<CapturedLogEntry> LoadLines(const ScopedLogCapture& log)
{
    // The rfind with position 0 is a starts-with test on the source path, which leaves out lines
    // from other modules.
    std::vector<CapturedLogEntry> lines;
    for (const CapturedLogEntry& entry : log.Entries())
    {
        if (entry.file.rfind("Modules/ImageConversion/", 0) == 0)
            lines.push_back(entry);
    }
    return lines;
}

// Most loads here go through Load with both options off and are read back with Pixels, bottom row
// first. A failed load is recognised by PlaceholderBytes.
class ImageConversionTest : public TextureDeviceTest
{
protected:
    Texture2D* NewTexture() { return NewRegisteredObject<Texture2D>(); }

    static bool Load(Texture2D& texture, const std::vector<uint8_t>& bytes)
    {
        // The first flag asks for compression, the second drops the readable copy after loading;
        // LoadOptionsCompressionAndTheUpload covers both.
        return LoadImageIntoTexture(texture, bytes.data(), bytes.size(), false, false);
    }
    // Bytes of level 0, bottom row first.
    static std::vector<uint8_t> Pixels(const Texture2D& texture)
    {
        // A texture without pixel data gives an empty vector, so a comparison fails instead of
        // reading through null.
        const SharedTextureData* data = texture.GetPixelData();
        if (!data)
            return {};
        const size_t size = size_t(texture.GetDataWidth()) * texture.GetDataHeight() * GetBytesPerPixel(texture.GetTextureFormat());
        return std::vector<uint8_t>(data->data.data(), data->data.data() + size);
    }
    static std::vector<uint8_t> PlaceholderBytes()
    {
        const uint8_t* pixels = GetImageLoadPlaceholder();
        return std::vector<uint8_t>(pixels, pixels + 192);
    }
};

// Top row red and opaque, bottom row green at half alpha.
std::vector<uint8_t> OneByTwoRGBA()
{
    PNGFixture png;
    // The fixture's rows run from the file's top, so red comes first here and last in the loaded
    // texture.
    png.height = 2;
    png.rows = {255, 0, 0, 255, 0, 255, 0, 128};
    return MakePNG(png);
}

TEST_F(ImageConversionTest, ThePlaceholderIsTheRedQuestionMark)
{
    // Bottom row first, as in a texture: the first two rows are the dot, the last one the top of
    // the curve.
    const char* const rows[8] = {"WWWRRWWW", "WWWRRWWW", "WWWWWWWW", "WWWRRWWW", "WWWWRRWW", "WRRWWRRW", "WRRWWRRW", "WWRRRRWW"};
    const uint8_t* pixels = GetImageLoadPlaceholder();
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            const uint8_t* pixel = pixels + (y * 8 + x) * 3;
            const uint8_t other = rows[y][x] == 'W' ? 255 : 0;
            ASSERT_EQ(pixel[0], 255) << x << ", " << y;
            ASSERT_EQ(pixel[1], other) << x << ", " << y;
            ASSERT_EQ(pixel[2], other) << x << ", " << y;
        }
    }
}

TEST_F(ImageConversionTest, WhatDoesNotDecodeLeavesThePlaceholderOneLineAndFalse)
{
    std::vector<uint8_t> truncatedPNG = OneByTwoRGBA();
    // 20 bytes are the closing 12-byte IEND chunk and 8 more, so the chunk before it ends early
    // too.
    truncatedPNG.resize(truncatedPNG.size() - 20);
    PNGFixture wide;
    // One pixel too wide at one byte a pixel: the file stays small and its header alone has to be
    // refused.
    wide.width = kSideLimit + 1;
    wide.colorType = PNG_COLOR_TYPE_GRAY;
    wide.rows.assign(wide.width, 7);
    std::vector<uint8_t> wideJPEGPixels(size_t(kSideLimit + 1) * 8, 100);
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        // A part of the message is enough, since the rest of the line may come from the decoding
        // library.
        const char* reason;
    } cases[] = {
        {"no bytes", {}, "there are no bytes"},
        {"neither format", {0x47, 0x49, 0x46, 0x38}, "neither PNG nor JPEG (first byte 0x47)"},
        {"0xFF but no JPEG, and no PNG tried", {0xFF, 0x89, 'P', 'N', 'G', 0, 0, 0}, "Not a JPEG file"},
        {"a truncated PNG", truncatedPNG, "Read Error"},
        {"a PNG header above 16384", MakePNG(wide), "Invalid IHDR data"},
        {"a JPEG header above 16384", MakeJPEG(kSideLimit + 1, 8, 1, wideJPEGPixels), "a side must be 1 to 16384"},
    };
    for (const auto& c : cases)
    {
        // A fresh texture for each case, so that the placeholder found in it was put there by this
        // load.
        Texture2D* texture = NewTexture();
        texture->SetName("Picture");
        ScopedLogCapture log;
        EXPECT_FALSE(Load(*texture, c.bytes)) << c.what;
        const std::vector<CapturedLogEntry> lines = LoadLines(log);
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_NE(lines[0].message.find("Could not load the image into texture 'Picture': "), std::string::npos) << c.what;
        EXPECT_NE(lines[0].message.find(c.reason), std::string::npos) << c.what << ": " << lines[0].message;
        EXPECT_EQ(lines[0].instanceID, texture->GetInstanceID()) << c.what;
        EXPECT_EQ(texture->GetDataWidth(), 8) << c.what;
        EXPECT_EQ(texture->GetDataHeight(), 8) << c.what;
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24) << c.what;
        EXPECT_EQ(Pixels(*texture), PlaceholderBytes()) << c.what;
    }
}

// The address space the process holds now, in bytes.
size_t CurrentAddressSpace()
{
    // The first number in statm is the total program size in pages. If it cannot be read, the
    // result is 0.
    FILE* statm = fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm)
    {
        if (fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        fclose(statm);
    }
    return size_t(pages) * size_t(sysconf(_SC_PAGESIZE));
}

TEST_F(ImageConversionTest, AHeaderThatAsksForMoreMemoryThanTheProcessMayHaveLeavesThePlaceholder)
{
    if (kSanitizerBuild)
        GTEST_SKIP() << "the sanitizer's shadow memory leaves no room for an address-space limit";
    // Tiny files whose headers declare the largest size allowed: 1 GiB of
    // ARGB32, 768 MiB of RGB24, for a process that may grow by 256 MiB.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"PNG", MakePNGDeclaring(kSideLimit, kSideLimit)},
        {"JPEG", MakeJPEGDeclaring(kSideLimit, kSideLimit)},
    };
    // Carries the child's findings to the parent: test checks made in a forked child would be lost
    // with it.
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    // The limit is set in a child because a lowered hard limit cannot be raised again by an
    // ordinary process and would hold for the tests that follow.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        // One line per case: "width height format loaded|lines|message".
        close(report[0]);
        // Taken in the child, on top of what it already holds: 256 << 20 is 268,435,456 bytes,
        // less than either picture needs for its pixels.
        const size_t limit = CurrentAddressSpace() + (size_t(256) << 20);
        const rlimit addressSpace{limit, limit};
        // _exit leaves at once, without the exit handlers and buffered output inherited from the
        // parent. Code 3 means no limit was set, 4 that the report was not written.
        if (setrlimit(RLIMIT_AS, &addressSpace) != 0)
            _exit(3);
        std::string text;
        for (const auto& c : cases)
        {
            Texture2D* texture = NewTexture();
            texture->SetName("Huge");
            ScopedLogCapture log;
            const bool loaded = Load(*texture, c.bytes);
            const std::vector<CapturedLogEntry> lines = LoadLines(log);
            text += std::to_string(texture->GetDataWidth()) + " " + std::to_string(texture->GetDataHeight()) + " " +
                    std::to_string(texture->GetTextureFormat()) + " " + (loaded ? "loaded" : "refused") + "|" +
                    std::to_string(lines.size()) + "|" + (lines.empty() ? "" : lines[0].message) + "|" +
                    (Pixels(*texture) == PlaceholderBytes() ? "placeholder" : "other pixels") + "\n";
        }
        const bool written = write(report[1], text.data(), text.size()) == ssize_t(text.size());
        _exit(written ? 0 : 4);
    }
    // The parent's copy of the write end has to go, or the read loop would wait for an end of file
    // that does not come.
    close(report[1]);
    std::string text;
    char buffer[512];
    // Reads to the end before waiting for the child, so a full pipe cannot hold both up.
    for (ssize_t count; (count = read(report[0], buffer, sizeof(buffer))) > 0;)
        text.append(buffer, size_t(count));
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "; it reported:\n"
                                   << text;
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // PNG and JPEG must give the same line, since both end in the RGB24 placeholder, whatever
    // format the picture would have had.
    const std::string expected = "8 8 " + std::to_string(kTexFormatRGB24) + " refused|1|Could not load the image into texture 'Huge': no memory for the texture's 16384 x 16384 pixels|placeholder\n";
    EXPECT_EQ(text, expected + expected);
}

TEST_F(ImageConversionTest, PNGsLoadIntoARGB32RowsFlipped)
{
    PNGFixture grey;
    grey.width = 2;
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    grey.bitDepth = 4;
    // Two pixels in one byte, 3 and 0xC. Multiplied by 17 to fill 8 bits, they become 0x33 and
    // 0xCC.
    grey.rows = {0x3C};
    PNGFixture palette;
    palette.width = 2;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    // Indices into the palette: 0 is (10, 20, 30) with alpha 255, 1 is (40, 50, 60) with alpha
    // 0x40.
    palette.rows = {0, 1};
    palette.palette = {10, 20, 30, 40, 50, 60};
    palette.paletteAlpha = {255, 0x40};
    PNGFixture deep;
    deep.colorType = PNG_COLOR_TYPE_RGB;
    deep.bitDepth = 16;
    // Three big-endian samples, of which the high bytes 0x12, 0x56 and 0x9A are kept.
    deep.rows = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    PNGFixture interlaced;
    // 3 x 3 is enough for the pixels to be spread over several interlacing passes, so the picture
    // has to be put together from them.
    interlaced.width = 3;
    interlaced.height = 3;
    interlaced.colorType = PNG_COLOR_TYPE_GRAY;
    interlaced.interlaced = true;
    interlaced.rows = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t width, height;
        // Alpha first in each pixel and the file's last row first: the interlaced picture starts
        // with 7, 8, 9.
        std::vector<uint8_t> argb;
    } cases[] = {
        {"RGBA, two rows", OneByTwoRGBA(), 1, 2, {128, 0, 255, 0, 255, 255, 0, 0}},
        {"grey 4-bit is opaque RGB", MakePNG(grey), 2, 1, {255, 0x33, 0x33, 0x33, 255, 0xCC, 0xCC, 0xCC}},
        {"a palette with tRNS gives alpha", MakePNG(palette), 2, 1, {255, 10, 20, 30, 0x40, 40, 50, 60}},
        {"16-bit samples become 8", MakePNG(deep), 1, 1, {255, 0x12, 0x56, 0x9A}},
        {"interlaced", MakePNG(interlaced), 3, 3, {255, 7, 7, 7, 255, 8, 8, 8, 255, 9, 9, 9, 255, 4, 4, 4, 255, 5, 5, 5, 255, 6, 6, 6,
                                                   255, 1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3}},
    };
    for (const auto& c : cases)
    {
        Texture2D* texture = NewTexture();
        ScopedLogCapture log;
        ASSERT_TRUE(Load(*texture, c.bytes)) << c.what;
        EXPECT_TRUE(LoadLines(log).empty()) << c.what;
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32) << c.what;
        EXPECT_EQ(texture->GetDataWidth(), c.width) << c.what;
        EXPECT_EQ(texture->GetDataHeight(), c.height) << c.what;
        EXPECT_EQ(Pixels(*texture), c.argb) << c.what;
    }
}

TEST_F(ImageConversionTest, AMatchingTextureKeepsItsDataAndAnotherSizeIsInitialised)
{
    Texture2D* texture = NewTexture();
    // The size and format that the PNG will ask for, so the load can write into this storage.
    ASSERT_TRUE(texture->InitializeStorage(1, 2, kTexFormatARGB32, 0, 1, -1));
    const SharedTextureData* kept = texture->GetPixelData();
    ASSERT_TRUE(Load(*texture, OneByTwoRGBA()));
    EXPECT_EQ(texture->GetPixelData(), kept) << "same size and format: no new storage";
    // Byte 4 is the alpha of the second stored row: 255 for the red pixel, where the green one
    // would give 128.
    EXPECT_EQ(Pixels(*texture)[4], 255) << "the top file row is the texture's last";

    PNGFixture other;
    other.width = 2;
    other.rows = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(Load(*texture, MakePNG(other)));
    EXPECT_EQ(texture->GetDataWidth(), 2);
    EXPECT_EQ(texture->GetDataHeight(), 1);
}

TEST_F(ImageConversionTest, JPEGsLoadIntoRGB24AndATruncatedOneEndsAtTheAddedMarker)
{
    // Top half red, bottom half blue.
    constexpr uint32_t kSide = 16;
    std::vector<uint8_t> pixels(kSide * kSide * 3);
    for (uint32_t y = 0; y < kSide; ++y)
    {
        for (uint32_t x = 0; x < kSide; ++x)
        {
            uint8_t* pixel = pixels.data() + (y * kSide + x) * 3;
            pixel[0] = y < kSide / 2 ? 255 : 0;
            pixel[1] = 0;
            pixel[2] = y < kSide / 2 ? 0 : 255;
        }
    }
    const std::vector<uint8_t> jpeg = MakeJPEG(kSide, kSide, 3, pixels);
    Texture2D* texture = NewTexture();
    ASSERT_TRUE(Load(*texture, jpeg));
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    const std::vector<uint8_t> loaded = Pixels(*texture);
    ASSERT_EQ(loaded.size(), kSide * kSide * 3u);
    // JPEG loses precision, so the channels are held to thresholds and not to exact values. Byte 2
    // is the blue of the bottom-left pixel.
    EXPECT_GT(loaded[2], 200) << "the bottom texture row is the file's last: blue";
    EXPECT_LT(loaded[0], 50);
    EXPECT_GT(loaded[(kSide - 1) * kSide * 3], 200) << "the top one red";

    // A busy picture, so that most of the file is scan data, cut short.
    constexpr uint32_t kBusySide = 64;
    std::vector<uint8_t> busy(kBusySide * kBusySide * 3);
    for (size_t i = 0; i < busy.size(); ++i)
        busy[i] = uint8_t((i * 37) ^ (i >> 5));
    std::vector<uint8_t> cut = MakeJPEG(kBusySide, kBusySide, 3, busy);
    // Three quarters keep the headers and a good part of the scan. Unlike the truncated PNG above,
    // such a file loads at its full size, returns true and logs nothing.
    cut.resize(cut.size() * 3 / 4);
    Texture2D* partial = NewTexture();
    ScopedLogCapture log;
    EXPECT_TRUE(Load(*partial, cut));
    EXPECT_TRUE(LoadLines(log).empty());
    EXPECT_EQ(partial->GetDataWidth(), int32_t(kBusySide));
    EXPECT_EQ(Pixels(*partial).size(), kBusySide * kBusySide * 3u);
}

TEST_F(ImageConversionTest, LoadOptionsCompressionAndTheUpload)
{
    Texture2D* unreadable = NewTexture();
    // The two temporaries live until the call has returned, and the same fixture gives both the
    // same length.
    ASSERT_TRUE(LoadImageIntoTexture(*unreadable, OneByTwoRGBA().data(), OneByTwoRGBA().size(), false, true));
    EXPECT_FALSE(unreadable->IsReadable());
    EXPECT_TRUE(unreadable->IsDataDiscarded());

    // A device that samples DXT5 gets it asked for, and nothing compresses at run time.
    GetGraphicsCaps().formatUsages[GetGraphicsFormat(kTexFormatDXT5, false)] |= 1u;
    Texture2D* compressed = NewTexture();
    ScopedLogCapture log;
    // The result is false without a logged line, which tells this case from a picture that does
    // not decode.
    EXPECT_FALSE(LoadImageIntoTexture(*compressed, OneByTwoRGBA().data(), OneByTwoRGBA().size(), true, false));
    EXPECT_EQ(compressed->GetTextureFormat(), kTexFormatDXT5);
    EXPECT_TRUE(LoadLines(log).empty());

    Texture2D* shown = NewTexture();
    const int32_t uploads = device().Count("upload");
    const uint8_t junk[] = {1, 2, 3};
    EXPECT_FALSE(LoadImageAndApply(*shown, junk, sizeof(junk), false, false));
    EXPECT_EQ(device().Count("upload"), uploads + 1) << "the placeholder goes up";
    EXPECT_TRUE(LoadImageAndApply(*shown, OneByTwoRGBA().data(), OneByTwoRGBA().size(), false, false));
    EXPECT_EQ(device().Count("upload"), uploads + 2);
}

// The colour type byte of a PNG's header.
int ColorTypeOf(const dynamic_array<uint8_t>& png)
{
    // 8 signature bytes, 8 of chunk length and type, 4 each for width and height and 1 for bit
    // depth put the colour type at offset 25. Shorter data gives -1, which matches no colour type.
    return png.size() > 25 ? png[25] : -1;
}

TEST_F(ImageConversionTest, EncodingWritesRGBOrRGBAAndDecodesBackToTheImage)
{
    // Bottom row first: (1,2,3) (4,5,6) at the bottom, (7,8,9) (10,11,12) on top.
    uint8_t rgb[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const ImageReference rgbImage(2, 2, 6, kTexFormatRGB24, rgb);
    dynamic_array<uint8_t> png(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(rgbImage, png));
    EXPECT_EQ(ColorTypeOf(png), PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png.capacity(), 4096u) << "a small image fits the first 4,096 bytes";
    Texture2D* texture = NewTexture();
    ASSERT_TRUE(LoadImageIntoTexture(*texture, png.data(), png.size(), false, false));
    // The bytes keep their order: encoding turns the rows over for the file and loading turns them
    // back. Alpha 255 is added because the file has none.
    EXPECT_EQ(Pixels(*texture), (std::vector<uint8_t>{255, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12}));

    uint8_t argb[] = {10, 1, 2, 3, 20, 4, 5, 6};
    const ImageReference argbImage(2, 1, 8, kTexFormatARGB32, argb);
    dynamic_array<uint8_t> rgba(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(argbImage, rgba));
    EXPECT_EQ(ColorTypeOf(rgba), PNG_COLOR_TYPE_RGB_ALPHA);
    ASSERT_TRUE(LoadImageIntoTexture(*texture, rgba.data(), rgba.size(), false, false));
    EXPECT_EQ(Pixels(*texture), (std::vector<uint8_t>{10, 1, 2, 3, 20, 4, 5, 6})) << "converted to RGBA and back";
}

TEST_F(ImageConversionTest, TheOutputGrowsByHalfItsCapacity)
{
    // Noise does not compress: its PNG is a little larger than its 4,800 bytes.
    Image noise(40, 40, kTexFormatRGB24);
    // A fixed seed gives the same noise in each run. The top byte is taken because the low bits of
    // such a generator repeat soon.
    uint32_t state = 12345;
    for (int64_t i = 0; i < 40 * 40 * 3; ++i)
    {
        state = state * 1664525u + 1013904223u;
        noise.GetPixels()[i] = uint8_t(state >> 24);
    }
    dynamic_array<uint8_t> png(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(noise, png));
    // Between 4,096 and 6,144 bytes the output outgrows its first buffer once and fits the second,
    // 4,096 * 3 / 2. Outside that range the capacity checked below would not come from a single
    // step.
    ASSERT_GT(png.size(), 4096u);
    ASSERT_LE(png.size(), 6144u);
    EXPECT_EQ(png.capacity(), 6144u);

    dynamic_array<uint8_t> large(kMemTempAlloc);
    // Reserved beyond what the PNG needs, so a writer that set its own starting capacity would
    // show.
    large.reserve(20000, true);
    ASSERT_TRUE(EncodeImageToPNG(noise, large));
    EXPECT_EQ(large.capacity(), 20000u) << "a larger buffer is used as it is";
}

TEST_F(ImageConversionTest, EncodingToAFileGoesThroughTheFileSystem)
{
    uint8_t rgb[] = {9, 8, 7};
    const ImageReference image(1, 1, 3, kTexFormatRGB24, rgb);
    // The process ID keeps test runs at the same time out of each other's folder.
    const std::string folder = std::filesystem::temp_directory_path() / ("quarn-png-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/one.png";
    EXPECT_TRUE(EncodeImageToPNGFile(image, path.c_str()));
    dynamic_array<uint8_t> expected(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(image, expected));
    EXPECT_EQ(std::filesystem::file_size(path), expected.size());
    // The parent folder is missing: writing does not create it and answers false.
    EXPECT_FALSE(EncodeImageToPNGFile(image, (folder + "/missing/one.png").c_str()));
    EXPECT_FALSE(EncodeImageToPNGFile(ImageReference(), path.c_str())) << "nothing to encode";
    std::filesystem::remove_all(folder);
}
} // namespace ImageConversionTests
