// Lights: defaults, the consistency clamps and cookie rules, derived values,
// copy-on-write records held by jobs, registration with halos and flares.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/LightRules.h"
#include "Runtime/Camera/RenderLoops/FlareManager.h"
#include "Runtime/Camera/RenderLoops/HaloManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/ColorConversion.h"
#include "tests/Runtime/Camera/LightTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace LightRulesTests
{
// Four 8-bit channels as a graphics format.
constexpr uint32_t kRGBA8GraphicsFormat = 8;
// Matched as a substring of the captured log, so it has to change together with the message that
// CheckConsistency writes, or the cookie test counts no errors.
constexpr char kSquareCookieError[] = "Spotlight cookies must be square (width and height must be equal)";

// Adds the halo and flare managers to the light world of the base fixture, because lights with a
// halo or flare register with them when they are enabled.
class LightRulesTest : public LightWorldTest
{
protected:
    void SetUp() override
    {
        LightWorldTest::SetUp();
        InitializeHaloManager();
        InitializeFlareManager();
    }
    void TearDown() override
    {
        // The base goes down while both managers still exist, so anything it still has registered
        // with them can be removed. The managers then go in the reverse of their creation order.
        LightWorldTest::TearDown();
        CleanupFlareManager();
        CleanupHaloManager();
    }
    // A failed allocation is recorded by EXPECT_TRUE but does not stop the test, so the texture is
    // returned either way.
    Texture2D* MakeTexture(int32_t width, int32_t height)
    {
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        texture->Reset();
        EXPECT_TRUE(texture->InitializeStorage(width, height, kTexFormatRGBA32, 0, 1, 1));
        return texture;
    }
    // One size serves as both width and height, since cube faces are square. Unlike the 2D helper,
    // storage here is described by a graphics format and not by a TextureFormat.
    Cubemap* MakeCube(int32_t size)
    {
        Cubemap* cube = NewRegisteredObject<Cubemap>();
        cube->Reset();
        EXPECT_TRUE(cube->InitializeStorage(size, size, kRGBA8GraphicsFormat, 0, 1));
        return cube;
    }
};

TEST_F(LightRulesTest, ResetRestoresTheDefaultsButNotTheBakingOutput)
{
    // Starts as a spot light so that the point type expected below can only come from Reset.
    Light* light = MakeLight(kLightSpot);
    LightSettings& s = light->GetSettingsForChange();
    // Each field differs from a default-constructed LightBakingOutput, so a Reset that touched the
    // baking output would show up in the checks below.
    s.bakingOutput = LightBakingOutput{3, 1, kLightBakeMixed, 1, true};
    s.intensity = 7.0f;
    s.shadows.bias = 4.0f;
    s.colorTemperature = 3000.0f;
    // The ID is only compared after Reset and never used as a flare here, so the light's own ID is
    // enough.
    light->SetFlare(light->GetInstanceID());
    light->Reset();
    // Fetched after Reset because a change may move the light to another record, which would leave
    // an earlier reference looking at old values.
    const SharedLightData& r = light->GetSharedData();
    EXPECT_EQ(r.type, kLightPoint);
    EXPECT_EQ(r.color, ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(r.intensity, 1.0f);
    EXPECT_EQ(r.range, 10.0f);
    EXPECT_EQ(r.spotAngle, 30.0f);
    EXPECT_NEAR(r.innerSpotAngle, 21.802f, 1e-3f);
    EXPECT_EQ(r.cookieSize, 10.0f);
    EXPECT_EQ(r.renderMode, 0);
    EXPECT_EQ(r.lightmapping, 4);
    EXPECT_EQ(r.cullingMask, 0xffffffffu);
    EXPECT_EQ(r.renderingLayerMask, 1u);
    EXPECT_EQ(r.shadows.type, 0);
    EXPECT_EQ(r.shadows.resolution, -1);
    EXPECT_EQ(r.shadows.strength, 1.0f);
    EXPECT_EQ(r.shadows.bias, 0.05f);
    EXPECT_EQ(r.shadows.normalBias, 0.4f);
    EXPECT_EQ(r.shadows.nearPlane, 0.2f);
    EXPECT_EQ(r.colorTemperature, 6570.0f);
    EXPECT_FALSE(r.useColorTemperature);
    EXPECT_EQ(r.bounceIntensity, 1.0f);
    EXPECT_EQ(r.bakingOutput.probeOcclusionLightIndex, 3) << "reset leaves the baking output";
    EXPECT_TRUE(r.bakingOutput.isBaked);
    EXPECT_EQ(light->GetFlare(), light->GetInstanceID()) << "reset leaves the flare";

    // Pins the construction defaults separately, as Reset does not apply them: the light above
    // still reports probe index 3, while a new output has -1.
    const LightBakingOutput fresh;
    EXPECT_EQ(fresh.probeOcclusionLightIndex, -1);
    EXPECT_EQ(fresh.occlusionMaskChannel, -1);
    EXPECT_EQ(fresh.lightmapBakeType, 4);
    EXPECT_EQ(fresh.mixedLightingMode, 2);
    EXPECT_FALSE(fresh.isBaked);
}

TEST_F(LightRulesTest, ARecordHeldByAJobKeepsItsValuesWhileTheLightChanges)
{
    Light* light = MakeLight(kLightPoint);
    // GetSharedData returns a const reference. The cast allows the test to take and drop a
    // reference count on the record, as a job would.
    SharedLightData& held = const_cast<SharedLightData&>(light->GetSharedData());
    // With a second owner the record counts as shared, so the next setter has to write to a copy.
    // Without this call the light could change the record in place and the checks on the old
    // values would fail.
    held.Retain();
    light->SetIntensity(3.0f);
    light->SetColor(ColorRGBAf(1, 0, 0, 1));
    // Addresses are compared, not contents: the light must now own a different record. Each of the
    // two records is left with exactly one owner, the test for the old one and the light for the
    // new one.
    EXPECT_NE(&light->GetSharedData(), &held);
    EXPECT_EQ(held.intensity, 1.0f);
    EXPECT_EQ(held.color, ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(light->GetIntensity(), 3.0f);
    EXPECT_EQ(held.GetRefCount(), 1) << "the light let go of the old record";
    EXPECT_EQ(light->GetSharedData().GetRefCount(), 1);
    // Balances the Retain above. This is the last reference, so the old record must not be read
    // after it.
    held.Release();
}

TEST_F(LightRulesTest, ConsistencyClampsEveryValueIntoItsRange)
{
    // Each row breaks one rule and checks the result. NaN must land on the lower bound (range 0,
    // spot angle 1), which a plain less-than test would miss because comparisons with NaN are
    // false. Lightmapping is not a simple range: 3 becomes 4 while 1 stays. The near plane floor
    // depends on range: 0.02 at range 2 but 0.1 at range 50, which fits a hundredth of the range
    // capped at 0.1.
    const struct
    {
        const char* what;
        // The lambdas in the table capture nothing, which is what lets them convert to these plain
        // function pointers.
        void (*set)(LightSettings&);
        bool (*check)(const LightSettings&);
    } cases[] = {
        {"type 7", [](LightSettings& s) { s.type = 7; }, [](const LightSettings& s) { return s.type == 4; }},
        {"type -1", [](LightSettings& s) { s.type = -1; }, [](const LightSettings& s) { return s.type == 0; }},
        {"lightmapping 3", [](LightSettings& s) { s.lightmapping = 3; }, [](const LightSettings& s) { return s.lightmapping == 4; }},
        {"lightmapping 1 kept", [](LightSettings& s) { s.lightmapping = 1; }, [](const LightSettings& s) { return s.lightmapping == 1; }},
        {"disc is baked", [](LightSettings& s) { s.type = kLightDisc, s.lightmapping = 4; }, [](const LightSettings& s) { return s.lightmapping == 2; }},
        {"negative range", [](LightSettings& s) { s.range = -3; }, [](const LightSettings& s) { return s.range == 0; }},
        {"NaN range", [](LightSettings& s) { s.range = NAN; }, [](const LightSettings& s) { return s.range == 0; }},
        {"negative intensity", [](LightSettings& s) { s.intensity = -1; }, [](const LightSettings& s) { return s.intensity == 0; }},
        {"NaN intensity", [](LightSettings& s) { s.intensity = NAN; }, [](const LightSettings& s) { return s.intensity == 0; }},
        {"negative area", [](LightSettings& s) { s.areaSize = Vector2f(-1, NAN); },
         [](const LightSettings& s) { return s.areaSize.x == 0 && s.areaSize.y == 0; }},
        {"spot 0.5", [](LightSettings& s) { s.spotAngle = 0.5f; }, [](const LightSettings& s) { return s.spotAngle == 1; }},
        {"spot 200", [](LightSettings& s) { s.spotAngle = 200; }, [](const LightSettings& s) { return s.spotAngle == 179; }},
        {"spot NaN", [](LightSettings& s) { s.spotAngle = NAN; }, [](const LightSettings& s) { return s.spotAngle == 1; }},
        {"inner above spot", [](LightSettings& s) { s.spotAngle = 30, s.innerSpotAngle = 40; },
         [](const LightSettings& s) { return s.innerSpotAngle == 30; }},
        {"negative cookie size", [](LightSettings& s) { s.cookieSize = -2; }, [](const LightSettings& s) { return s.cookieSize == 0; }},
        {"bias", [](LightSettings& s) { s.shadows.bias = 12; }, [](const LightSettings& s) { return s.shadows.bias == 10; }},
        {"normal bias", [](LightSettings& s) { s.shadows.normalBias = -1; }, [](const LightSettings& s) { return s.shadows.normalBias == 0; }},
        {"normal bias cap", [](LightSettings& s) { s.shadows.normalBias = 5; }, [](const LightSettings& s) { return s.shadows.normalBias == 3; }},
        {"strength", [](LightSettings& s) { s.shadows.strength = 2; }, [](const LightSettings& s) { return s.shadows.strength == 1; }},
        {"near plane floor, short range", [](LightSettings& s) { s.range = 2, s.shadows.nearPlane = 0.001f; },
         [](const LightSettings& s) { return s.shadows.nearPlane == 0.02f; }},
        {"near plane floor, long range", [](LightSettings& s) { s.range = 50, s.shadows.nearPlane = 0.05f; },
         [](const LightSettings& s) { return s.shadows.nearPlane == 0.1f; }},
        {"near plane cap", [](LightSettings& s) { s.shadows.nearPlane = 20; }, [](const LightSettings& s) { return s.shadows.nearPlane == 10; }},
        {"negative bounce", [](LightSettings& s) { s.bounceIntensity = -1; }, [](const LightSettings& s) { return s.bounceIntensity == 0; }},
    };
    for (const auto& c : cases)
    {
        // Fresh settings for each row, so a value set by one case cannot affect the next.
        LightSettings s;
        c.set(s);
        ClampLightSettings(s);
        EXPECT_TRUE(c.check(s)) << c.what;
    }
}

TEST_F(LightRulesTest, CookiesOfTheWrongKindAreDropped)
{
    Texture2D* flat = MakeTexture(64, 64);
    Texture2D* wide = MakeTexture(256, 128);
    Cubemap* cube = MakeCube(16);
    // A point light keeps only the cubemap and a spot light only the square 2D texture, while a
    // directional light accepts 256 by 128. A cookie of the wrong kind is dropped silently; only
    // the non-square texture on a spot light also logs an error.
    const struct
    {
        int32_t type;
        Object* cookie;
        bool kept;
        size_t errors;
    } cases[] = {
        {kLightPoint, flat, false, 0}, {kLightPoint, cube, true, 0}, {kLightSpot, cube, false, 0}, {kLightSpot, flat, true, 0},
        {kLightSpot, wide, false, 1},  {kLightDirectional, wide, true, 0},
    };
    for (const auto& c : cases)
    {
        Light* light = MakeLight(c.type);
        // Written straight into the settings, so the unsuitable cookie is in place when
        // CheckConsistency runs.
        light->GetSettingsForChange().cookie = c.cookie->GetInstanceID();
        // Opened before the check and closed at the end of each pass, so every row counts only its
        // own errors.
        ScopedLogCapture capture;
        light->CheckConsistency();
        // A cookie ID of 0 means that the light has no cookie.
        EXPECT_EQ(light->GetSharedData().cookie != 0, c.kept) << c.type << " " << c.cookie->GetInstanceID();
        EXPECT_EQ(capture.CountContaining(kSquareCookieError), c.errors) << c.type;
    }
}

TEST_F(LightRulesTest, PrecalculationDerivesColourAnglesAndAreaRange)
{
    // Without linear intensity, colour and intensity are multiplied before the gamma conversion:
    // 0.5 * 2 = 1 is converted as a whole. With it, 0.5 is converted first and then doubled.
    // Temperature tints the result only in linear intensity mode, so the first two rows expect the
    // same red although one asks for temperature.
    const struct
    {
        bool linearIntensity;
        bool useTemperature;
        float expectedRed;
    } cases[] = {
        {false, false, GammaToLinearSpace(0.5f * 2.0f)},
        {false, true, GammaToLinearSpace(0.5f * 2.0f)},
        {true, false, GammaToLinearSpace(0.5f) * 2.0f},
        {true, true, CorrelatedColorTemperatureToRGB(3000.0f).r * GammaToLinearSpace(0.5f) * 2.0f},
    };
    for (const auto& c : cases)
    {
        LightSettings s;
        s.color = ColorRGBAf(0.5f, 0.25f, 0.0f, 0.5f);
        s.intensity = 2.0f;
        s.colorTemperature = 3000.0f;
        s.useColorTemperature = c.useTemperature;
        PrecalculateLightSettings(s, c.linearIntensity, 1);
        EXPECT_FLOAT_EQ(s.finalColor.r, c.expectedRed) << c.linearIntensity << c.useTemperature;
        // Alpha must be 1 in all four rows, so neither the colour temperature nor the order of the
        // gamma conversion may affect it.
        EXPECT_FLOAT_EQ(s.finalColor.a, 1.0f);
    }
    LightSettings s;
    s.type = kLightSpot;
    // Half of 90 degrees is 45, where the cotangent is 1 and one over the cosine is the square
    // root of 2.
    s.spotAngle = 90.0f;
    s.range = 5.0f;
    PrecalculateLightSettings(s, false, 1);
    EXPECT_NEAR(s.cotanHalfSpotAngle, 1.0f, 1e-6f);
    EXPECT_NEAR(s.invCosHalfSpotAngle, std::sqrt(2.0f), 1e-6f);
    EXPECT_EQ(s.shaderData.spotAngle, 90.0f);
    // Range 5 gives 1, while the next test expects 0.25 with the range left at its default. That
    // fits a falloff by the square of the range: twice the range, a quarter of the value.
    EXPECT_EQ(s.shaderData.quadraticAttenuation, 1.0f);
    // The same settings are reused, so range is still 5. For a rectangle the shader must receive
    // the derived area range of 7.5 instead.
    s.type = kLightRectangle;
    s.areaSize = Vector2f(3, 4);
    PrecalculateLightSettings(s, false, 1);
    EXPECT_FLOAT_EQ(s.areaRange, 7.5f);
    EXPECT_FLOAT_EQ(s.shaderData.range, 7.5f);
}

TEST_F(LightRulesTest, ShaderDataFollowsTheTypeAndTheColourSpace)
{
    // Point and spot lights give a position with w = 1; a directional light gives a direction with
    // w = 0 and no attenuation. A spot angle of -1 marks the types that have no cone.
    const struct
    {
        int32_t type;
        int32_t colorSpace;
        Vector4f position;
        float attenuation, spotAngle;
    } cases[] = {
        {kLightPoint, 1, Vector4f(1, 2, 3, 1), 0.25f, -1.0f},
        {kLightSpot, 1, Vector4f(1, 2, 3, 1), 0.25f, 30.0f},
        {kLightDirectional, 1, Vector4f(0, 0, 1, 0), 0.0f, -1.0f},
        {kLightPoint, 0, Vector4f(1, 2, 3, 1), 0.25f, -1.0f},
    };
    for (const auto& c : cases)
    {
        LightSettings s;
        s.type = c.type;
        s.color = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
        // A translation without rotation: it must appear in the position of point and spot lights
        // and leave the directional vector at (0, 0, 1).
        s.localToWorld.SetTranslate(Vector3f(1, 2, 3));
        PrecalculateLightSettings(s, false, c.colorSpace);
        EXPECT_EQ(s.shaderData.positionOrDirection, c.position) << c.type;
        EXPECT_EQ(s.shaderData.quadraticAttenuation, c.attenuation) << c.type;
        EXPECT_EQ(s.shaderData.spotAngle, c.spotAngle) << c.type;
        EXPECT_EQ(s.shaderData.type, c.type);
        // The final colour is kept linear. Colour space 0 converts it back to gamma for the
        // shader, so 0.5 makes a round trip, while colour space 1 passes the linear value on.
        const float expected = c.colorSpace == 0 ? LinearToGammaSpace(GammaToLinearSpace(0.5f)) : GammaToLinearSpace(0.5f);
        EXPECT_FLOAT_EQ(s.shaderData.color.x, expected) << c.colorSpace;
    }
}

TEST_F(LightRulesTest, GraphicsSettingsRecomputeTheColourOfEveryLight)
{
    Light* light = MakeLight(kLightPoint);
    light->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    light->SetIntensity(2.0f);
    // The flag chooses the intensity mode, and the stored colour is derived again from the
    // unchanged colour and intensity. Switching back must give GammaToLinearSpace(0.5 * 2) = 1,
    // with nothing left over from the first pass.
    light->RecalculateColor(true);
    EXPECT_FLOAT_EQ(light->GetSharedData().finalColor.r, GammaToLinearSpace(0.5f) * 2.0f);
    light->RecalculateColor(false);
    EXPECT_FLOAT_EQ(light->GetSharedData().finalColor.r, 1.0f);
}

TEST_F(LightRulesTest, EnabledLightsJoinTheManagerAndKeepTheirHalosAndFlares)
{
    Light* light = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    EXPECT_EQ(GetLightManager().GetLightCount(), 1u);
    EXPECT_EQ(light->GetSharedData().GetPosition(), Vector3f(1, 2, 3));
    // Halo handle 0 means no halo, whereas a missing flare is -1, because flare handles are
    // indices and 0 is a valid one.
    EXPECT_EQ(light->GetHaloHandle(), 0);
    light->SetRange(4.0f);
    light->SetDrawHalo(true);
    ASSERT_NE(light->GetHaloHandle(), 0);
    const Halo* halo = GetHaloManager()->FindHalo(light->GetHaloHandle());
    ASSERT_NE(halo, nullptr);
    EXPECT_FLOAT_EQ(halo->size, 0.5f * 4.0f) << "halo strength times range";
    RenderSettings* settings = NewRegisteredObject<RenderSettings>();
    settings->Reset();
    settings->m_HaloStrength = 1.0f;
    // The settings must be installed as the manager before the update, so that the new strength
    // applies: 1 * range 4 = 4, up from 2.
    SetManagerAtIndex(kManagerRenderSettings, settings);
    RenderSettings::UpdateLightHalosAndFlares(1);
    EXPECT_FLOAT_EQ(GetHaloManager()->FindHalo(light->GetHaloHandle())->size, 4.0f) << "render settings redo every halo";
    light->SetLightType(kLightRectangle);
    light->GetSettingsForChange().areaSize = Vector2f(2, 6);
    // Needed because writing through GetSettingsForChange does not go through a setter that would
    // refresh the halo. With strength 1 the size must be 6; the range would give 4 and the smaller
    // side 2.
    light->UpdateHalo();
    EXPECT_FLOAT_EQ(GetHaloManager()->FindHalo(light->GetHaloHandle())->size, 6.0f) << "the larger area side";

    light->SetFlare(light->GetGameObject().GetInstanceID());
    // Has to stop the test on failure, since the handle indexes the flare list on the next line
    // and -1 cast to size_t would be far out of bounds.
    ASSERT_NE(light->GetFlareHandle(), -1);
    const Flare& flare = GetFlareManager()->GetFlares()[static_cast<size_t>(light->GetFlareHandle())];
    EXPECT_EQ(flare.ignoreLayers, 6u);
    EXPECT_EQ(flare.layerMask, 1u << light->GetGameObject().GetLayer());

    // Disabling takes the light out of the manager and frees both its halo and its flare, yet the
    // wish to draw a halo stays on the light. Enabling it again therefore brings a halo back
    // without another SetDrawHalo call.
    light->SetEnabled(false);
    EXPECT_EQ(GetLightManager().GetLightCount(), 0u);
    EXPECT_EQ(light->GetHaloHandle(), 0);
    EXPECT_EQ(light->GetFlareHandle(), -1);
    EXPECT_TRUE(GetHaloManager()->GetHalos().empty());
    light->SetEnabled(true);
    EXPECT_EQ(GetLightManager().GetLightCount(), 1u);
    EXPECT_NE(light->GetHaloHandle(), 0);
}

TEST_F(LightRulesTest, MovedLightsRefreshTheirRecordBeforeRendering)
{
    Light* light = MakeLight(kLightPoint);
    // Brings the record up to date first, so that the stale state checked below can only come from
    // the move.
    GetLightManager().UpdateChangedLights();
    light->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(5, 0, 0));
    // Moving the transform does not update the light's record by itself; the manager only notices
    // that the two differ. The next UpdateChangedLights call must refresh both the matrix and the
    // shader position derived from it.
    EXPECT_FALSE(GetLightManager().IsLightTransformCurrent(*light));
    GetLightManager().UpdateChangedLights();
    EXPECT_EQ(light->GetSharedData().GetPosition(), Vector3f(5, 0, 0));
    EXPECT_EQ(light->GetSharedData().shaderData.positionOrDirection, Vector4f(5, 0, 0, 1));
}
} // namespace LightRulesTests
