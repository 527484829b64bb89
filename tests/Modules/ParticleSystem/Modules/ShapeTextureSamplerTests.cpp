// The shape's texture tint: the texel each particle reads (point or
// bilinear), the clip threshold and the colour and alpha rules.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/ParticleSystem/Modules/ShapeTextureSampler.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

namespace ShapeTextureSamplerTests
{
// A sampler over pixels held here, as Init sets one up from a module.
struct Texels
{
    dynamic_array<ColorRGBA> pixels{kMemTempAlloc};
    ShapeTextureSampler sampler;

    Texels(int32_t width, int32_t height, std::initializer_list<ColorRGBA> colors)
    {
        for (const ColorRGBA& c : colors)
            pixels.push_back(c);
        sampler.pixels = &pixels;
        sampler.width = width;
        sampler.height = height;
    }
    ColorRGBA Fetch(float u, float v) const
    {
        const float us[4] = {u, u, u, u}, vs[4] = {v, v, v, v};
        ColorRGBA out[4];
        sampler.Fetch4(us, vs, out);
        return out[0];
    }
};

TEST(ShapeTextureSamplerTest, TheThresholdClipsTheChosenChannelBelowIt)
{
    struct Case
    {
        const char* name;
        float threshold;
        uint8_t alpha;
        bool clipped;
    };
    const Case cases[] = {
        {"threshold 0 clips nothing", 0.0f, 0, false}, {"threshold 1 clips every texel", 1.0f, 255, true},
        {"0.5 clips 127", 0.5f, 127, true},            {"0.5 passes 128", 0.5f, 128, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texels texels(1, 1, {ColorRGBA(10, 20, 30, c.alpha)});
        texels.sampler.threshold = int32_t(c.threshold * 256.0f);
        const ColorRGBA texel = texels.Fetch(0.5f, 0.5f);
        EXPECT_EQ(texel.a, c.clipped ? 0 : c.alpha);
        EXPECT_EQ(texel.r, 10) << "the colour stays as read";

        // Applied to a white particle: with a threshold, a clipped one dies.
        ParticleSystemParticles particles(kMemTempAlloc);
        particles.Resize(4);
        for (size_t i = 0; i < 4; ++i)
        {
            particles.color[i] = 0xFFFFFFFFu;
            particles.agePercent[i] = 0.0f;
        }
        const float u[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        texels.sampler.Apply4(particles, 0, u, u);
        EXPECT_EQ(ColorRGBA::FromUInt32(particles.color[0]).a, texel.a);
        EXPECT_EQ(particles.agePercent[0] > 100.0f, c.clipped) << "alpha 0 without a threshold lives";
    }
}

TEST(ShapeTextureSamplerTest, ColourAndAlphaAreTakenOnlyWhenTheyAffectTheParticles)
{
    Texels texels(1, 1, {ColorRGBA(10, 20, 30, 40)});
    texels.sampler.colorAffects = false;
    texels.sampler.alphaAffects = false;
    EXPECT_EQ(texels.Fetch(0.0f, 0.0f), ColorRGBA(255, 255, 255, 255)) << "a passing texel leaves the particle as it is";
    texels.sampler.colorAffects = true;
    EXPECT_EQ(texels.Fetch(0.0f, 0.0f), ColorRGBA(10, 20, 30, 255));
    // A clipped texel still tints by its colour as read.
    texels.sampler.colorAffects = false;
    texels.sampler.threshold = 256;
    EXPECT_EQ(texels.Fetch(0.0f, 0.0f), ColorRGBA(10, 20, 30, 0));
}

TEST(ShapeTextureSamplerTest, PointAndBilinearSamplingReadTheTexelsTheyShould)
{
    // 2 x 2: a b on the first row, c d on the second.
    const ColorRGBA a(0, 0, 0, 0), b(200, 0, 0, 0), c(0, 200, 0, 0), d(0, 0, 200, 200);
    Texels texels(2, 2, {a, b, c, d});
    EXPECT_EQ(texels.Fetch(1.0f, 0.0f), b) << "u = 1 reads the last column";
    EXPECT_EQ(texels.Fetch(1.0f, 1.0f), d);
    EXPECT_EQ(texels.Fetch(NAN, INFINITY), a) << "coordinates that are not numbers read 0";
    texels.sampler.bilinear = true;
    // At the centre: weights trunc(0.5 * 255) = 127 of 256 towards each next texel.
    const ColorRGBA centre = texels.Fetch(0.5f, 0.5f);
    EXPECT_EQ(centre.r, (200 * 127 / 256) * (256 - 127) / 256);
    EXPECT_EQ(centre.g, (200 * 127) / 256 * 127 / 256 + 0);
    EXPECT_LT(centre.b, 100) << "biased towards the first texel";
}

} // namespace ShapeTextureSamplerTests
