// Particle colours to linear space: the ends and alpha stay, the curve holds
// within one 8-bit step of the exactly rounded transfer function everywhere.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Modules/ParticleSystem/ParticleColorLinear.h"

namespace ParticleColorLinearTests
{
// Copying the bytes puts r, g, b, a in that order in memory on either endianness; shifts would tie
// the layout to the machine. The tests unpack the same way.
uint32_t PackParticleColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const uint8_t bytes[4] = {r, g, b, a};
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

TEST(ParticleColorLinear, KeepsTheEndsAndAlphaAndMaps188ToAbout128)
{
    // The channels are mixed so that a swapped byte shows. For 188, c = 0.737 and ((0.737 + 0.055)
    // / 1.055)^2.4 is about 0.503, or 128 of 255.
    uint32_t colors[2] = {PackParticleColor(0, 255, 188, 77), PackParticleColor(255, 0, 10, 255)};
    ConvertParticleColorsToLinear(colors, 2);
    uint8_t first[4];
    uint8_t second[4];
    std::memcpy(first, &colors[0], 4);
    std::memcpy(second, &colors[1], 4);
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[1], 255);
    EXPECT_NEAR(first[2], 128, 1);
    EXPECT_EQ(first[3], 77);
    EXPECT_EQ(second[0], 255);
    EXPECT_EQ(second[1], 0);
    EXPECT_EQ(second[3], 255);
}

TEST(ParticleColorLinear, EveryByteIsWithinOneStepOfTheRoundedExactCurve)
{
    for (int value = 0; value < 256; ++value)
    {
        const double c = value / 255.0;
        // The sRGB curve is linear near black and a power above it. Byte 10 (c = 0.0392) takes the
        // linear part: 10 / 12.92 = 0.77, rounded to 1, so results 0 to 2 pass. Byte 11 is the
        // first on the power part.
        const double exact = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        uint32_t color = PackParticleColor(uint8_t(value), 0, 0, 0);
        ConvertParticleColorsToLinear(&color, 1);
        uint8_t bytes[4];
        std::memcpy(bytes, &color, 4);
        EXPECT_NEAR(bytes[0], std::floor(exact * 255.0 + 0.5), 1.0) << value;
    }
}
} // namespace ParticleColorLinearTests
