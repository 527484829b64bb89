// The solver's output encodings: RGB9E5 and RGBM decode to what was
// encoded within their precision, and clamp what they cannot hold.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Platform/GI/GIOutputEncoding.h"

namespace GIOutputEncodingTests
{
TEST(GIOutputEncoding, RGB9E5HoldsColoursWithinItsSharedExponent)
{
    struct Case
    {
        float rgb[3];
        float expected[3];
        float tolerance;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The largest value the format holds is 511 * 128 = 65408, which is where 1e9 ends up. With
    // 1000 the shared step is 2, so a channel of 1 lies halfway between 0 and 2, and the tolerance
    // of 2 admits both. Negative and NaN channels become 0.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{1, 0.5f, 0.25f}, {1, 0.5f, 0.25f}, 0.002f},
        {{2.5f, 0.5f, 1}, {2.5f, 0.5f, 1}, 0.005f},
        {{1000, 1, 0}, {1000, 0, 0}, 2.0f}, // the small channel drowns in the shared exponent
        {{-3, nan, 1}, {0, 0, 1}, 0.002f},
        {{1e9f, 0, 0}, {65408, 0, 0}, 1.0f},
    };
    for (const Case& test : cases)
    {
        float decoded[3];
        DecodeGIRGB9E5(EncodeGIRGB9E5(test.rgb[0], test.rgb[1], test.rgb[2]), decoded);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(decoded[channel], test.expected[channel], test.tolerance) << test.rgb[0] << " channel " << channel;
    }
}

TEST(GIOutputEncoding, RGBMDecodesInEitherColourSpaceUpToItsRange)
{
    const float colours[][3] = {{0, 0, 0}, {0.1f, 0.2f, 0.3f}, {1, 1, 1}, {2.5f, 0.5f, 1}, {4.9f, 0, 0.01f}};
    for (int32_t colorSpace : {0, 1})
        for (const auto& rgb : colours)
        {
            uint8_t texel[4];
            float decoded[3];
            // Encoding and decoding must use the same exponent, which depends on the colour space.
            EncodeGIRGBM(rgb, GIRGBMExponent(colorSpace), texel);
            DecodeGIRGBM(texel, GIRGBMExponent(colorSpace), decoded);
            // The tolerance grows with the channel: 0.03 at black, and 0.03 + 0.025 = 0.055 at
            // 2.5.
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(decoded[channel], rgb[channel], 0.03f + rgb[channel] * 0.01f) << colorSpace << " " << rgb[0];
        }
    // Red lies above the range, so it must come back as the range itself, neither wrapped nor
    // scaled.
    const float bright[3] = {9, 0, 0};
    uint8_t texel[4];
    float decoded[3];
    EncodeGIRGBM(bright, 1.0f, texel);
    DecodeGIRGBM(texel, 1.0f, decoded);
    EXPECT_NEAR(decoded[0], kGIRGBMRange, 0.01f);
}
}
