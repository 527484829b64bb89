// Render settings: defaults and the consistency rules, fog values and
// keywords, the ambient probe in use per mode, what applying the settings
// pushes (only for the active scene's), the ambient built-ins, and the
// stored form with the rules for older data.
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/GfxDevice/GlobalShaderTextures.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"

namespace RenderSettingsTests
{
// The keyword of fog mode 1. The fog table below expects 17, 18 and 19 for modes 1, 2 and 3.
constexpr int32_t kFogLinearKeyword = 17;

// The tests write the settings' fields directly and then call the step under test, since a plain
// field write pushes nothing to the device or the probe in use.
class RenderSettingsTest : public CameraRenderTest
{
protected:
    RenderSettings& Settings() { return *m_RenderSettings; }
    Vector4f Builtin(const char* name)
    {
        // An unknown name fails the expectation and yields a vector of -1, so the array is not
        // indexed with -1 and the caller's comparison can still run.
        int32_t index = -1;
        EXPECT_TRUE(GetBuiltinVectorIndex(name, index)) << name;
        return index >= 0 ? device().GetBuiltinParams().vectors[index] : Vector4f(-1, -1, -1, -1);
    }
    void UseLinearColorSpace()
    {
        m_Player->m_ActiveColorSpace = 1;
    }
    Material* SkyMaterial() { return Material::CreateMaterial(CreateRuntimeShader("Sky", 1), 0); }
    // Coefficient i is scale x (i + 1), so the 27 values all differ and a swapped or shifted one
    // shows up. Probe(0.01f) runs from 0.01 to 0.27.
    static SphericalHarmonicsL2 Probe(float scale)
    {
        SphericalHarmonicsL2 sh;
        for (int32_t i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            sh.sh[i] = scale * float(i + 1);
        return sh;
    }
    // Compares with a small tolerance because the expected probes are summed in a different way
    // from some of those under test.
    static void ExpectProbe(const SphericalHarmonicsL2& actual, const SphericalHarmonicsL2& expected, const char* what)
    {
        for (int32_t i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            EXPECT_NEAR(actual.sh[i], expected.sh[i], 1e-5f) << what << " coefficient " << i;
    }
};

TEST_F(RenderSettingsTest, ResetGivesTheDefaultTable)
{
    RenderSettings& s = Settings();
    // Two fields are moved off their defaults first, so the checks show that Reset writes them and
    // does not merely find them right.
    s.m_FogMode = 1;
    s.m_AmbientIntensity = 7.0f;
    s.Reset();
    EXPECT_EQ(s.m_AmbientSkyColor, ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f));
    EXPECT_EQ(s.m_AmbientEquatorColor, ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f));
    EXPECT_EQ(s.m_AmbientGroundColor, ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f));
    EXPECT_EQ(s.m_SubtractiveShadowColor, ColorRGBAf(0.42f, 0.478f, 0.627f, 1.0f));
    EXPECT_EQ(s.m_FogColor, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(s.m_IndirectSpecularColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    // Both arrays must keep the same order. The index printed on failure names the field, for
    // example 5 for m_LinearFogEnd.
    const float floats[] = {s.m_AmbientIntensity, s.m_HaloStrength,      s.m_FlareStrength, s.m_FlareFadeSpeed, s.m_LinearFogStart,
                            s.m_LinearFogEnd,     s.m_FogDensity,        s.m_ReflectionIntensity};
    const float expected[] = {1.0f, 0.5f, 1.0f, 3.0f, 0.0f, 300.0f, 0.01f, 1.0f};
    for (size_t i = 0; i < std::size(floats); ++i)
        EXPECT_FLOAT_EQ(floats[i], expected[i]) << i;
    EXPECT_EQ(s.m_AmbientMode, 0);
    EXPECT_EQ(s.m_FogMode, 3);
    EXPECT_FALSE(s.m_Fog);
    EXPECT_FALSE(s.m_UseRadianceAmbientProbe);
    EXPECT_EQ(s.m_DefaultReflectionMode, 0);
    EXPECT_EQ(s.m_DefaultReflectionResolution, 128);
    EXPECT_EQ(s.m_ReflectionBounces, 1);
    EXPECT_EQ(s.GetSkyboxMaterial(), nullptr);
    EXPECT_EQ(s.GetAmbientProbe().sh[0], 0.0f);
}

TEST_F(RenderSettingsTest, ConsistencyClampsRoundsAndRaises)
{
    // Resolution goes to the nearest power of two between 16 and 2048, bounces to 1 to 5, density
    // and halo to 0 to 1. 90 lies below 96, the middle of 64 and 128, and drops to 64, while 100
    // rises to 128. The exact middle 1536 goes up to 2048 and 1535 goes down to 1024.
    const struct
    {
        int32_t resolution, expectedResolution;
        int32_t bounces, expectedBounces;
        float density, expectedDensity;
        float halo, expectedHalo;
    } cases[] = {
        {100, 128, 0, 1, 1.5f, 1.0f, 2.0f, 1.0f},  {90, 64, 9, 5, -1.0f, 0.0f, -0.5f, 0.0f},
        {5000, 2048, 2, 2, 0.3f, 0.3f, 0.7f, 0.7f}, {3, 16, 5, 5, 0.0f, 0.0f, 0.0f, 0.0f},
        // Values near the integer limits clamp before rounding.
        {0, 16, 1, 1, 1.0f, 1.0f, 1.0f, 1.0f},     {-5, 16, -3, 1, 0.5f, 0.5f, 0.5f, 0.5f},
        {INT_MAX, 2048, INT_MAX, 5, 0.5f, 0.5f, 0.5f, 0.5f}, {INT_MIN, 16, INT_MIN, 1, 0.5f, 0.5f, 0.5f, 0.5f},
        {1536, 2048, 3, 3, 0.5f, 0.5f, 0.5f, 0.5f}, {1535, 1024, 4, 4, 0.5f, 0.5f, 0.5f, 0.5f},
    };
    // Every case sets the four fields anew, so nothing carries over from the case before although
    // the object is the same.
    for (const auto& c : cases)
    {
        RenderSettings& s = Settings();
        s.m_DefaultReflectionResolution = c.resolution;
        s.m_ReflectionBounces = c.bounces;
        s.m_FogDensity = c.density;
        s.m_HaloStrength = c.halo;
        s.CheckConsistency();
        EXPECT_EQ(s.m_DefaultReflectionResolution, c.expectedResolution) << c.resolution;
        EXPECT_EQ(s.m_ReflectionBounces, c.expectedBounces) << c.bounces;
        EXPECT_FLOAT_EQ(s.m_FogDensity, c.expectedDensity) << c.density;
        EXPECT_FLOAT_EQ(s.m_HaloStrength, c.expectedHalo) << c.halo;
    }
    // An end before the start is raised to just behind it, 20 + 0.01, which keeps the distance
    // between them from being zero or negative.
    Settings().m_LinearFogStart = 20.0f;
    Settings().m_LinearFogEnd = 10.0f;
    Settings().CheckConsistency();
    EXPECT_FLOAT_EQ(Settings().m_LinearFogEnd, 20.01f);
}

TEST_F(RenderSettingsTest, FogValuesAndOneKeywordPerMode)
{
    // For linear fog from 5 to 15, z is -1 / (15 - 5) = -0.1 and w is 15 / 10 = 1.5, so z x
    // distance + w falls from 1 at 5 to 0 at 15. Equal start and end give 0 and 0 instead of a
    // division by zero. x and y scale the density by 1 / sqrt(ln 2) and 1 / ln 2 in every fog
    // mode. Fog switched on with mode 0 counts as off.
    const struct
    {
        bool fog;
        int32_t mode;
        float start, end;
        Vector4f params;
        int32_t keyword;
    } cases[] = {
        {false, 1, 5.0f, 15.0f, {0.0f, 0.0f, 0.0f, 0.0f}, -1},
        {true, 0, 5.0f, 15.0f, {0.0f, 0.0f, 0.0f, 0.0f}, -1},
        {true, 1, 5.0f, 15.0f, {0.2f * 1.2011224f, 0.2f * 1.442695f, -0.1f, 1.5f}, 17},
        {true, 1, 7.0f, 7.0f, {0.2f * 1.2011224f, 0.2f * 1.442695f, 0.0f, 0.0f}, 17},
        {true, 2, 5.0f, 15.0f, {0.2f * 1.2011224f, 0.2f * 1.442695f, 0.0f, 0.0f}, 18},
        {true, 3, 5.0f, 15.0f, {0.2f * 1.2011224f, 0.2f * 1.442695f, 0.0f, 0.0f}, 19},
    };
    for (const auto& c : cases)
    {
        RenderSettings& s = Settings();
        s.m_Fog = c.fog;
        s.m_FogMode = c.mode;
        s.m_LinearFogStart = c.start;
        s.m_LinearFogEnd = c.end;
        s.m_FogDensity = 0.2f;
        ShaderPassContext context;
        // All three keywords start enabled, so the set-up has to turn off the ones that do not
        // belong to the mode, not just turn on its own.
        for (int32_t k = 17; k <= 19; ++k)
            context.keywords.Enable(k);
        s.SetupFog(context);
        const bool on = c.keyword != -1;
        const Vector4f params = Builtin("quarn_FogParams");
        const float actual[4] = {params.x, params.y, params.z, params.w};
        const float wanted[4] = {c.params.x, c.params.y, c.params.z, c.params.w};
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR(actual[i], wanted[i], 1e-6f) << c.mode << " " << i;
        // With fog off the density is 0 and the range is moved out to 10000 and 20000 instead of
        // keeping the settings' values.
        EXPECT_FLOAT_EQ(Builtin("quarn_FogStart").x, on ? c.start : 10000.0f) << c.mode;
        EXPECT_FLOAT_EQ(Builtin("quarn_FogEnd").w, on ? c.end : 20000.0f) << c.mode;
        EXPECT_FLOAT_EQ(Builtin("quarn_FogDensity").y, on ? 0.2f : 0.0f) << c.mode;
        for (int32_t k = 17; k <= 19; ++k)
            EXPECT_EQ(context.keywords.IsEnabled(k), k == c.keyword) << c.fog << " mode " << c.mode << " keyword " << k;
    }
    // The deferred path's switch re-runs the set-up on the global context.
    CreateShaderPassContext();
    // SetUseFog takes no context, so the global one has to exist before it is called.
    ShaderPassContext* global = GetShaderPassContext();
    ASSERT_NE(global, nullptr);
    Settings().m_FogMode = 1;
    // No SetupFog call follows here; the keyword must change through the switch alone.
    Settings().SetUseFog(true);
    EXPECT_TRUE(global->keywords.IsEnabled(kFogLinearKeyword));
    Settings().SetUseFog(false);
    EXPECT_FALSE(global->keywords.IsEnabled(kFogLinearKeyword));
    // The context is global and would otherwise stay behind for the next test.
    DestroyShaderPassContext();
}

TEST_F(RenderSettingsTest, TheAmbientProbeInUseFollowsTheMode)
{
    // The three channels of each colour differ, so a mix-up between channels cannot pass.
    const ColorRGBAf sky(0.8f, 0.6f, 0.4f, 1.0f), equator(0.3f, 0.2f, 0.1f, 1.0f), ground(0.05f, 0.1f, 0.15f, 1.0f);
    // The probes are expected in linear space whatever the player's setting; alpha is not
    // converted.
    auto linear = [](const ColorRGBAf& c) { return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a); };
    SphericalHarmonicsL2 flatSky;
    flatSky.SetZero();
    flatSky.AddAmbient(linear(sky).r, linear(sky).g, linear(sky).b);
    SphericalHarmonicsL2 skybox;
    skybox.SetZero();
    // The skybox probe is scaled by the ambient intensity, which is first converted to linear
    // itself. The 0.5 matches the m_AmbientIntensity set in the loop.
    skybox.AddWeighted(Probe(0.01f), GammaToLinearSpace(0.5f));
    SphericalHarmonicsL2 radiance;
    radiance.SetZero();
    const ColorRGBAf s = linear(sky), e = linear(equator), g = linear(ground);
    // The equator is the base everywhere, and two opposite lights add what the sky and the ground
    // differ from it. A difference may be negative: the ground's red of 0.05 is below the
    // equator's 0.3.
    radiance.AddAmbient(e.r, e.g, e.b);
    radiance.AddDirectionalLight(Vector3f(0, 1, 0), s.r - e.r, s.g - e.g, s.b - e.b);
    radiance.AddDirectionalLight(Vector3f(0, -1, 0), g.r - e.r, g.g - e.g, g.b - e.b);
    // Mode 0 needs a skybox material and falls back to the flat sky colour without one. Mode 3
    // ignores the material, and mode 4 takes the stored probe unscaled even though the intensity
    // is 0.5.
    const struct
    {
        const char* what;
        int32_t mode;
        bool skyboxMaterial;
        bool radiance;
        SphericalHarmonicsL2 expected;
    } cases[] = {
        {"skybox", 0, true, false, skybox},      {"skybox without material", 0, false, false, flatSky},
        {"custom", 4, false, false, Probe(0.01f)}, {"trilight radiance", 1, false, true, radiance},
        {"flat", 3, true, false, flatSky},
    };
    Material* material = SkyMaterial();
    for (const auto& c : cases)
    {
        RenderSettings& r = Settings();
        r.m_AmbientSkyColor = sky;
        r.m_AmbientEquatorColor = equator;
        r.m_AmbientGroundColor = ground;
        r.m_AmbientProbe = Probe(0.01f);
        r.m_AmbientIntensity = 0.5f;
        r.m_AmbientMode = c.mode;
        r.m_UseRadianceAmbientProbe = c.radiance;
        r.SetSkyboxMaterial(c.skyboxMaterial ? material : nullptr);
        // The probe in use is worked out here, so reading it before this call would give the
        // previous case's result.
        r.ApplyGlobalState();
        ExpectProbe(r.GetAmbientProbeInUse(), c.expected, c.what);
    }
    // Trilight through the small cube: one colour everywhere is a constant
    // term of that colour; a brighter sky leans the probe upwards.
    RenderSettings& r = Settings();
    r.m_UseRadianceAmbientProbe = false;
    r.m_AmbientMode = 1;
    r.m_AmbientSkyColor = r.m_AmbientEquatorColor = r.m_AmbientGroundColor = sky;
    r.ApplyGlobalState();
    ExpectProbe(r.GetAmbientProbeInUse(), flatSky, "trilight of one colour");
    // With equator and ground black, light comes from above alone.
    r.m_AmbientEquatorColor = r.m_AmbientGroundColor = ColorRGBAf(0, 0, 0, 1);
    r.ApplyGlobalState();
    const SphericalHarmonicsL2& leaning = r.GetAmbientProbeInUse();
    for (int32_t channel = 0; channel < 3; ++channel)
    {
        EXPECT_GT(leaning.GetCoefficient(channel, 1), 0.0f) << "the y band points to the sky";
        // The trilight colours depend on height only, so nothing may lean along the other two
        // axes.
        EXPECT_NEAR(leaning.GetCoefficient(channel, 2), 0.0f, 1e-5f);
        EXPECT_NEAR(leaning.GetCoefficient(channel, 3), 0.0f, 1e-5f);
    }
    // The free function must hand out the same probe as the active settings, or objects lit
    // through probe volumes would get a different ambient.
    ExpectProbe(GetRenderSettingsAmbientProbe(), leaning, "what the probe volumes read");
}

TEST_F(RenderSettingsTest, OnlyTheActiveScenesSettingsApplyAlsoWhenTheSceneChanges)
{
    GeneratedTextures::Init();
    ClearGlobalShaderTexturesForTests();
    // These settings are filled in but not yet installed as the manager, so applying them must
    // change neither their specular colour nor the global textures.
    RenderSettings* other = NewRegisteredObject<RenderSettings>();
    other->Reset();
    other->SetSkyboxMaterial(SkyMaterial());
    other->m_AmbientProbe = Probe(0.1f);
    other->ApplyGlobalState();
    EXPECT_EQ(other->GetIndirectSpecularColor(), ColorRGBAf(0, 0, 0, 1)) << "not the active scene's";
    // The halo texture serves as the sign that global state was pushed: unbound before the scene
    // change, bound after it.
    const ShaderPropertyID halo = PropertyIDFromName("_HaloFalloff");
    EXPECT_EQ(GetGlobalShaderPropertySheet().FindTexture(halo), nullptr);

    // The manager is replaced before the callback is raised, because the handler has to find the
    // new settings as the active ones. No ApplyGlobalState call is made by hand this time.
    SetManagerAtIndex(kManagerRenderSettings, other);
    GlobalCallbacks::Get().activeSceneChanged.Invoke(nullptr, nullptr);
    EXPECT_NE(other->GetIndirectSpecularColor(), ColorRGBAf(0, 0, 0, 1));
    const int32_t* bound = GetGlobalShaderPropertySheet().FindTexture(halo);
    ASSERT_NE(bound, nullptr);
    // The sheet keeps the texture id as a signed integer, hence the cast for the comparison.
    EXPECT_EQ(uint32_t(*bound), GetBuiltinHaloTexture()->GetTextureID()) << "the built-in halo without one of its own";
    GeneratedTextures::Reset();
}

TEST_F(RenderSettingsTest, IndirectSpecularColourFromTheProbesConstantTerm)
{
    // Each channel is its constant term times the reflection intensity: 0.5 x 0.8 = 0.4, 0.25 x
    // 0.8 = 0.2 and 0.1 x 0.8 = 0.08. Alpha is the intensity itself. In gamma space the product is
    // converted, not the factors. Without a skybox material the colour is black with alpha 1.
    const struct
    {
        bool skybox, linear;
        ColorRGBAf expected;
    } cases[] = {
        {false, false, {0, 0, 0, 1}},
        {true, true, {0.4f, 0.2f, 0.08f, 0.8f}},
        {true, false, {LinearToGammaSpace(0.4f), LinearToGammaSpace(0.2f), LinearToGammaSpace(0.08f), 0.8f}},
    };
    for (const auto& c : cases)
    {
        m_Player->m_ActiveColorSpace = c.linear ? 1 : 0;
        RenderSettings& s = Settings();
        s.SetSkyboxMaterial(c.skybox ? SkyMaterial() : nullptr);
        s.m_AmbientProbe.SetZero();
        // A probe stores nine coefficients per channel, so 0, 9 and 18 are the constant terms of
        // red, green and blue.
        s.m_AmbientProbe.sh[0] = 0.5f;
        s.m_AmbientProbe.sh[9] = 0.25f;
        s.m_AmbientProbe.sh[18] = 0.1f;
        s.m_ReflectionIntensity = 0.8f;
        s.ApplyGlobalState();
        const ColorRGBAf& color = s.GetIndirectSpecularColor();
        EXPECT_NEAR(color.r, c.expected.r, 1e-5f);
        EXPECT_NEAR(color.g, c.expected.g, 1e-5f);
        EXPECT_NEAR(color.b, c.expected.b, 1e-5f);
        EXPECT_NEAR(color.a, c.expected.a, 1e-6f);
    }
}

TEST_F(RenderSettingsTest, TheAmbientBuiltinsAreLinearInLinearColourSpace)
{
    RenderSettings& s = Settings();
    s.m_AmbientSkyColor = ColorRGBAf(0.5f, 0.25f, 1.0f, 0.5f);
    s.m_SubtractiveShadowColor = ColorRGBAf(0.2f, 0.3f, 0.4f, 1.0f);
    // Set directly and not through ApplyGlobalState, so the value that reaches the device can be
    // compared with a known one.
    s.m_IndirectSpecularColor = ColorRGBAf(0.3f, 0.3f, 0.3f, 1.0f);
    for (const bool linear : {false, true})
    {
        m_Player->m_ActiveColorSpace = linear ? 1 : 0;
        s.SetupAmbient(device());
        // Mirrors the expected conversion: none in gamma space, gamma to linear otherwise.
        auto f = [linear](float x) { return linear ? GammaToLinearSpace(x) : x; };
        const Vector4f sky = Builtin("quarn_AmbientSky");
        EXPECT_FLOAT_EQ(sky.x, f(0.5f));
        EXPECT_FLOAT_EQ(sky.y, f(0.25f));
        EXPECT_FLOAT_EQ(sky.w, 0.5f) << "alpha unchanged";
        // The colour is converted first and halved afterwards. Halving before the conversion would
        // give a different value in linear space.
        EXPECT_FLOAT_EQ(Builtin("glstate_lightmodel_ambient").x, 0.5f * f(0.5f));
        EXPECT_FLOAT_EQ(Builtin("quarn_ShadowColor").z, f(0.4f));
        EXPECT_FLOAT_EQ(Builtin("quarn_AmbientGround").x, f(s.m_AmbientGroundColor.r));
        // ApplyGlobalState already stores this colour in the active colour space, so a second
        // conversion here would darken it.
        EXPECT_FLOAT_EQ(Builtin("quarn_IndirectSpecColor").x, s.m_IndirectSpecularColor.r) << "already in the device's space";
    }
}

TEST_F(RenderSettingsTest, TheSunIsTheSetLightElseNone)
{
    EXPECT_EQ(Settings().GetSun(), nullptr);
    Light* light = NewRegisteredObject<Light>();
    Settings().SetSun(light);
    EXPECT_EQ(Settings().GetSun(), light);
    // The product of the two arguments is 1, so the factor is 1 - exp(-1), about 0.632: it grows
    // with the fog, from 0 where there is none.
    EXPECT_FLOAT_EQ(FogFactorExp2(0.5f, 2.0f), 1.0f - std::exp(-1.0f));
}

// The stored form.
std::vector<std::string> StoredFields(Object& object)
{
    // Turns the direct children of the object's type tree into "name:type" strings, with the
    // alignment and hidden flags appended. One vector comparison then covers order, types and
    // flags, and the version is checked on the way.
    TypeTree tree(kMemTypeTree);
    EXPECT_TRUE(GenerateTypeTree(&object, 0, tree));
    EXPECT_EQ(tree.Root().GetNode().m_Version, 9);
    std::vector<std::string> fields;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
    {
        std::string field = std::string(it.Name()) + ":" + it.Type();
        if (it.GetNode().m_MetaFlag & StoredTreeBuilder::kAlignAfter)
            field += " aligned";
        if (it.GetNode().m_MetaFlag & 1u)
            field += " hidden";
        fields.push_back(field);
    }
    return fields;
}

TEST_F(RenderSettingsTest, TheStoredFormListsTheFieldsAndRoundTrips)
{
    // The order is part of the format, since the binary data carry no names: moving a field here
    // means that data already written would be read into the wrong one.
    const std::vector<std::string> expected = {
        "m_Fog:bool aligned", "m_FogColor:ColorRGBA", "m_FogMode:int", "m_FogDensity:float", "m_LinearFogStart:float",
        "m_LinearFogEnd:float", "m_AmbientSkyColor:ColorRGBA", "m_AmbientEquatorColor:ColorRGBA", "m_AmbientGroundColor:ColorRGBA",
        "m_AmbientIntensity:float", "m_AmbientMode:int aligned", "m_SubtractiveShadowColor:ColorRGBA",
        "m_SkyboxMaterial:PPtr<Material>", "m_HaloStrength:float", "m_FlareStrength:float", "m_FlareFadeSpeed:float",
        "m_HaloTexture:PPtr<Texture2D>", "m_SpotCookie:PPtr<Texture2D>", "m_DefaultReflectionMode:int",
        "m_DefaultReflectionResolution:int", "m_ReflectionBounces:int", "m_ReflectionIntensity:float",
        "m_CustomReflection:PPtr<Cubemap>", "m_AmbientProbe:SphericalHarmonicsL2", "m_GeneratedSkyboxReflection:PPtr<Cubemap>",
        "m_Sun:PPtr<Light>", "m_IndirectSpecularColor:ColorRGBA", "m_UseRadianceAmbientProbe:bool hidden"};
    EXPECT_EQ(StoredFields(Settings()), expected);

    RenderSettings& s = Settings();
    // The fields set here differ from their defaults, so a value that was not written or not read
    // cannot pass as a correct one.
    s.m_Fog = true;
    s.m_FogColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    s.m_LinearFogEnd = 42.0f;
    s.m_AmbientMode = 4;
    s.m_AmbientProbe = Probe(0.5f);
    s.m_ReflectionBounces = 3;
    s.m_UseRadianceAmbientProbe = true;
    s.m_IndirectSpecularColor = ColorRGBAf(0.5f, 0.6f, 0.7f, 0.8f);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    s.VirtualTransfer(writer);
    // The size is taken after the writer has finished. The sum below comes to 333 bytes: m_Fog
    // takes four with its padding, the last bool just one.
    writer.CompleteWriting();
    // In stored order: references of 12 bytes, the probe of 27 floats, the last bool unpadded.
    EXPECT_EQ(bytes.size(), 4u + 16u + 4u * 4u + 3u * 16u + 4u + 4u + 16u + 12u + 3u * 4u + 2u * 12u + 4u * 4u + 12u + 108u + 2u * 12u + 16u + 1u);
    // A separate object reads the bytes back, so what it holds cannot be left over from the one
    // that wrote them.
    RenderSettings* read = NewRegisteredObject<RenderSettings>();
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    read->VirtualTransfer(reader);
    // Checked ahead of the values, as a reader that ran short would make the comparisons below
    // meaningless.
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_TRUE(read->m_Fog);
    EXPECT_EQ(read->m_FogColor, s.m_FogColor);
    EXPECT_EQ(read->m_LinearFogEnd, 42.0f);
    EXPECT_EQ(read->m_AmbientMode, 4);
    EXPECT_EQ(read->m_ReflectionBounces, 3);
    EXPECT_TRUE(read->m_UseRadianceAmbientProbe);
    EXPECT_EQ(read->m_IndirectSpecularColor, s.m_IndirectSpecularColor);
    ExpectProbe(read->GetAmbientProbe(), s.GetAmbientProbe(), "round trip");
}

// Older data: a hand-made layout of the fields the rules read.
struct OldRenderSettings
{
    // The version written to the root of the layout; it also decides in Read which fields exist
    // and what they are called. An entry that gives only a version, such as {6}, takes the values
    // below for the rest.
    int16_t version;
    // The name of the single old ambient colour. When null the field is left out, and the colour
    // below plays no part.
    const char* ambientName = nullptr;
    ColorRGBAf ambient{0.2f, 0.4f, 0.6f, 1.0f};
    int32_t mode = 1;
    float intensity = 0.5f;
    float reflection = 0.5f;
    // On by default, so that a version which must drop the flag has something to drop.
    bool radiance = true;

