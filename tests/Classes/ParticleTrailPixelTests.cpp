// Particle trails in the real player: a scene of the test's own (the
// orthographic camera of the particle scenes, 75 pixels a unit) where one
// particle of a red material flies along +x at 3 units a second, leaving a
// trail of the renderer's second material, green, that lives half a second
// (a tenth of the particle's lifetime):
// at an age of one second the particle is at x = 0, its trail lies behind it
// from x = -1.5 on as wide as the particle, and nothing lies ahead of it,
// beyond the trail's end or beside it.
#include <gtest/gtest.h>
#include <string>
#include "tests/Classes/ParticleScenePixelSupport.h"

namespace ParticleTrailPixelTests
{
constexpr float kSpeed = 3.0f, kStartX = -3.0f, kSize = 0.6f;
// The trail's lifetime is a share of its particle's: 0.1 of 5 s.
constexpr float kLifetime = 5.0f, kTrailShare = 0.1f, kTrailLifetime = kLifetime * kTrailShare;

const char* const kManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

class ParticleTrailPixelTest : public ParticleScenePixelTest
{
};

TEST_F(ParticleTrailPixelTest, AMovingParticleLeavesATrailOfItsWidthAndLifetimeBehindIt)
{
    ParticleBurstSource flying{20, kStartX, 0.0f};
    flying.count = 1;
    flying.startSize = kSize;
    flying.startSpeed = kSpeed;
    flying.forwardAlongX = true;
    flying.lifetime = kLifetime;
    flying.trailMaterial = 12;
    flying.modules = R"("TrailModule": {"enabled": true, "mode": 0, "lifetime": {"scalar": )" + std::to_string(kTrailShare) +
                     R"(}, "minVertexDistance": 0.05, "worldSpace": true, "sizeAffectsWidth": true, "widthOverTrail": {"scalar": 1}},)";
    const std::string level = ParticleSceneLevel(FlatParticleMaterial(11, "Particle", 1.0f, 0.0f, 0.0f) + "," +
                                                 FlatParticleMaterial(12, "Trail", 0.0f, 1.0f, 0.0f) + "," + ParticleBurstSystem(flying));
    // The start-up's three updates come before frame 0: frame 28 shows an age of about 1 s.
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(Shoot(kManagers, level, 28, "0.0333333", picture));
    // The runs of red and of green along the particle's line (pixel row 375).
    const std::string red = "255,0,0", green = "0,255,0";
    auto run = [&](const std::string& colour, int& first, int& last) {
        first = -1, last = -1;
        for (int x = 0; x < 1334; ++x)
            if (PixelRGBFromBottom(picture, x, 375) == colour)
                last = x, first = first < 0 ? x : first;
    };
    int redFirst = 0, redLast = 0, greenFirst = 0, greenLast = 0;
    run(red, redFirst, redLast);
    run(green, greenFirst, greenLast);
    ASSERT_GE(redFirst, 0) << "the particle";
    ASSERT_GE(greenFirst, 0) << "its trail";
    const float perUnit = kParticleScenePixelsPerUnit, front = float(redLast + 1);
    const float centre = front - 0.5f * kSize * perUnit;
    EXPECT_NEAR(centre, 667.0f, kSpeed * perUnit / 30.0f + 3.0f) << "about a second from x = -3";
    // The trail covers the particle's back half and reaches back its lifetime's flight.
    EXPECT_NEAR(float(greenLast + 1), centre, 3.0f);
    EXPECT_NEAR(centre - float(greenFirst), kSpeed * kTrailLifetime * perUnit, kSpeed * perUnit / 30.0f + 3.0f);
    EXPECT_EQ(PixelRGBFromBottom(picture, greenFirst - 4, 375), kParticleSceneBackground) << "older than its lifetime, the trail is gone";
    EXPECT_EQ(PixelRGBFromBottom(picture, redLast + 4, 375), kParticleSceneBackground) << "nothing ahead";
    // As wide as the particle, half above and half below its line.
    const int middle = (greenFirst + greenLast) / 2, half = int(0.5f * kSize * perUnit);
    EXPECT_EQ(PixelRGBFromBottom(picture, middle, 375 + half - 3), green);
    EXPECT_EQ(PixelRGBFromBottom(picture, middle, 375 - half + 3), green);
    EXPECT_EQ(PixelRGBFromBottom(picture, middle, 375 + half + 3), kParticleSceneBackground);
    EXPECT_EQ(PixelRGBFromBottom(picture, middle, 375 - half - 3), kParticleSceneBackground);
}
} // namespace ParticleTrailPixelTests
