// Cube faces projected into the ambient harmonics: constant colours, sRGB
// decoding, formats that are ignored and faces with no area.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Graphics/CubeFaceSH.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"

namespace CubeFaceSHTesting
{
// Feeds small single-colour faces to AddCubeFaceToSH and compares the accumulated coefficients
// with values worked out by hand. The function adds to the harmonics it is given, so six calls on
// one object build a whole cube, and a single face contributes a sixth of its colour to the
// constant term. Each face is described by its pixels and three axes taken from a shared table.
struct FaceAxes
{
    Vector3f right, up, forward;
};
// The forward axes run +X, -X, +Y, -Y, +Z, -Z, so index 4 is the +Z face.
const FaceAxes kCubeFaces[6] = {
    {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
};

// An ARGB32 face of edge 8 filled with one colour.
std::vector<uint8_t> Face(uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> pixels(8 * 8 * 4);
    // ARGB32 stores alpha first, then red, green and blue.
    for (size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = 255, pixels[i + 1] = r, pixels[i + 2] = g, pixels[i + 3] = b;
    return pixels;
}

TEST(CubeFaceSH, SixFacesOfOneColourRaiseOnlyTheConstantCoefficientByThatColour)
{
    std::vector<uint8_t> pixels = Face(51, 102, 255);
    const ImageReference face(8, 8, 32, kTexFormatARGB32, pixels.data());
    SphericalHarmonicsL2 sh{};
    for (const FaceAxes& axes : kCubeFaces)
        AddCubeFaceToSH(sh, face, axes.right, axes.up, axes.forward, false);
    // Bytes scale by 1/255: 51 gives 0.2 and 102 gives 0.4.
    const float colour[3] = {51 * 0.003921569f, 102 * 0.003921569f, 1.0f};
    for (int32_t channel = 0; channel < 3; ++channel)
    {
        EXPECT_NEAR(sh.GetCoefficient(channel, 0), colour[channel], 1e-5f) << channel;
        // Over the whole sphere a constant colour has no direction, so what the single faces add
        // to the other eight coefficients cancels out. A wrong axis in the table would leave a
        // remainder.
        for (int32_t k = 1; k < 9; ++k)
            EXPECT_NEAR(sh.GetCoefficient(channel, k), 0.0f, 1e-5f) << channel << " " << k;
    }
}

TEST(CubeFaceSH, SRGBDecodingTakesFullBytesToOneAndDarkBytesThroughTheLinearSegment)
{
    std::vector<uint8_t> pixels = Face(255, 10, 0);
    const ImageReference face(8, 8, 32, kTexFormatARGB32, pixels.data());
    SphericalHarmonicsL2 sh{};
    AddCubeFaceToSH(sh, face, kCubeFaces[4].right, kCubeFaces[4].up, kCubeFaces[4].forward, true);
    // One face carries a sixth of the sphere.
    EXPECT_NEAR(sh.GetCoefficient(0, 0) * 6.0f, 1.0f, 1e-5f);
    // 10/255 is about 0.039, below the sRGB curve's threshold of 0.04045, so it is divided by
    // 12.92 and gives about 0.00304.
    EXPECT_NEAR(sh.GetCoefficient(1, 0) * 6.0f, 10 * 0.003921569f / 12.92f, 1e-7f);
    EXPECT_EQ(sh.GetCoefficient(2, 0), 0.0f);

    std::vector<float> floats(8 * 8 * 4, 0.5f);
    // Four floats make 16 bytes per pixel, hence the row size of 8 * 16.
    const ImageReference floatFace(8, 8, 8 * 16, kTexFormatARGBFloat, floats.data());
    SphericalHarmonicsL2 fromFloats{};
    AddCubeFaceToSH(fromFloats, floatFace, kCubeFaces[4].right, kCubeFaces[4].up, kCubeFaces[4].forward, false);
    EXPECT_NEAR(fromFloats.GetCoefficient(2, 0) * 6.0f, 0.5f, 1e-5f);
}

TEST(CubeFaceSH, OtherFormatsAndEmptyFacesAddNothing)
{
    std::vector<uint8_t> pixels = Face(255, 255, 255);
    struct Case
    {
        const char* what;
        ImageReference face;
    } cases[] = {
        {"RGBA32", ImageReference(8, 8, 32, kTexFormatRGBA32, pixels.data())},
        {"edge 0", ImageReference(0, 0, 0, kTexFormatARGB32, pixels.data())},
    };
    for (const Case& c : cases)
    {
        SphericalHarmonicsL2 sh{};
        // The starting value tells a face that adds nothing from one that clears or overwrites the
        // result. The white pixels would show if they were read.
        sh.sh[0] = 0.25f;
        AddCubeFaceToSH(sh, c.face, kCubeFaces[0].right, kCubeFaces[0].up, kCubeFaces[0].forward, false);
        EXPECT_EQ(sh.sh[0], 0.25f) << c.what;
        // 27 values are 3 channels of 9 coefficients.
        for (int32_t i = 1; i < 27; ++i)
            EXPECT_EQ(sh.sh[i], 0.0f) << c.what << " " << i;
    }
}
} // namespace CubeFaceSHTesting