    void Read(RenderSettings& settings) const
    {
        StoredTreeBuilder tree;
        StoredBytes bytes;
        // Writes a colour's description and its bytes in one go. The two streams are separate and
        // must stay in the same order, or the reader would take one field's bytes for another's.
        auto color = [&](const char* name, const ColorRGBAf& c) {
            tree.Open(name, "ColorRGBA").Leaf("r", "float", 4).Leaf("g", "float", 4).Leaf("b", "float", 4).Leaf("a", "float", 4).Close();
            bytes.Put(c.r).Put(c.g).Put(c.b).Put(c.a);
        };
        tree.Open("Base", "RenderSettings", false, version);
        color("m_AmbientSkyColor", ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f));
        color("m_AmbientEquatorColor", ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
        color("m_AmbientGroundColor", ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f));
        // Up to version 2 the intensity goes by another name; the value and its place in the
        // layout are the same.
        tree.Leaf(version <= 2 ? "m_AmbientSkyboxAmount" : "m_AmbientIntensity", "float", 4).Leaf("m_AmbientMode", "int", 4);
        bytes.Put(intensity).Put(mode);
        tree.Leaf("m_ReflectionIntensity", "float", 4);
        bytes.Put(reflection);
        if (ambientName)
            color(ambientName, ambient);
        // Present up to version 7. Reading it must fill m_SubtractiveShadowColor, which the test
        // tells apart by this colour.
        if (version <= 7)
            color("m_MixedShadowColor", ColorRGBAf(0.9f, 0.8f, 0.7f, 1.0f));
        tree.Leaf("m_UseRadianceAmbientProbe", "bool", 1);
        bytes.Put<uint8_t>(radiance ? 1 : 0);
        tree.Close();
        StoredLayoutReader reader(tree, bytes);
        settings.VirtualTransfer(reader.Reader());
        // Running out of bounds would mean that the hand-made tree and bytes disagree, a mistake
        // in the layout and not in the upgrade rules.
        EXPECT_FALSE(reader.Reader().IsOutOfBounds());
    }
};

