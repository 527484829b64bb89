// Light constants: the falloff curve, importance and validity utilities, the
// probe mode, world-to-light matrices, keywords, the per-object forward
// assignment and the vertex-light values, and the scissor rectangle.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/Graphics/LightFalloff.h"
#include "Runtime/Camera/LightFalloffTable.h"
#include "Runtime/Camera/LightRules.h"
#include "Runtime/Camera/LightUtilities.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace LightUtilitiesTests
{
// The two matrices must stay inverses of each other, hence the negated position.
// PrecalculateLightSettings comes last because it works from the fields set before it; a test that
// changes the spot angle afterwards has to call it again.
LightSettings MakeLightSettings(int32_t type, const Vector3f& position = Vector3f(0, 0, 0), int32_t renderMode = 0)
{
    LightSettings s;
    s.type = type;
    s.renderMode = renderMode;
    s.localToWorld.SetTranslate(position);
    s.worldToLocal.SetTranslate(-position);
    PrecalculateLightSettings(s, false, 1);
    return s;
}

// Looks the value up by its shader name. An unknown name fails the test and yields NaN, which
// compares unequal to whatever the caller expects, instead of indexing the array with -1.
Vector4f BuiltinVector(const GfxBuiltinParams& params, const char* name)
{
    int32_t index = -1;
    EXPECT_TRUE(GetBuiltinVectorIndex(name, index)) << name;
    return index >= 0 ? params.vectors[index] : Vector4f(NAN, NAN, NAN, NAN);
}

class LightUtilitiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The names are global, so the fixture initializes them just when nobody has done so yet,
        // and remembers it. TearDown then cleans up what this fixture set up and leaves names that
        // were there before.
        if (!BuiltinShaderParamNames::IsInitialized())
        {
            BuiltinShaderParamNames::Initialize();
            m_InitializedNames = true;
        }
        m_Params.Reset();
    }
    void TearDown() override
    {
        if (m_InitializedNames)
            BuiltinShaderParamNames::Cleanup();
    }
    GfxBuiltinParams m_Params;
    ShaderKeywordSet m_Keywords;
    bool m_InitializedNames = false;
};

