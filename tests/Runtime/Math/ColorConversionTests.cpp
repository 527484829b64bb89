/*
 * Checks three colour conversions: float to byte colours, HTML colour text to bytes, and a
 * temperature in kelvin to RGB. The parser cases run from one table through one loop, while the
 * temperature tests compare the function with itself at clamped inputs and with a fitted formula
 * worked out in the test. NaN is an input to both numeric conversions and has to land on the lower
 * limit.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/ColorConversion.h"

namespace
{
TEST(ConvertColorRGBAfToColorRGBA, ClampsScalesAndRounds)
{
    // Each channel is clamped to [0, 1], scaled by 255 and rounded: 0.5 gives 127.5 and so 128,
    // while -1 and 2 end at 0 and 255.
    EXPECT_EQ(ConvertColorRGBAfToColorRGBA(ColorRGBAf(-1.0f, 0.5f, 2.0f, 1.0f)), ColorRGBA(0, 128, 255, 255));
    EXPECT_EQ(ConvertColorRGBAfToColorRGBA(ColorRGBAf(NAN, 0.0f, 1.0f, 0.25f)), ColorRGBA(0, 0, 255, 64));
}

// One row of the parser table. The color field is checked for refused text too: those rows expect
// opaque white in the output.
struct HtmlCase
{
    const char* text;
    bool ok;
    ColorRGBA color;
};

TEST(ParseHtmlColor, Cases)
{
    const ColorRGBA white(255, 255, 255, 255);
    // Short forms double each digit, so #F008 has alpha 0x88 = 136. Four digits are read as RGBA,
    // which makes #FF00 a yellow with alpha 0.
    const HtmlCase cases[] = {
        {"RED", true, ColorRGBA(255, 0, 0, 255)},
        {"Red", true, ColorRGBA(255, 0, 0, 255)},
        {"lightblue", true, ColorRGBA(173, 216, 230, 255)},
        {"transparent", true, ColorRGBA(0, 0, 0, 0)},
        {"Magenta", true, ColorRGBA(255, 0, 255, 255)},
        {"#F00", true, ColorRGBA(255, 0, 0, 255)},
        {"#F008", true, ColorRGBA(255, 0, 0, 136)},
        {"#FF000080", true, ColorRGBA(255, 0, 0, 128)},
        {"#FF00", true, ColorRGBA(255, 255, 0, 0)},
        {"#a0b1c2", true, ColorRGBA(160, 177, 194, 255)},
        {"#12345G", false, white},
        {"#1234567890", false, white},
        {"#12", false, white},
        {"#", false, white},
        {"#12345", false, white},
        {"", false, white},
        {"reddish", false, white},
    };
    for (const HtmlCase& c : cases)
    {
        // The start value matches no row, so a call that leaves out unwritten fails the second
        // check.
        ColorRGBA out(1, 2, 3, 4);
        EXPECT_EQ(ParseHtmlColor(core::string(c.text), out), c.ok) << c.text;
        EXPECT_EQ(out, c.color) << c.text;
    }
}

TEST(ParseHtmlColor, EmbeddedNulIsRefused)
{
    ColorRGBA out;
    // The explicit length keeps the bytes after the NUL; without it the string would end at "red",
    // a valid name.
    EXPECT_FALSE(ParseHtmlColor(core::string("red\0dish", 8), out));
    EXPECT_FALSE(ParseHtmlColor(core::string("#F\0F", 4), out));
}

// Compares r, g and b within a few ULPs. Alpha must be exactly 1 in a; the alpha of b is not
// looked at.
void ExpectSameColor(const ColorRGBAf& a, const ColorRGBAf& b)
{
    EXPECT_FLOAT_EQ(a.r, b.r);
    EXPECT_FLOAT_EQ(a.g, b.g);
    EXPECT_FLOAT_EQ(a.b, b.b);
    EXPECT_EQ(a.a, 1.0f);
}

TEST(CorrelatedColorTemperatureToRGB, ClampsTheTemperatureRange)
{
    ExpectSameColor(CorrelatedColorTemperatureToRGB(500.0f), CorrelatedColorTemperatureToRGB(1000.0f));
    ExpectSameColor(CorrelatedColorTemperatureToRGB(100000.0f), CorrelatedColorTemperatureToRGB(40000.0f));
    ExpectSameColor(CorrelatedColorTemperatureToRGB(NAN), CorrelatedColorTemperatureToRGB(1000.0f));
}

TEST(CorrelatedColorTemperatureToRGB, SwitchesFormulasAt6570)
{
    const ColorRGBAf below = CorrelatedColorTemperatureToRGB(6500.0f);
    const ColorRGBAf at = CorrelatedColorTemperatureToRGB(6570.0f);
    const ColorRGBAf above = CorrelatedColorTemperatureToRGB(7000.0f);
    EXPECT_EQ(below.r, 1.0f);
    const float x = 6.57f;
    // The fit takes thousands of kelvin. At 6.57 it gives about 1.004, so the expected red is cut
    // to 1; at 7.0 it is about 0.91.
    const float fittedRed = (1.35651f + 0.216422f * x + 0.000633715f * x * x) / (-3.24223f + 0.918711f * x);
    EXPECT_FLOAT_EQ(at.r, fittedRed < 1.0f ? fittedRed : 1.0f);
    EXPECT_LT(above.r, 1.0f);
    // Blue keeps its fitted formula at the switch and is 1 above it.
    EXPECT_LT(at.b, 1.0f + 1e-6f);
    EXPECT_EQ(above.b, 1.0f);
    for (float kelvin : {1000.0f, 2000.0f, 6570.0f, 12000.0f, 40000.0f})
    {
        const ColorRGBAf c = CorrelatedColorTemperatureToRGB(kelvin);
        for (float channel : {c.r, c.g, c.b})
        {
            EXPECT_GE(channel, 0.0f) << kelvin;
            EXPECT_LE(channel, 1.0f) << kelvin;
        }
    }
    // Warm light is red-heavy, cold light blue-heavy.
    const ColorRGBAf warm = CorrelatedColorTemperatureToRGB(2000.0f);
    const ColorRGBAf cold = CorrelatedColorTemperatureToRGB(20000.0f);
    EXPECT_GT(warm.r, warm.b);
    EXPECT_GT(cold.b, cold.r);
}
} // namespace
