// The conversion table, the two-step converters, the row split between group
// and per-pixel routines, and whole-image conversion.
#include <gtest/gtest.h>
#include <cstdlib>
#include <random>
#include <vector>
#include "Runtime/Graphics/Blitter/BlitterRows.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"

namespace BlitterRemapTests
{
// The blitter's formats in table order.
constexpr int32_t kFormats[] = {
    kTexFormatARGB32,   kTexFormatLuminance8, kTexFormatAlpha8,   kTexFormatRGB565,    kTexFormatRGB24,
    kTexFormatARGB1555, kTexFormatARGB4444,   kTexFormatBGR24,    kTexFormatABGR32,    kTexFormatRGBA4444,
    kTexFormatBGRA32,   kTexFormatRGBA32,     kTexFormatR8,       kTexFormatRG16,      kTexFormatR16,
    kTexFormatRFloat,   kTexFormatRGFloat,    kTexFormatRGBFloat, kTexFormatRGBAFloat, kTexFormatARGBFloat,
    kTexFormatRHalf,    kTexFormatRGHalf,     kTexFormatRGBAHalf, kTexFormatRGB9e5Float};

struct GroupCell
{
    int32_t src, dst;
    uint8_t group, slack;
};

constexpr GroupCell kGroupCells[] = {
    {kTexFormatARGB32, kTexFormatAlpha8, 4, 0},       {kTexFormatARGB32, kTexFormatRGB24, 4, 4},
    {kTexFormatARGB32, kTexFormatBGR24, 4, 4},        {kTexFormatARGB32, kTexFormatABGR32, 4, 0},
    {kTexFormatARGB32, kTexFormatBGRA32, 4, 0},       {kTexFormatARGB32, kTexFormatRGBA32, 4, 0},
    {kTexFormatARGB32, kTexFormatR8, 4, 0},           {kTexFormatARGB32, kTexFormatRGBAFloat, 4, 0},
    {kTexFormatARGB32, kTexFormatARGBFloat, 4, 0},    {kTexFormatLuminance8, kTexFormatARGB32, 4, 0},
    {kTexFormatLuminance8, kTexFormatRGB24, 4, 4},    {kTexFormatRGB24, kTexFormatARGB32, 4, 4},
    {kTexFormatBGR24, kTexFormatARGB32, 4, 4},        {kTexFormatABGR32, kTexFormatARGB32, 4, 0},
    {kTexFormatBGRA32, kTexFormatARGB32, 4, 0},       {kTexFormatBGRA32, kTexFormatABGR32, 4, 0},
    {kTexFormatBGRA32, kTexFormatRGBA32, 4, 0},       {kTexFormatRGBA32, kTexFormatARGB32, 4, 0},
    {kTexFormatRGBA32, kTexFormatABGR32, 4, 0},       {kTexFormatR8, kTexFormatARGB32, 4, 0},
    {kTexFormatR8, kTexFormatRFloat, 16, 0},          {kTexFormatRG16, kTexFormatRGFloat, 8, 0},
    {kTexFormatRFloat, kTexFormatARGB32, 4, 0},       {kTexFormatRFloat, kTexFormatR8, 16, 0},
    {kTexFormatRGFloat, kTexFormatARGB32, 4, 8},      {kTexFormatRGBFloat, kTexFormatARGB32, 4, 4},
    {kTexFormatRGBAFloat, kTexFormatARGB32, 4, 0}};

// Cells per source format, in table order (129 in all).
constexpr int32_t kCellsPerSource[] = {23, 4, 1, 5, 4, 2, 5, 1, 1, 2, 3, 3, 2, 2, 2, 9, 8, 8, 9, 9, 8, 8, 8, 2};

TEST(BlitterRemap, TableHoldsTheDirectConversionsAndTheirGroups)
{
    int32_t cells = 0, groups = 0;
    for (size_t i = 0; i < std::size(kFormats); ++i)
    {
        int32_t row = 0;
        for (int32_t dst : kFormats)
        {
            const RemapEntry& cell = GetRemapEntry(kFormats[i], dst);
            row += cell.scalar != nullptr;
            groups += cell.vector != nullptr;
            if (cell.vector == nullptr)
            {
                EXPECT_TRUE(cell.vectorGroup == 0 && cell.vectorSlack == 0) << kFormats[i] << " -> " << dst;
            }
        }
        EXPECT_EQ(row, kCellsPerSource[i]) << kFormats[i];
        EXPECT_EQ(GetRemapEntry(kFormats[i], kFormats[i]).scalar, nullptr);
        // Everything converts directly to and from ARGB32.
        if (kFormats[i] != kTexFormatARGB32)
        {
            EXPECT_TRUE(GetRemapEntry(kFormats[i], kTexFormatARGB32).scalar &&
                        GetRemapEntry(kTexFormatARGB32, kFormats[i]).scalar);
        }
        cells += row;
    }
    EXPECT_EQ(cells, 129);
    EXPECT_EQ(groups, int32_t(std::size(kGroupCells)));
    for (const GroupCell& g : kGroupCells)
    {
        const RemapEntry& cell = GetRemapEntry(g.src, g.dst);
        EXPECT_TRUE(cell.vector != nullptr && cell.vectorGroup == g.group && cell.vectorSlack == g.slack)
            << g.src << " -> " << g.dst;
    }
    for (int32_t outside : {int32_t(kTexFormatYUY2), int32_t(kTexFormatDXT5), 0, -1, 72, 1003})
        EXPECT_FALSE(GetRemapInvoker(outside, kTexFormatARGB32) || GetRemapInvoker(kTexFormatARGB32, outside));
}

// Channel precision of each format for the pair test: bits of A, R, G, B
// (0: the channel does not survive a round trip through the format).
struct KeptChannels
{
    int32_t format;
    uint8_t bits[4];
};

constexpr KeptChannels kKept[] = {
    {kTexFormatARGB32, {8, 8, 8, 8}},   {kTexFormatLuminance8, {0, 0, 0, 0}}, {kTexFormatAlpha8, {8, 0, 0, 0}},
    {kTexFormatRGB565, {0, 5, 6, 5}},   {kTexFormatRGB24, {0, 8, 8, 8}},      {kTexFormatARGB1555, {1, 5, 5, 5}},
    {kTexFormatARGB4444, {4, 4, 4, 4}}, {kTexFormatBGR24, {0, 8, 8, 8}},      {kTexFormatABGR32, {8, 8, 8, 8}},
    {kTexFormatRGBA4444, {4, 4, 4, 4}}, {kTexFormatBGRA32, {8, 8, 8, 8}},     {kTexFormatRGBA32, {8, 8, 8, 8}},
    {kTexFormatR8, {0, 8, 0, 0}},       {kTexFormatRG16, {0, 8, 8, 0}},       {kTexFormatR16, {0, 8, 0, 0}},
    {kTexFormatRFloat, {0, 8, 0, 0}},   {kTexFormatRGFloat, {0, 8, 8, 0}},    {kTexFormatRGBFloat, {0, 8, 8, 8}},
    {kTexFormatRGBAFloat, {8, 8, 8, 8}}, {kTexFormatARGBFloat, {8, 8, 8, 8}}, {kTexFormatRHalf, {0, 8, 0, 0}},
    {kTexFormatRGHalf, {0, 8, 8, 0}},   {kTexFormatRGBAHalf, {8, 8, 8, 8}},   {kTexFormatRGB9e5Float, {0, 8, 8, 8}}};

// Converts one pixel from a buffer of exactly its size into a new one.
std::vector<uint8_t> ConvertPixel(const std::vector<uint8_t>& pixel, int32_t from, int32_t to)
{
    std::vector<uint8_t> out(GetBytesPerPixel(to));
    if (from == to)
        return pixel;
    FormatRemapper remapper(from, to);
    BlitRowJob job{};
    job.src = pixel.data(), job.dst = out.data(), job.count = 1;
    job.srcBytesPerPixel = uint8_t(pixel.size()), job.dstBytesPerPixel = uint8_t(out.size());
    remapper.Run(job);
    return out;
}

TEST(BlitterRemap, EveryPairConvertsInAtMostTwoStepsAndKeepsSharedChannels)
{
    const std::vector<uint8_t> original = {0xF0, 0xC0, 0x80, 0x40}; // ARGB32 bytes A, R, G, B
    for (const KeptChannels& from : kKept)
        for (const KeptChannels& to : kKept)
        {
            if (from.format == to.format)
                continue;
            const FormatRemapper remapper(from.format, to.format);
            ASSERT_TRUE(remapper.IsUsable()) << from.format << " -> " << to.format;
            EXPECT_EQ(remapper.IsTwoStep(), GetRemapEntry(from.format, to.format).scalar == nullptr);
            const std::vector<uint8_t> source = ConvertPixel(original, kTexFormatARGB32, from.format);
            const std::vector<uint8_t> back =
                ConvertPixel(ConvertPixel(source, from.format, to.format), to.format, kTexFormatARGB32);
            // ARGBFloat → R16 stores the pixel's first float, its alpha.
            const bool alphaAsRed = from.format == kTexFormatARGBFloat && to.format == kTexFormatR16;
            for (int c = 0; c < 4; ++c)
            {
                const int32_t bits = std::min(from.bits[c], to.bits[c]);
                if (bits == 0)
                    continue;
                const int32_t expected = alphaAsRed && c == 1 ? original[0] : original[c];
                EXPECT_LE(std::abs(int32_t(back[c]) - expected), 256 >> bits)
                    << from.format << " -> " << to.format << " channel " << c;
            }
        }
}

TEST(BlitterRemap, LuminanceWeights)
{
    const uint8_t cases[][4] = {{255, 255, 255, 254}, {255, 0, 0, 76}, {0, 255, 0, 149}, {0, 0, 255, 29}, {0, 0, 0, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(Luminance(c[0], c[1], c[2]), c[3]);
        // Luminance8 is a working format only, never an image's.
        EXPECT_EQ(ConvertPixel({255, c[0], c[1], c[2]}, kTexFormatARGB32, kTexFormatLuminance8)[0], c[3]);
        EXPECT_EQ(ConvertPixel({c[0], c[1], c[2]}, kTexFormatRGB24, kTexFormatLuminance8)[0], c[3]);
    }
}

TEST(BlitterRemap, ConvertsTheCommonTopLeftArea)
{
    // 3 × 2 ARGB32 into 2 × 3 RGBA32: pixels (0-1, 0-1) only.
    std::vector<uint8_t> src(3 * 2 * 4), dst(2 * 3 * 4, 0xEE);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint8_t(i);
    Blitter::Remap(ImageReference(3, 2, 12, kTexFormatARGB32, src.data()), ImageReference(2, 3, 8, kTexFormatRGBA32, dst.data()));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 2; ++x)
        {
            const uint8_t* p = &dst[size_t(y * 2 + x) * 4];
            if (y == 2)
            {
                EXPECT_TRUE(p[0] == 0xEE && p[1] == 0xEE && p[2] == 0xEE && p[3] == 0xEE);
                continue;
            }
            const uint8_t* s = &src[size_t(y * 3 + x) * 4];
            EXPECT_TRUE(p[0] == s[1] && p[1] == s[2] && p[2] == s[3] && p[3] == s[0]) << x << "," << y;
        }
}

TEST(BlitterRemap, TwoStepRoutesAndTheirScratchRows)
{
    struct Route
    {
        int32_t src, dst, intermediateBytes;
    };
    // RGB565 → RGBA32 through ARGB32; two floating-point formats through
    // RGBAFloat; a float and an integer format through ARGB32.
    const Route routes[] = {{kTexFormatRGB565, kTexFormatRGBA32, 4},
                            {kTexFormatRHalf, kTexFormatRGB9e5Float, 16},
                            {kTexFormatRHalf, kTexFormatR8, 4}};
    for (const Route& r : routes)
    {
        FormatRemapper remapper(r.src, r.dst);
        ASSERT_TRUE(remapper.IsUsable() && remapper.IsTwoStep());
        EXPECT_EQ(remapper.GetIntermediateBytesPerPixel(), r.intermediateBytes);
        std::vector<uint8_t> src(7 * GetBytesPerPixel(r.src)), dst(7 * GetBytesPerPixel(r.dst));
        BlitRowJob job{};
        job.src = src.data(), job.dst = dst.data(), job.count = 7;
        job.srcBytesPerPixel = uint8_t(GetBytesPerPixel(r.src)), job.dstBytesPerPixel = uint8_t(GetBytesPerPixel(r.dst));
        remapper.Run(job);
        EXPECT_EQ(remapper.GetScratchCapacity(), 7);
        job.count = 3; // the scratch row only grows
        remapper.Run(job);
        EXPECT_EQ(remapper.GetScratchCapacity(), 7);
    }
    uint16_t rgb565 = 0xF800; // pure red
    uint8_t rgba[4] = {};
    Blitter::Remap(ImageReference(1, 1, 2, kTexFormatRGB565, &rgb565), ImageReference(1, 1, 4, kTexFormatRGBA32, rgba));
    EXPECT_TRUE(rgba[0] == 255 && rgba[1] == 0 && rgba[2] == 0 && rgba[3] == 255);
    uint16_t half = 0x3800; // 0.5
    uint8_t r8 = 0;
    Blitter::Remap(ImageReference(1, 1, 2, kTexFormatRHalf, &half), ImageReference(1, 1, 1, kTexFormatR8, &r8));
    EXPECT_EQ(r8, 128);
    EXPECT_FALSE(FormatRemapper(kTexFormatRGBA32, kTexFormatRGBA32).IsUsable());
}

TEST(BlitterRemap, UnsupportedPairsLogAndWriteNothing)
{
    uint8_t yuv[4] = {1, 2, 3, 4}, rgba[4] = {9, 9, 9, 9};
    ScopedLogCapture capture;
    Blitter::Remap(ImageReference(2, 1, 4, kTexFormatYUY2, yuv), ImageReference(1, 1, 4, kTexFormatRGBA32, rgba));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Remapping between formats 21 -> 4 is not supported");
    EXPECT_EQ(capture.Entry(0).logType, LogType::Error);
    EXPECT_TRUE(rgba[0] == 9 && rgba[1] == 9 && rgba[2] == 9 && rgba[3] == 9);
}

// Records the pixel counts the split hands to each routine.
std::vector<size_t> gGroupCounts, gSingleCounts;
void RecordGroups(const BlitRowJob& job) { gGroupCounts.push_back(job.count); }
void RecordSingles(const BlitRowJob& job) { gSingleCounts.push_back(job.count); }

TEST(BlitterRemap, RowsSplitBetweenGroupsAndSinglePixels)
{
    struct Split
    {
        int32_t src, dst;
        size_t count, grouped;
    };
    // RGB24 → ARGB32 reserves ⌈4/3⌉ = 2 pixels of slack first.
    const Split splits[] = {{kTexFormatARGB32, kTexFormatRGBA32, 9, 8}, {kTexFormatARGB32, kTexFormatRGBA32, 7, 0},
                            {kTexFormatARGB32, kTexFormatRGBA32, 8, 8}, {kTexFormatRGB24, kTexFormatARGB32, 8, 0},
                            {kTexFormatRGB24, kTexFormatARGB32, 12, 8}, {kTexFormatR8, kTexFormatRFloat, 40, 32},
                            {kTexFormatRGFloat, kTexFormatARGB32, 10, 8}, {kTexFormatRGFloat, kTexFormatARGB32, 9, 0}};
    for (const Split& s : splits)
    {
        RemapEntry recorder = GetRemapEntry(s.src, s.dst);
        recorder.scalar = RecordSingles, recorder.vector = RecordGroups;
        gGroupCounts.clear(), gSingleCounts.clear();
        std::vector<uint8_t> src(s.count * GetBytesPerPixel(s.src)), dst(s.count * GetBytesPerPixel(s.dst));
        BlitRowJob job{};
        job.src = src.data(), job.dst = dst.data(), job.count = s.count;
        job.srcBytesPerPixel = uint8_t(GetBytesPerPixel(s.src)), job.dstBytesPerPixel = uint8_t(GetBytesPerPixel(s.dst));
        RunVectorThenScalar(job, recorder);
        const std::vector<size_t> groups = s.grouped ? std::vector<size_t>{s.grouped} : std::vector<size_t>{};
        EXPECT_EQ(gGroupCounts, groups) << s.src << " -> " << s.dst << " " << s.count;
        EXPECT_EQ(gSingleCounts, std::vector<size_t>{s.count - s.grouped}) << s.src << " -> " << s.dst << " " << s.count;
    }
}

TEST(BlitterRemap, GroupRoutinesEqualThePerPixelRoutines)
{
    std::mt19937 random(71);
    for (const GroupCell& g : kGroupCells)
    {
        const RemapEntry& cell = GetRemapEntry(g.src, g.dst);
        const BlitRowInvoker invoker = MakeRowInvoker(cell);
        const size_t srcBytes = GetBytesPerPixel(g.src), dstBytes = GetBytesPerPixel(g.dst);
        for (size_t count = 0; count <= 40; ++count)
        {
            // Rows of exactly their pixels, so that any access past them is caught.
            std::vector<uint8_t> src(count * srcBytes), viaSplit(count * dstBytes, 0x5A), perPixel(count * dstBytes, 0x5A);
            for (uint8_t& b : src)
                b = uint8_t(random());
            BlitRowJob job{};
            job.src = src.data(), job.count = count;
            job.srcBytesPerPixel = uint8_t(srcBytes), job.dstBytesPerPixel = uint8_t(dstBytes);
            job.dst = viaSplit.data();
            invoker(job);
            job.dst = perPixel.data();
            cell.scalar(job);
            EXPECT_EQ(viaSplit, perPixel) << g.src << " -> " << g.dst << " with " << count;
            // The group routine alone on whole groups, too.
            const size_t whole = count / g.group * g.group * srcBytes <= src.size() ? count / g.group * g.group : 0;
            if (whole > 0 && g.slack == 0)
            {
                std::vector<uint8_t> grouped(whole * dstBytes);
                job.count = whole, job.dst = grouped.data();
                cell.vector(job);
                EXPECT_TRUE(std::equal(grouped.begin(), grouped.end(), perPixel.begin())) << g.src << " -> " << g.dst;
            }
        }
    }
}
} // namespace BlitterRemapTests