// The argument is the squared distance over the squared range. The curve is 1 / (1 + 25 * d2), and
// from about 0.64 on it is multiplied by a factor that falls linearly to 0 at 1. At 0.82 that
// factor is 0.5, so about 0.0465 becomes 0.0233.
TEST_F(LightUtilitiesTest, FalloffFadesLinearlyOverTheLastPartOfTheRange)
{
    // The nearest float below the threshold, which pins the switch to the exact value. The factor
    // is 1 at the threshold itself, so the curve has no jump there.
    const float justBelow = std::nextafter(0.64000005f, 0.0f);
    const struct
    {
        float d2, expected;
    } cases[] = {
        {0.0f, 1.0f},
        {justBelow, 1.0f / (1.0f + 25.0f * justBelow)},
        {0.64000005f, 1.0f / (1.0f + 25.0f * 0.64000005f)},
        {0.82f, (1.0f / (1.0f + 25.0f * 0.82f)) * (1.0f - (0.82f - 0.64000005f) / 0.35999995f)},
        {1.0f, 0.0f},
        {2.0f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(LightFalloff(c.d2), c.expected) << c.d2;
    EXPECT_NEAR(LightFalloff(justBelow), 1.0f / 17.0f, 1e-6f);
}

TEST_F(LightUtilitiesTest, ImportanceValidityAndLightmapMode)
{
    EXPECT_EQ(GetRenderModeImportanceBias(0), 0.0f);
    EXPECT_EQ(GetRenderModeImportanceBias(1), 1000.0f);
    EXPECT_EQ(GetRenderModeImportanceBias(2), -1000.0f);
    // The arguments are squared distance and squared range: 25 * 4 / 100 = 1, which gives 1 / (1 +
    // 1) = 0.5. This is the falloff curve without the fade at the end.
    EXPECT_FLOAT_EQ(LightImportanceAttenuation(4.0f, 100.0f), 1.0f / (1.0f + 0.25f * 4.0f));

    // The limits are inclusive and depend on the type: a point light is tested by a far smaller
    // range than a spot light, which also needs a spot angle of at least 0.001. A directional
    // light passes with both at 0.
    const struct
    {
        int32_t type;
        float range, spotAngle;
        bool valid;
    } validity[] = {
        {kLightPoint, 1e-8f, 30, true}, {kLightPoint, 1e-9f, 30, false}, {kLightSpot, 0.001f, 0.001f, true},
        {kLightSpot, 0.0009f, 30, false}, {kLightSpot, 1, 0.0009f, false}, {kLightDirectional, 0, 0, true},
    };
    for (const auto& c : validity)
    {
        LightSettings s;
        s.type = c.type, s.range = c.range, s.spotAngle = c.spotAngle;
        EXPECT_EQ(IsLightValidForCulling(s), c.valid) << c.type << " " << c.range;
    }

    // Disc and rectangle lights give mode 2 whatever their baking output says. A point light needs
    // the baked flag for a non-zero mode, and with bake type 1 the mixed mode decides: 1 gives
    // mode 1, and 2 gives mode 0.
    const struct
    {
        int32_t type;
        LightBakingOutput baking;
        int32_t mode;
    } modes[] = {
        {kLightDisc, {}, 2},
        {kLightPoint, {-1, -1, 2, 2, true}, 2},
        {kLightPoint, {-1, -1, 2, 2, false}, 0},
        {kLightPoint, {-1, -1, 1, 1, true}, 1},
        {kLightPoint, {-1, -1, 1, 2, true}, 0},
        {kLightRectangle, {}, 2},
    };
    for (const auto& c : modes)
    {
        LightSettings s;
        s.type = c.type, s.bakingOutput = c.baking;
        EXPECT_EQ(GetLightmapModeForRender(s), c.mode) << c.type;
    }
}

// The rows are ordered so that neighbours differ in little. Rows 2 to 4, counted from 0, share the
// first value 1: with 0xFFFF as the second value the mode is 4, with 5 it is 3, and lowering the
// fourth value from 2 to 1 then gives 0. Both 0xFFFF and 0xFFFE in the second place lead to mode 1
// in the last two rows.
TEST_F(LightUtilitiesTest, ProbeModeFollowsUsageLightmapsAndLevels)
{
    const struct
    {
        LightProbeModeInput in;
        int32_t mode;
    } cases[] = {
        {{1, 0xFFFF, 3, 0, false, true, false}, 0},
        {{4, 0xFFFF, 0xFFFF, 0, false, false, false}, 5},
        {{1, 0xFFFF, 0xFFFF, 2, false, true, true}, 4},
        {{1, 5, 0xFFFF, 2, false, true, true}, 3},
        {{1, 5, 0xFFFF, 1, false, true, true}, 0},
        {{2, 0xFFFF, 0xFFFF, 0, false, true, false}, 4},
        {{3, 0xFFFF, 0xFFFF, 0, true, false, false}, 4},
        {{3, 0xFFFF, 0xFFFF, 0, false, true, false}, 1},
        {{0, 0xFFFF, 0xFFFF, 0, true, true, false}, 1},
        {{0, 0xFFFE, 0xFFFF, 0, true, true, false}, 1},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(ComputeLightProbeMode(cases[i].in), cases[i].mode) << i;
}

TEST_F(LightUtilitiesTest, WorldToLightMatricesOfPointSpotAndCookieLights)
{
    LightSettings point = MakeLightSettings(kLightPoint, Vector3f(1, 0, 0));
    point.range = 2.0f;
    Matrix4x4f m;
    ASSERT_TRUE(CalculateWorldToLightMatrix(point, m));
    // The matrix moves to the light and divides by its range: x = (3 - 1) / 2 = 1. A point at the
    // edge of the range thus ends up at distance 1.
    EXPECT_EQ(m.MultiplyPoint3(Vector3f(3, 0, 0)), Vector3f(1, 0, 0));

    LightSettings spot = MakeLightSettings(kLightSpot);
    spot.range = 4.0f;
    spot.spotAngle = 90.0f;
    // The spot angle was changed after MakeLightSettings, so the values derived from it are
    // computed again before the matrix is built.
    PrecalculateLightSettings(spot, false, 1);
    ASSERT_TRUE(CalculateWorldToLightMatrix(spot, m));
    EXPECT_NEAR(m.Get(3, 2), 2.0f * 1.0f / 4.0f, 1e-6f) << "2 tan(45) after the 1/range scale";
    // With 0 here and 0.5 in the element before it, w grows with the depth along the light and is
    // 0 at the light itself, which gives the perspective divide for the spot cone.
    EXPECT_EQ(m.Get(3, 3), 0.0f);

    LightSettings sun = MakeLightSettings(kLightDirectional);
    EXPECT_FALSE(CalculateWorldToLightMatrix(sun, m));
    sun.hasCookie = true;
    sun.cookieSize = 4.0f;
    ASSERT_TRUE(CalculateWorldToLightMatrix(sun, m));
    // The cookie size scales and 0.5 centres: x = 2 / 4 + 0.5 = 1 and y = -2 / 4 + 0.5 = 0, while
    // the depth is dropped. Without a cookie a directional light has no such matrix and the call
    // returns false.
    EXPECT_EQ(m.MultiplyPoint3(Vector3f(2, -2, 5)), Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(CalculateWorldToLightMatrix(MakeLightSettings(kLightRectangle), m));
}

TEST_F(LightUtilitiesTest, TypeKeywordsUseTheFirstFiveBits)
{
    const struct
    {
        int32_t type;
        bool cookie;
        int32_t bit;
    } cases[] = {{kLightSpot, false, 0}, {kLightDirectional, false, 1}, {kLightDirectional, true, 2}, {kLightPoint, false, 3},
                 {kLightPoint, true, 4}, {kLightRectangle, false, -1}};
    for (const auto& c : cases)
    {
        ShaderKeywordSet keywords;
        // The five bits are switched on first, so the test shows that the function clears the
        // keywords of other types as well as setting its own. For a rectangle light, marked -1,
        // none of the five stays on.
        for (int32_t bit = 0; bit < 5; ++bit)
            keywords.Enable(bit);
        LightSettings s;
        s.type = c.type, s.hasCookie = c.cookie;
        SetLightTypeKeywords(s, keywords);
        for (int32_t bit = 0; bit < 5; ++bit)
            EXPECT_EQ(keywords.IsEnabled(bit), bit == c.bit) << c.type << " bit " << bit;
    }
}

// Six automatic point lights with decreasing importance, and a forward assignment over them.
class ForwardAssignmentTest : public LightUtilitiesTest
{
protected:
    // The x position equals the light's index, so a test can recognise a light by its position in
    // the shader values. Callers add lights in order of decreasing importance.
    void AddLight(int32_t type, float importance, int32_t renderMode = 0, bool cookie = false)
    {
        LightSettings s = MakeLightSettings(type, Vector3f(static_cast<float>(m_Settings.size()), 1, 0), renderMode);
        s.hasCookie = cookie;
        m_Settings.push_back(s);
        m_Entries.push_back(ForwardLightEntry{static_cast<int32_t>(m_Entries.size()), importance});
    }
    ForwardLightsBlock Assign(int32_t limit, uint8_t flags = 0)
    {
        // The active lights hold pointers into m_Settings, which may move when a light is added,
        // so they are rebuilt for each assignment. Adding a light after this call leaves the
        // pointers in m_Active unreliable until the next one.
        m_Active.clear();
        for (const LightSettings& s : m_Settings)
            m_Active.push_back(ForwardLight{&s});
        ForwardLightSettings settings;
        settings.pixelLightLimit = limit;
        settings.flags = flags;
        settings.hasMainLight = m_HasMainLight;
        ForwardLightsBlock block;
        // Lights that get neither a pixel nor a vertex slot may be added to m_SH, which the tests
        // inspect afterwards. The block refers to lights by their index in m_Active.
        SetupForwardLights(m_Entries.data(), static_cast<int32_t>(m_Entries.size()), m_Active.data(), settings, block, &m_SH);
        return block;
    }
    std::vector<LightSettings> m_Settings;
    std::vector<ForwardLightEntry> m_Entries;
    std::vector<ForwardLight> m_Active;
    SphericalHarmonicsL2 m_SH;
    bool m_HasMainLight = false;
};

// The last pixel light is listed again as the first vertex light. It fades as a pixel light by 6 /
// 16.001, about 0.375, and its vertex copy gets the remaining 0.625, so the light does not pop
// when it changes from one kind to the other. The 0.001 keeps the division finite when importances
// are equal.
TEST_F(ForwardAssignmentTest, SixPointLightsSplitIntoPixelAndVertexLightsWithFades)
{
    for (float importance : {60.0f, 50.0f, 44.0f, 30.0f, 20.0f, 15.0f})
        AddLight(kLightPoint, importance);
    const ForwardLightsBlock block = Assign(2);
    EXPECT_EQ(block.mainLight, -1);
    ASSERT_EQ(block.pixelLightCount, 2);
    ASSERT_EQ(block.vertexLightCount, 4);
    EXPECT_EQ(block.lights, (std::vector<int32_t>{0, 1, 1, 2, 3, 4})) << "light 2 repeats as vertex light 0; light 6 falls off";
    EXPECT_FLOAT_EQ(block.pixelFade, (50.0f - 44.0f) / (60.0f - 44.0f + 0.001f));
    EXPECT_FLOAT_EQ(block.vertexFade, (20.0f - 15.0f) / (30.0f - 15.0f + 0.001f));
    for (float c : m_SH.sh)
        EXPECT_EQ(c, 0.0f) << "light 6 is not folded into SH either";

    SetupVertexAndMainLights(block, m_Active.data(), m_Params, m_Keywords);
    EXPECT_TRUE(m_Keywords.IsEnabled(kLightKeywordVertexLights));
    EXPECT_EQ(BuiltinVector(m_Params, "quarn_4LightPosX0"), Vector4f(1, 2, 3, 4));
    // This is 25 divided by the squared range, 25 / 100 for a range of 10, matching the factor in
    // the falloff curve.
    EXPECT_EQ(BuiltinVector(m_Params, "quarn_4LightAtten0"), Vector4f(0.25f, 0.25f, 0.25f, 0.25f));
    EXPECT_FLOAT_EQ(BuiltinVector(m_Params, "quarn_LightColor0").x, 1.0f - block.pixelFade);
    EXPECT_FLOAT_EQ(BuiltinVector(m_Params, "quarn_LightColor1").x, 1.0f);
    // The last vertex light is scaled by the vertex fade, 5 / 15.001 or about 0.333, so it is
    // already dim when the next light, at importance 15, is about to take its place.
    EXPECT_FLOAT_EQ(BuiltinVector(m_Params, "quarn_LightColor3").x, block.vertexFade);
    EXPECT_EQ(BuiltinVector(m_Params, "_LightColor0"), Vector4f(0, 0, 0, 0)) << "no main light";
}

// A directional light without a cookie becomes the main light and does not use up the pixel
// budget; with a cookie it has to compete for a pixel slot. Render mode 2 keeps a light out of the
// pixel lights: a directional light then goes into SH, a point light does not.
TEST_F(ForwardAssignmentTest, MainLightRulesAndRenderModes)
{
    const struct
    {
        const char* what;
        int32_t type, renderMode;
        bool cookie;
        int32_t mainLight, pixelCount;
        bool inSH;
    } cases[] = {
        {"plain sun is main", kLightDirectional, 0, false, 0, 0, false},
        {"cookie sun is a pixel light", kLightDirectional, 0, true, -1, 1, false},
        {"not important sun", kLightDirectional, 2, false, -1, 0, true},
        {"not important point", kLightPoint, 2, false, -1, 0, false},
        {"important point", kLightPoint, 1, false, -1, 1, false},
    };
    for (const auto& c : cases)
    {
        m_Settings.clear(), m_Entries.clear();
        AddLight(c.type, 10.0f, c.renderMode, c.cookie);
        const ForwardLightsBlock block = Assign(1);
        EXPECT_EQ(block.mainLight, c.mainLight) << c.what;
        EXPECT_EQ(block.pixelLightCount, c.pixelCount) << c.what;
        // A non-zero first coefficient shows that a light was added. The row after the one that
        // fills SH expects 0 again, so the assignment must start from cleared coefficients rather
        // than add to the previous result.
        EXPECT_EQ(m_SH.sh[0] != 0.0f, c.inSH) << c.what;
    }
    m_Settings.clear(), m_Entries.clear();
    AddLight(kLightDirectional, 10.0f, 0, true);
    AddLight(kLightDirectional, 5.0f, 0, true);
    // Two cookie suns compete for one pixel slot. The more important one gets it and the other is
    // folded into SH rather than dropped.
    const ForwardLightsBlock over = Assign(1);
    EXPECT_EQ(over.mainLight, -1);
    EXPECT_EQ(over.pixelLightCount, 1);
    EXPECT_NE(m_SH.sh[0], 0.0f) << "past the budget a cookie sun goes into SH";
}

// The fade formula would give 1400 / 2900, about 0.48, but with gaps this large the fade is
// exactly 1. The last pixel light then needs no vertex copy, so the list holds three entries
// without a repeat.
TEST_F(ForwardAssignmentTest, LargeImportanceGapsMeanNoFade)
{
    for (float importance : {3000.0f, 1500.0f, 100.0f})
        AddLight(kLightPoint, importance);
    const ForwardLightsBlock block = Assign(2);
    EXPECT_EQ(block.pixelFade, 1.0f);
    EXPECT_EQ(block.lights, (std::vector<int32_t>{0, 1, 2}));
}

// The keyword is switched on and the vector filled beforehand to show what the call does with old
// state: it clears the keyword and leaves the vector alone. Shader code may therefore read the
// four-light values just when the keyword is on.
TEST_F(ForwardAssignmentTest, WithoutVertexLightsTheFourLightValuesStay)
{
    AddLight(kLightPoint, 10.0f);
    m_Keywords.Enable(kLightKeywordVertexLights);
    int32_t index = -1;
    ASSERT_TRUE(GetBuiltinVectorIndex("quarn_4LightPosX0", index));
    m_Params.vectors[index] = Vector4f(9, 9, 9, 9);
    const ForwardLightsBlock block = Assign(4);
    EXPECT_EQ(block.vertexLightCount, 0);
    SetupVertexAndMainLights(block, m_Active.data(), m_Params, m_Keywords);
    EXPECT_FALSE(m_Keywords.IsEnabled(kLightKeywordVertexLights));
    EXPECT_EQ(m_Params.vectors[index], Vector4f(9, 9, 9, 9));
}

TEST_F(ForwardAssignmentTest, SuppliedSHTakesTheRenderersConstantsAndOcclusion)
{
    AddLight(kLightPoint, 10.0f);
    AddLight(kLightPoint, 5.0f);
    m_Settings[0].bakingOutput.occlusionMaskChannel = 2;
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetVector(PropertyIDFromName("quarn_SHAr"), Vector4f(1, 2, 3, 4));
    sheet.SetVector(PropertyIDFromName("quarn_ProbesOcclusion"), Vector4f(0.1f, 0.2f, 0.3f, 0.4f));
    // The list is filled by hand because Assign has no way to pass the renderer sheet, and no SH
    // output is given here.
    m_Active.clear();
    for (const LightSettings& s : m_Settings)
        m_Active.push_back(ForwardLight{&s});
    ForwardLightSettings settings;
    settings.pixelLightLimit = 4;
    // The probe mode travels in the upper bits of the flags; the block reports it back as 5. In
    // this mode the SH constants and the probe occlusion are taken from the renderer sheet.
    settings.flags = 5 << kForwardLightProbeModeShift;
    settings.rendererSheet = &sheet;
    settings.occlusionOffset = 0.5f;
    ForwardLightsBlock block;
    SetupForwardLights(m_Entries.data(), 2, m_Active.data(), settings, block);
    EXPECT_EQ(block.lightProbeMode, 5);
    EXPECT_EQ(block.sh[0], Vector4f(1, 2, 3, 4));
    ASSERT_EQ(block.occlusion.size(), 2u);
    // The first light picks component 2 of the occlusion vector: 0.3 + 0.5 = 0.8. The second has
    // no channel and counts as fully lit, so the offset would take it to 1.5 and the clamp brings
    // it back to 1.
    EXPECT_FLOAT_EQ(block.occlusion[0], 0.8f) << "channel 2 plus the offset";
    EXPECT_EQ(block.occlusion[1], 1.0f) << "no channel: lit, clamped";
}

TEST_F(ForwardAssignmentTest, EightVertexLightsAreWrittenInViewSpace)
{
    AddLight(kLightPoint, 3.0f);
    AddLight(kLightSpot, 2.0f);
    m_Settings[1].spotAngle = 60.0f;
    PrecalculateLightSettings(m_Settings[1], false, 1);
    AddLight(kLightDirectional, 1.0f);
    // The flag sends the three lights to the vertex list, although the pixel limit of 4 would have
    // had room for them.
    ForwardLightsBlock block = Assign(4, kForwardLightsAllVertex);
    ASSERT_EQ(block.vertexLightCount, 3);
    // The fade is set after Assign, which rebuilds the active lights and would lose it. It halves
    // the colour but leaves the fourth component at 1.
    m_Active[0].fade = 0.5f;
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -10));
    SetupEightVertexLights(block, m_Active.data(), view, m_Params, m_Keywords);
    EXPECT_EQ(BuiltinVector(m_Params, "quarn_LightColor0"), Vector4f(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(BuiltinVector(m_Params, "quarn_LightPosition0"), Vector4f(0, 1, -10, 1));
    // A directional light has w = 0, so the view translation by -10 does not reach it, while the
    // point light's z moves from 0 to -10.
    EXPECT_EQ(BuiltinVector(m_Params, "quarn_LightPosition2"), Vector4f(0, 0, -1, 0)) << "minus the view-space direction";
    // For a light that is not a spot, the first two values are fixed at -1 and 1. The others are
    // 25 / 100 = 0.25 and the squared range, 100.
    EXPECT_EQ(BuiltinVector(m_Params, "quarn_LightAtten0"), Vector4f(-1, 1, 0.25f, 100.0f));
    const Vector4f spot = BuiltinVector(m_Params, "quarn_LightAtten1");
    EXPECT_FLOAT_EQ(spot.x, std::cos(30.0f * 3.14159265f / 180.0f));
    // The spot angle of 60 gives an outer half angle of 30 and an inner one of 15. The second
    // value is the inverse of the cosine difference, 1 / (0.966 - 0.866), about 10, so the cone
    // edge can be computed with a multiplication.
    EXPECT_FLOAT_EQ(spot.y, 1.0f / (std::cos(15.0f * 3.14159265f / 180.0f) - std::cos(30.0f * 3.14159265f / 180.0f)));
    // With three lights, slot 5 is unused and is still written with a fixed value, so nothing from
    // an earlier draw remains in it.
    EXPECT_EQ(BuiltinVector(m_Params, "quarn_LightPosition5"), Vector4f(0, 0, 1, 0));
    EXPECT_EQ(BuiltinVector(m_Params, "quarn_VertexLightParams"), Vector4f(3, 0, 1, 0));
    EXPECT_TRUE(m_Keywords.IsEnabled(kLightKeywordSpot));
    EXPECT_FALSE(m_Keywords.IsEnabled(kLightKeywordPoint));
}

// A light without a cookie gets a default falloff texture by its type, 11 for spot and 12 for
// point, and a directional light gets none. The fade of 0.5 scales all four colour components
// here, whereas the vertex-light path keeps the fourth at 1.
TEST_F(LightUtilitiesTest, AdditionalLightsWritePositionColourAndTexture)
{
    const DefaultLightTextures defaults{11, 12};
    const struct
    {
        int32_t type;
        bool cookie;
        Vector4f position;
        int32_t texture;
        int32_t dimension;
    } cases[] = {
        {kLightSpot, false, Vector4f(1, 2, 3, 1), 11, kTexDim2D},
        {kLightPoint, false, Vector4f(1, 2, 3, 1), 12, kTexDim2D},
        {kLightPoint, true, Vector4f(1, 2, 3, 1), 99, kTexDimCube},
        {kLightDirectional, false, Vector4f(0, 0, -1, 0), 0, 0},
    };
    for (const auto& c : cases)
    {
        LightSettings light = MakeLightSettings(c.type, Vector3f(1, 2, 3));
        light.hasCookie = c.cookie;
        // The cookie binds by its device texture id and dimension, which
        // programs bind; the instance id names no texture there.
        light.cookie = c.cookie ? 7 : 0;
        light.cookieTexture.textureID = c.cookie ? 99 : 0;
        light.cookieTexture.dimension = c.cookie ? kTexDimCube : 0;
        ShaderPropertySheet sheet(kMemShader);
        SetupAdditionalLight(light, m_Params, m_Keywords, &sheet, defaults, 0.5f);
        EXPECT_EQ(BuiltinVector(m_Params, "_WorldSpaceLightPos0"), c.position) << c.type;
        EXPECT_EQ(BuiltinVector(m_Params, "_LightColor0"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f)) << c.type;
        const int32_t* texture = sheet.FindTexture(PropertyIDFromName("_LightTexture0"));
        // A missing texture comes back as a null pointer and is treated as 0 so that it can share
        // the table's column.
        EXPECT_EQ(texture ? *texture : 0, c.texture) << c.type;
        EXPECT_EQ(sheet.GetTextureDimension(PropertyIDFromName("_LightTexture0")), c.dimension) << c.type;
    }
}

// The light is added as a directional one that points from the object to the light. At distance 3
// with range 10 its strength is 1 / (1 + 0.25 * 9), about 0.31. AddLightToSH adds to the
// coefficients it is given, so both sets start at zero.
TEST_F(LightUtilitiesTest, LightsFoldedIntoSHAreAttenuatedByDistanceAndBounds)
{
    LightSettings point = MakeLightSettings(kLightPoint, Vector3f(0, 3, 0));
    SphericalHarmonicsL2 near, expected;
    near.SetZero();
    expected.SetZero();
    AddLightToSH(Vector3f(0, 0, 0), Vector3f(0, 0, 0), point, near, 1.0f);
    const float attenuation = 1.0f / (1.0f + 0.25f * 9.0f);
    expected.AddDirectionalLight(Vector3f(0, 1, 0), attenuation, attenuation, attenuation);
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_FLOAT_EQ(near.sh[i], expected.sh[i]) << i;

    // Bounds larger than the range scale the light down by range² / extent².
    SphericalHarmonicsL2 big, bigExpected;
    big.SetZero();
    bigExpected.SetZero();
    AddLightToSH(Vector3f(0, 0, 0), Vector3f(20, 0, 0), point, big, 0.5f);
    // The squared extent 400 takes the place of the smaller squared distance 9: 1 / 101, times 100
    // / 400 for the bounds, times the scale 0.5, is about 0.0012. The direction still comes from
    // the positions.
    const float scaled = 1.0f / (1.0f + 0.25f * 400.0f) * (100.0f / 400.0f) * 0.5f;
    bigExpected.AddDirectionalLight(Vector3f(0, 1, 0), scaled, scaled, scaled);
    EXPECT_FLOAT_EQ(big.sh[0], bigExpected.sh[0]);
}

// Halves round up: 0.0625 * 200 = 12.5 becomes 13. Values too large for an int stop at its limits,
// and a NaN x gives 0 and a width of 0 while y and height are still converted. These cases must be
// caught before the cast, because converting such floats to int is undefined in C++.
TEST_F(LightUtilitiesTest, ScissorRectanglesRoundAndSaturate)
{
    const RectInt viewport(10, 20, 200, 100);
    const struct
    {
        Rectf normalized;
        bool addOrigin;
        RectInt expected;
    } cases[] = {
        {{0.0f, 0.0f, 1.0f, 1.0f}, false, {0, 0, 200, 100}},
        {{0.0f, 0.0f, 1.0f, 1.0f}, true, {10, 20, 200, 100}},
        {{0.0625f, 0.125f, 0.5f, 0.5f}, false, {13, 13, 100, 50}},
        {{-1e30f, 0.0f, 2e30f, 1.0f}, false, {INT32_MIN, 0, INT32_MAX, 100}},
        {{NAN, 0.0f, 1.0f, 1.0f}, false, {0, 0, 0, 100}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LightScissorRectToPixels(c.normalized, viewport, c.addOrigin), c.expected) << c.normalized.x;

    const RectInt eyes[2] = {RectInt(10, 10, 20, 20), RectInt(40, 5, 10, 10)};
    // The eyes span x 10 to 50 and y 5 to 30, hence a width of 40 and a height of 25.
    EXPECT_EQ(UnionLightScissorRects(eyes, false), RectInt(10, 5, 40, 25));
    EXPECT_EQ(UnionLightScissorRects(eyes, true), RectInt(20, 5, 40, 25)) << "moved by half an eye";
    const RectInt oneEmpty[2] = {RectInt(0, 0, 0, 0), RectInt(40, 5, 10, 10)};
    // An empty rectangle is skipped; counting it would stretch the union to the origin and give
    // (0, 0, 50, 15).
    EXPECT_EQ(UnionLightScissorRects(oneEmpty, false), RectInt(40, 5, 10, 10));
}
// The GI kit's curves as a test table.
GIFalloffCurves TestFalloffCurves()
{
    // Entries 2 to 14 are preset to -1, so a sample that the cache fails to fill is easy to spot.
    // Entry 15 is a default that should appear in a finished table as it is.
    GIFalloffCurves curves;
    curves.defaults[15] = 1.0f;
    for (int k = 2; k < 15; ++k)
        curves.defaults[k] = -1.0f;
    for (int i = 0; i < kLightFalloffSampleCount; ++i)
        curves.sampleDistances[i] = static_cast<float>(i + 1) / 13.0f;
    // The first curve depends on the range and the second ignores it, so the expected values show
    // which curve was used and what it was given.
    curves.inverseSquareCurve = [](float d2, float inverseRange2) { return d2 * inverseRange2; };
    curves.quadraticCurve = [](float d2) { return 2.0f * d2; };
    return curves;
}

// Entry k of a table belongs to the distance (k - 1) / 13 of the range, so entry 5 is at 4 / 13.
// Kinds 3 and 4 ignore the range and use the engine's own falloff, and their shared table is not
// included in the cached count.
TEST_F(LightUtilitiesTest, FalloffTablesAreCachedByKindAndRange)
{
    LightFalloffTableCache cache(TestFalloffCurves());
    QuarnInputLightFalloffTable* engine = cache.Get(3, 5.0f);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(cache.Get(4, 9.0f), engine) << "kinds 3 and 4 share one table";
    EXPECT_EQ(cache.GetCachedCount(), 0u);
    const float d = 4.0f / 13.0f;
    EXPECT_FLOAT_EQ(engine->GetValues()[5], LightFalloff(d * d));
    EXPECT_EQ(engine->GetValues()[0], 0.0f);
    EXPECT_EQ(engine->GetValues()[15], 1.0f);

    QuarnInputLightFalloffTable* linear = cache.Get(2, 13.0f);
    ASSERT_NE(linear, nullptr);
    for (int k = 2; k < 15; ++k)
        EXPECT_FLOAT_EQ(linear->GetValues()[k], static_cast<float>(k - 1)) << k;
    QuarnInputLightFalloffTable* inverse = cache.Get(0, 2.0f);
    // The distance is scaled by the range before the curve sees it: entry 2 lies at 2 * 1 / 13,
    // and its square is then multiplied by the inverse squared range, 1 / 4.
    EXPECT_FLOAT_EQ(inverse->GetValues()[2], (2.0f / 13.0f) * (2.0f / 13.0f) / 4.0f);
    EXPECT_FLOAT_EQ(cache.Get(1, 2.0f)->GetValues()[2], 2.0f * (2.0f / 13.0f) * (2.0f / 13.0f));
    EXPECT_EQ(cache.Get(2, 13.0f), linear);
    EXPECT_NE(cache.Get(2, 14.0f), linear);
    // The four are (2, 13), (0, 2), (1, 2) and (2, 14). Asking for (2, 13) again found the
    // existing table.
    EXPECT_EQ(cache.GetCachedCount(), 4u);

    // A key consists of two words, and keys are equal when both match. A different kind has to
    // change at least one of them, or two curves would share a table.
    uint64_t a1, a2, b1, b2;
    LightFalloffTableCache::ComputeKey(2, 13.0f, a1, a2);
    LightFalloffTableCache::ComputeKey(2, 13.0f, b1, b2);
    EXPECT_TRUE(a1 == b1 && a2 == b2);
    LightFalloffTableCache::ComputeKey(1, 13.0f, b1, b2);
    EXPECT_FALSE(a1 == b1 && a2 == b2);
}
// Pruning waits until there are more than twice as many tables as lights, so a few unused ones may
// stay cached: 7 is not above 8, but it is above 6. The return value tells whether a prune took
// place.
TEST_F(LightUtilitiesTest, FalloffTablesArePrunedToTheLightsOnlyBeyondTwiceTheirCount)
{
    LightFalloffTableCache cache(TestFalloffCurves());
    for (int range = 1; range <= 7; ++range)
        ASSERT_NE(cache.Get(0, float(range)), nullptr);
    QuarnInputLightFalloffTable* kept = cache.Get(0, 2.0f);
    QuarnInputLightFalloffTable* shared = cache.Get(3, 1.0f);
    // The test takes its own reference here, because the last prune drops the cache's reference
    // and the table is still read after that.
    kept->Retain();
    const LightFalloffSelector lights[4] = {{0, 2.0f}, {1, 9.0f}, {3, 4.0f}, {0, 5.0f}};
    EXPECT_FALSE(cache.Prune(lights, 4)) << "7 tables are not beyond twice 4 lights";
    EXPECT_EQ(cache.GetCachedCount(), 7u);
    EXPECT_TRUE(cache.Prune(lights, 3)) << "7 tables are beyond twice 3 lights";
    EXPECT_EQ(cache.GetCachedCount(), 1u) << "of the three lights only (0, 2) selects a cached table";
    EXPECT_EQ(cache.Get(0, 2.0f), kept);
    EXPECT_EQ(cache.Get(4, 1.0f), shared) << "the shared table stays";

    // With no lights the limit is 0, so the one remaining table is beyond it and goes too. The
    // null array is fine with a count of 0.
    EXPECT_TRUE(cache.Prune(nullptr, 0));
    EXPECT_EQ(cache.GetCachedCount(), 0u);
    EXPECT_EQ(kept->GetKind(), 0) << "a pruned table another holder keeps lives on";
    kept->Release();
}

// Samples and table have separate lifetimes: ReleaseTableData frees the samples early and can be
// called twice, while the table goes with its last reference. GetValues returns null in between,
// so a holder has to check for it once samples may have been released.
TEST_F(LightUtilitiesTest, AFalloffTableReleasesItsSamplesOnceAndItselfWithItsLastReference)
{
    QuarnInputLightFalloffTable* table = NewThreadShared<QuarnInputLightFalloffTable>(kMemGI, __FILE__, __LINE__, 2, 4.0f);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->GetValues(), nullptr);
    EXPECT_EQ(table->GetValues()[7], 0.0f);
    table->ReleaseTableData();
    EXPECT_EQ(table->GetValues(), nullptr);
    table->ReleaseTableData();
    EXPECT_EQ(table->GetKind(), 2) << "the record outlives its samples";
    table->Release();

    // Destroyed with its samples still held: they go with it.
    QuarnInputLightFalloffTable* held = NewThreadShared<QuarnInputLightFalloffTable>(kMemGI, __FILE__, __LINE__, 0, 1.0f);
    ASSERT_NE(held, nullptr);
    // The reference from creation and this one make two, so the first Release leaves one and the
    // samples must still be there. After the second Release the pointer must not be used again.
    held->Retain();
    held->Release();
    EXPECT_NE(held->GetValues(), nullptr) << "a remaining reference keeps everything";
    held->Release();
}

} // namespace LightUtilitiesTests
