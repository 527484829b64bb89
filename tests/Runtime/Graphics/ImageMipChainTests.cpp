// Mip levels built through the blitter's bilinear shrink.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Graphics/ImageMipChain.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/Half.h"

namespace ImageMipChainTests
{
TEST(ImageMipChain, EvenLevelsAverageTheirTwoByTwoBlocks)
{
    // 4 × 2 Alpha8 over three levels: 4×2 → 2×1 → 1×1.
    std::vector<uint8_t> chain = {10, 20, 100, 201, 30, 41, 50, 60, 0, 0, 0};
    BuildMipChain(chain.data(), 4, 2, 1, 3, kTexFormatAlpha8);
    // (10 + 20) / 2 = 15 over (30 + 41) / 2 = 35 gives 25; (100 + 201) / 2 = 150 over 55 gives 102.
    EXPECT_EQ(chain[8], 25);
    EXPECT_EQ(chain[9], 102);
    EXPECT_EQ(chain[10], (25 + 102) / 2);
    // RGBA32 channels stay apart.
    std::vector<uint8_t> rgba(2 * 2 * 4 + 4, 0);
    for (int i = 0; i < 4; ++i)
        rgba[4 * i] = uint8_t(i * 40), rgba[4 * i + 1] = 200, rgba[4 * i + 2] = 0, rgba[4 * i + 3] = 255;
    BuildMipChain(rgba.data(), 2, 2, 1, 2, kTexFormatRGBA32);
    EXPECT_EQ(std::vector<uint8_t>(rgba.end() - 4, rgba.end()), (std::vector<uint8_t>{60, 200, 0, 255}));
}

TEST(ImageMipChain, VolumeLevelsAverageSlicePairs)
{
    // 2 × 2 × 3 R8: level 1 (1 × 1 × 1) comes from slices 0 and 1; slice 2 does not count.
    std::vector<uint8_t> chain = {10, 10, 10, 10, 31, 31, 31, 31, 250, 250, 250, 250, 0};
    BuildMipChain(chain.data(), 2, 2, 3, 2, kTexFormatR8);
    EXPECT_EQ(chain[12], (10 + 31) >> 1);
    // Half slices are averaged through float: 1 and 2 give 1.5.
    std::vector<uint16_t> halves(2 * 2 * 2 + 1, 0);
    std::fill(halves.begin(), halves.begin() + 4, FloatToHalf(1.0f));
    std::fill(halves.begin() + 4, halves.begin() + 8, FloatToHalf(2.0f));
    BuildMipChain(reinterpret_cast<uint8_t*>(halves.data()), 2, 2, 2, 2, kTexFormatRHalf);
    EXPECT_EQ(HalfToFloat(halves[8]), 1.5f);
    std::vector<float> floats(2 + 1, 0.0f);
    floats[0] = 0.25f, floats[1] = 1.0f;
    BuildMipChain(reinterpret_cast<uint8_t*>(floats.data()), 1, 1, 2, 2, kTexFormatRFloat);
    EXPECT_EQ(floats[2], 0.625f);
}
} // namespace ImageMipChainTests
