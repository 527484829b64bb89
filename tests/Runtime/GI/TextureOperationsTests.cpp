// Dilation and downsampling of GI images: how far colour spreads per pass,
// its alpha weighting, chart boundaries, truncated and fractional means, and
// the sizes the operations refuse.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/TextureOperations.h"
#include "Runtime/Math/Half.h"
#include "tests/Support/LogCapture.h"

namespace TextureOperationsTests
{
using Texels = std::vector<uint8_t>;

Texels Dilate(int32_t width, int32_t height, const Texels& texels, int32_t passes, const ChartMask* mask = nullptr)
{
    // Filled with 0xee so that a texel the operation fails to write shows up in the comparisons.
    Texels out(texels.size(), 0xee);
    // The 0 is the number of downsampling steps, so output and input have the same size.
    EXPECT_TRUE(ApplyTextureOperationsRGBA8({width, height, texels.data()}, 0, passes, out.data(), mask));
    return out;
}

int CountCovered(const Texels& texels)
{
    int covered = 0;
    // Starts at the first alpha byte and goes texel by texel; a texel counts as covered when its
    // alpha is not zero.
    for (size_t i = 3; i < texels.size(); i += 4)
        covered += texels[i] != 0;
    return covered;
}

TEST(TextureOperations, OneTexelSpreadsOneRingPerPass)
{
    Texels image(4 * 4 * 4, 0);
    const uint8_t colour[4] = {200, 100, 50, 255};
    // The texel is at column 1, row 1. One pass covers columns and rows 0 to 2, nine texels
    // including the diagonals, and a second reaches row and column 3, which fills the image.
    std::copy(colour, colour + 4, image.begin() + (1 * 4 + 1) * 4);
    const Texels once = Dilate(4, 4, image, 1);
    EXPECT_EQ(CountCovered(once), 9);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Texels(once.begin() + (y * 4 + x) * 4, once.begin() + (y * 4 + x) * 4 + 4), Texels(colour, colour + 4));
    const Texels twice = Dilate(4, 4, image, 2);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Texels(twice.begin() + i * 4, twice.begin() + i * 4 + 4), Texels(colour, colour + 4)) << i;
    EXPECT_EQ(Dilate(4, 4, twice, 3), twice); // fully covered: unchanged
}

TEST(TextureOperations, WeightsColourByCoverageAndKeepsToCharts)
{
    // 3 x 2: covered (255, alpha 255) and (0, alpha 51) with a gap between them in row 0.
    const Texels image = {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 51, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The middle texel has two covered neighbours. Its colour is weighted by alpha, (255 * 255 + 0
    // * 51) / 306 = 212.5, cut to 212, while its alpha is the plain mean, (255 + 51) / 2 = 153.
    const Texels out = Dilate(3, 2, image, 1);
    EXPECT_EQ(out[4], 212);
    EXPECT_EQ(out[7], 153);

    ChartMask* mask = ChartMask::Create(3, 2);
    // The gap in row 0 is the only texel of chart 2, so no neighbour may give it colour. The first
    // texel of row 1 shares chart 1 with the covered corner and is still filled.
    const int32_t charts[6] = {1, 2, 1, 1, 1, 1};
    std::copy(charts, charts + 6, mask->data);
    const Texels masked = Dilate(3, 2, image, 1, mask);
    EXPECT_EQ(masked[7], 0); // chart 2 sees only chart-1 neighbours
    EXPECT_NE(masked[3 * 4 + 3], 0);

    // A mask of another size is not used, and says so once.
    ScopedLogCapture capture;
    ChartMask* wrong = ChartMask::Create(2, 2);
    std::fill(wrong->data, wrong->data + 4, 9);
    // Forgets messages logged once before, which would otherwise keep this one silent; the two
    // calls after it must then log a single time.
    ClearLoggedOnceMessages();
    // With the mask ignored, the result must equal the dilation made without one.
    EXPECT_EQ(Dilate(3, 2, image, 1, wrong), out);
    EXPECT_EQ(Dilate(3, 2, image, 1, wrong), out);
    EXPECT_EQ(capture.Count(), 1u);
    ChartMask::Destroy(wrong);
    ChartMask::Destroy(mask);
}

TEST(TextureOperations, DownsamplingTakesMeansAndRefusesOddSizes)
{
    Texels image(4 * 4 * 4);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7 + 1);
    Texels out(2 * 2 * 4, 0);
    ASSERT_TRUE(ApplyTextureOperationsRGBA8({4, 4, image.data()}, 1, 0, out.data(), nullptr));
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int c = 0; c < 4; ++c)
            {
                auto at = [&](int y, int x) { return int(image[(y * 4 + x) * 4 + c]); };
                // Each channel is averaged by itself. For the first output byte the four inputs
                // are 1, 29, 113 and 141; their sum is 284, and shifting by 2 gives 71.
                const int sum = at(2 * i, 2 * j) + at(2 * i, 2 * j + 1) + at(2 * i + 1, 2 * j) + at(2 * i + 1, 2 * j + 1);
                EXPECT_EQ(out[(i * 2 + j) * 4 + c], sum >> 2);
            }

    const std::vector<uint16_t> halves = {FloatToHalf(1), FloatToHalf(0), FloatToHalf(0), FloatToHalf(1),
                                          FloatToHalf(0), FloatToHalf(0), FloatToHalf(0), FloatToHalf(1),
                                          FloatToHalf(0), FloatToHalf(0), FloatToHalf(0), FloatToHalf(1),
                                          FloatToHalf(0), FloatToHalf(0), FloatToHalf(0), FloatToHalf(1)};
    std::vector<uint16_t> half(4, 0);
    ASSERT_TRUE(ApplyTextureOperationsRGBAHalf({2, 2, halves.data()}, 1, 0, half.data(), nullptr));
    // The red values are 1, 0, 0, 0, so the mean keeps its fraction in the half format.
    EXPECT_EQ(HalfToFloat(half[0]), 0.25f);

    struct Odd
    {
        int32_t width, height, steps;
    };
    // Both sides must be even at each step, not only the first: 6 x 6 halves to 3 x 3, which
    // cannot be halved again.
    for (const Odd odd : {Odd{3, 4, 1}, Odd{4, 3, 1}, Odd{6, 6, 2}})
    {
        Texels source(size_t(odd.width) * odd.height * 4, 1);
        Texels untouched(source.size(), 0xee);
        EXPECT_FALSE(ApplyTextureOperationsRGBA8({odd.width, odd.height, source.data()}, odd.steps, 1, untouched.data(), nullptr));
        // The size is checked before anything is written, even though a dilation pass was asked
        // for too.
        EXPECT_EQ(untouched, Texels(source.size(), 0xee));
    }
}
}