TEST_F(RenderSettingsTest, OlderVersionsAreUpgradedByTheirRules)
{
    RenderSettings::InitializeClass();
    // What an intensity of 0.5 becomes under the conversion rule for old data.
    const float l5 = LinearToGammaSpace(0.5f);
    // Version 1's single ambient colour, 0.2, 0.4, 0.6, becomes a flat ambient scaled by 0.5,
    // alpha included. Flat version 4 data take the sky from the equator, 0.5 x 0.5 = 0.25. Up to
    // version 6 the intensity is multiplied into the colours; up to 5 the reflection intensity is
    // converted to gamma. In linear space version 5's skybox mode converts the ambient intensity
    // first, while trilight keeps the plain 0.5. The radiance flag survives from version 9 on.
    const struct
    {
        const char* what;
        OldRenderSettings old;
        bool linear;
        ColorRGBAf sky, equator;
        int32_t mode;
        float intensity, reflection;
        bool radiance;
        bool mixedShadow;
    } cases[] = {
        {"version 1, old ambient name", {1, "m_Ambient"}, false, {0.1f, 0.2f, 0.3f, 0.5f}, {0.1f, 0.2f, 0.3f, 0.5f}, 3, 0.5f, l5, false, true},
        {"version 4 flat", {4, nullptr, {}, 3}, false, {0.25f, 0.25f, 0.25f, 0.5f}, {0.25f, 0.25f, 0.25f, 0.5f}, 3, 0.5f, l5, false, true},
        {"version 5 linear", {5, nullptr, {}, 0}, true, {0.05f * l5 * 2, 0.1f * l5 * 2, 0.15f * l5 * 2, l5}, {0.5f * l5, 0.5f * l5, 0.5f * l5, l5}, 0, l5, l5, false, true},
        {"version 5 linear trilight", {5, nullptr, {}, 1}, true, {0.05f, 0.1f, 0.15f, 0.5f}, {0.25f, 0.25f, 0.25f, 0.5f}, 1, 0.5f, l5, false, true},
        {"version 6 scales colours", {6}, false, {0.05f, 0.1f, 0.15f, 0.5f}, {0.25f, 0.25f, 0.25f, 0.5f}, 1, 0.5f, 0.5f, false, true},
        {"version 7 mixed shadow", {7}, false, {0.1f, 0.2f, 0.3f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}, 1, 0.5f, 0.5f, false, true},
        {"version 8 drops radiance", {8}, false, {0.1f, 0.2f, 0.3f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}, 1, 0.5f, 0.5f, false, false},
        {"version 9 keeps it", {9}, false, {0.1f, 0.2f, 0.3f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}, 1, 0.5f, 0.5f, true, false},
    };
    for (const auto& c : cases)
    {
        // Set before the read because the upgrade runs during the transfer and depends on the
        // colour space.
        m_Player->m_ActiveColorSpace = c.linear ? 1 : 0;
        RenderSettings* s = NewRegisteredObject<RenderSettings>();
        // Fields that the old layout lacks keep what Reset gave them. For versions 8 and 9 that is
        // the default shadow colour, which differs from the mixed one.
        s->Reset();
        c.old.Read(*s);
        const ColorRGBAf* colors[2] = {&s->m_AmbientSkyColor, &s->m_AmbientEquatorColor};
        const ColorRGBAf* expected[2] = {&c.sky, &c.equator};
        for (int32_t k = 0; k < 2; ++k)
        {
            EXPECT_NEAR(colors[k]->r, expected[k]->r, 1e-5f) << c.what << " colour " << k;
            EXPECT_NEAR(colors[k]->g, expected[k]->g, 1e-5f) << c.what << " colour " << k;
            EXPECT_NEAR(colors[k]->b, expected[k]->b, 1e-5f) << c.what << " colour " << k;
            EXPECT_NEAR(colors[k]->a, expected[k]->a, 1e-5f) << c.what << " colour " << k;
        }
        if (c.old.ambientName)
        {
            // The one old colour has to replace the stored ground colour too, not just the sky and
            // equator checked above.
            EXPECT_EQ(s->m_AmbientGroundColor, s->m_AmbientSkyColor) << c.what;
        }
        EXPECT_EQ(s->m_AmbientMode, c.mode) << c.what;
        EXPECT_NEAR(s->m_AmbientIntensity, c.intensity, 1e-6f) << c.what;
        EXPECT_NEAR(s->m_ReflectionIntensity, c.reflection, 1e-6f) << c.what;
        EXPECT_EQ(s->m_UseRadianceAmbientProbe, c.radiance) << c.what;
        // Compares the outcome of the match with the flag, so versions 8 and 9 also prove that the
        // mixed shadow colour does not appear there.
        EXPECT_EQ(s->m_SubtractiveShadowColor == ColorRGBAf(0.9f, 0.8f, 0.7f, 1.0f), c.mixedShadow) << c.what;
    }
}
} // namespace RenderSettingsTests
