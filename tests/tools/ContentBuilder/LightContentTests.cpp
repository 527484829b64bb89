// Lights written from sources read back with the values the source gave, and
// the game's scenes hold their lights as the light class.
#include <gtest/gtest.h>
#include <cstdlib>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/tools/ContentBuilder/ContentTestSupport.h"

namespace LightContentTests
{
const char* const kLightManifest = R"({"files": [{"name": "level0", "source": "level0.json"}]})";
// The objects point at each other by id: the GameObject lists 2 and 3 as components, and both
// refer back to 1. The light leaves out its shadow bias and colour temperature on purpose of the
// default checks in the test below.
const char* const kLightLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Lamp", "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}},
    {"id": 3, "class": "Light", "fields": {"m_GameObject": {"ref": 1}, "m_Type": 0, "m_Color": {"r": 1, "g": 0.5, "b": 0.25, "a": 1},
        "m_Intensity": 2.5, "m_Range": 12, "m_SpotAngle": 50, "m_Shadows": {"m_Type": 2, "m_Strength": 0.75},
        "m_DrawHalo": true, "m_CullingMask": {"m_Bits": 255}, "m_AreaSize": {"x": 2, "y": 3}, "m_BounceIntensity": 0.5}}
])";

// Makes a new Light and fills it from the stored bytes. A failed read is recorded with EXPECT
// because ASSERT returns no value and cannot be used in a function that returns a pointer; the
// caller's value checks run either way.
Light* ReadLight(const std::vector<uint8_t>& stored)
{
    Light* light = NewRegisteredObject<Light>();
    BinaryReadTransfer reader(0, stored.data(), stored.size());
    light->VirtualTransfer(reader);
    EXPECT_FALSE(reader.HasFailed());
    return light;
}

TEST_F(ContentBuilderTest, ASourceLightReadsBackAsTheSourceGaveIt)
{
    ASSERT_TRUE(Build(kLightManifest, {{"level0.json", kLightLevel}})) << m_Error.ToString();
    const std::vector<std::vector<uint8_t>> stored = FindStoredObjects(m_Result, "level0", "Light");
    ASSERT_EQ(stored.size(), 1u);
    const SharedLightData& s = ReadLight(stored[0])->GetSharedData();
    EXPECT_EQ(s.type, kLightSpot);
    // Exact comparison works because 0.5 and 0.25, like the other fractions in the source, have
    // exact binary forms.
    EXPECT_EQ(s.color, ColorRGBAf(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(s.intensity, 2.5f);
    EXPECT_EQ(s.range, 12.0f);
    EXPECT_EQ(s.spotAngle, 50.0f);
    EXPECT_EQ(s.shadows.type, 2);
    EXPECT_EQ(s.shadows.strength, 0.75f);
    EXPECT_EQ(s.shadows.bias, 0.05f) << "fields the source leaves out keep their defaults";
    EXPECT_TRUE(s.drawHalo);
    EXPECT_EQ(s.cullingMask, 255u);
    EXPECT_EQ(s.areaSize, Vector2f(2, 3));
    EXPECT_EQ(s.bounceIntensity, 0.5f);
    // Also absent from the source, so this is the default.
    EXPECT_EQ(s.colorTemperature, 6570.0f);
}

TEST_F(ContentBuilderTest, TheGamesScenesHoldTheirLightsAsLights)
{
    const char* content = getenv("QUARN_CONTENT_SOURCE");
    if (!content)
        GTEST_SKIP() << "run through ctest, which names the game's content folder";
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    ContentBuildOptions options;
    options.contentFolder = content;
    ASSERT_TRUE(BuildContent(options, m_Result, m_Error)) << m_Error.ToString();
    const std::vector<std::vector<uint8_t>> lights = FindStoredObjects(m_Result, "level1", "Light");
    // Without this check, a level with no stored lights would pass, since the loop would not run.
    ASSERT_FALSE(lights.empty());
    for (const std::vector<uint8_t>& stored : lights)
    {
        const SharedLightData& s = ReadLight(stored)->GetSharedData();
        // These values hold for each light in level1, so a scene edit that adds another type,
        // intensity or range must change this test too.
        EXPECT_EQ(s.type, kLightPoint);
        EXPECT_EQ(s.intensity, 1.0f);
        EXPECT_EQ(s.range, 10.0f);
    }
}
} // namespace LightContentTests
