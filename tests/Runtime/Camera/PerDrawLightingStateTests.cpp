// Per-draw lighting state: lightmap keywords and textures by a node's
// indices, a light's occlusion selector, mixing keywords and shadowmask,
// the bake key, sub-shader choice under a replacement shader, the
// soft-vegetation filter and the device world matrix.
#include <gtest/gtest.h>
#include "Runtime/Graphics/PerDrawLightingState.h"
#include "Runtime/Camera/RenderLoops/BuiltinValueIndices.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Camera/SharedLightmapSettingsData.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"

namespace PerDrawLightingStateTests
{
// The tests fill lightmap data, light settings, shaders and a material by hand, call the per-draw
// set-up functions, and read back what those wrote into the builtin parameters, the context's
// keywords and properties, and the logging device. The fixture holds one lightmap table and one
// parameter block for its tests, and gives texture IDs distinct small numbers so that a value read
// back names its source. Most tests run a table of cases in a loop. Each loop puts marks or
// opposite values in place before the call, so that a write that was skipped can be told from a
// write of the expected value.
constexpr int32_t kUntouched = -7;
// Used in either index of a node for having no lightmap of that kind. With it in the static index
// the shadowmask keyword goes off, even for a baked shadowmask light.
constexpr uint16_t kNone = 0xFFFF;
// Like 0xFFFF it leaves the lightmap keyword off, but a baked shadowmask light still turns the
// shadowmask keyword on with it. The two values must therefore stay distinct.
constexpr uint16_t kNotBaked = 0xFFFE;

// Finds the slot by shader name, so the tests do not depend on slot numbers. A name that is not a
// builtin texture is reported together with that name.
int32_t SlotOf(const char* name)
{
    int32_t index = -1;
    EXPECT_TRUE(GetBuiltinTextureIndex(name, index)) << name;
    return index;
}

class PerDrawLightingStateTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        GeneratedTextures::Init();
        // The fixture owns this reference and gives it back in TearDown, before the base class is
        // torn down.
        m_Lightmaps = NewThreadShared<SharedLightmapSettingsData>(kMemRenderer, __FILE__, __LINE__);
        // The three numbers are read back from the lightmap, the directional and the shadowmask
        // slot, in that order: static map 0 gives 12 as its shadowmask.
        m_Lightmaps->staticLightmaps.push_back(LightmapTextureEntry{10, 11, 12});
        // The 0 in third place means this map has no shadowmask, which the occlusion test expects
        // to be replaced by the white texture.
        m_Lightmaps->staticLightmaps.push_back(LightmapTextureEntry{20, 21, 0});
        m_Lightmaps->dynamicLightmaps.push_back(LightmapTextureEntry{30, 31, 32});
        MarkTextureSlots();
    }
    // After the reset, five slots get -7, a value that no entry of the table holds. A slot that
    // still reads -7 after a call was not written at all, which differs from a slot written with
    // 0.
    void MarkTextureSlots()
    {
        m_Builtins.Reset();
        for (const char* name : {"quarn_Lightmap", "quarn_LightmapInd", "quarn_ShadowMask", "quarn_DynamicLightmap", "quarn_DynamicDirectionality"})
            m_Builtins.textureSlots[SlotOf(name)][0] = kUntouched;
    }
    void TearDown() override
    {
        m_Lightmaps->Release();
        CameraRenderTest::TearDown();
    }
    // Reads the first element of the slot, the same one that MarkTextureSlots marks.
    int32_t Texture(const char* name) const { return m_Builtins.textureSlots[SlotOf(name)][0]; }
    bool Keyword(int32_t bit) const { return m_Context.keywords.IsEnabled(bit); }
    // The ID is asked for at the time of the check, since the white texture is generated at run
    // time and has no fixed number.
    static int32_t White() { return int32_t(GetBuiltinWhiteTexture()->GetTextureID()); }

    SharedLightmapSettingsData* m_Lightmaps = nullptr;
    GfxBuiltinParams m_Builtins;
};

// The static index decides the lightmap keyword and two textures, the dynamic index the same for
// its own pair. The combined keyword needs directional mode 1 and, in the static rows, a lightmaps
// mode other than 2. A static index past the entries, or no data at all, still turns the keyword
// on but writes texture 0. For static maps the directional texture is written even in
// non-directional mode, while the dynamic one is then left alone.
TEST_F(PerDrawLightingStateTest, LightmapKeywordsAndTexturesFollowTheNodeIndicesAndModes)
{
    const struct
    {
        const char* what;
        bool noData;
        // The static and the dynamic lightmap index of the node.
        uint16_t s, d;
        int32_t lightmapsMode, directionalMode;
        // When true the keywords are still updated but no texture slot may be written, so that row
        // expects -7 in all four.
        bool keywordsOnly;
        bool lightmapOn, combined, dynamicOn;
        // Expected texture IDs, where kUntouched demands that the call did not write the slot.
        // Static index 1 gives 20 and 21, dynamic index 0 gives 30 and 31.
        int32_t lightmap, lightmapInd, dynamicLightmap, dynamicDirectionality;
    } cases[] = {
        {"none", false, kNotBaked, kNone, 0, 1, false, false, false, false, kUntouched, kUntouched, kUntouched, kUntouched},
        {"static 1, directional", false, 1, kNone, 0, 1, false, true, true, false, 20, 21, kUntouched, kUntouched},
        {"static 1, separate maps", false, 1, kNone, 2, 1, false, true, false, false, 20, 21, kUntouched, kUntouched},
        {"static 1, non-directional", false, 1, kNone, 0, 0, false, true, false, false, 20, 21, kUntouched, kUntouched},
        {"static past the entries", false, 5, kNone, 0, 0, false, true, false, false, 0, 0, kUntouched, kUntouched},
        {"no lightmap data", true, 0, kNone, 0, 0, false, true, false, false, 0, 0, kUntouched, kUntouched},
        {"dynamic 0, directional", false, kNone, 0, 0, 1, false, false, true, true, kUntouched, kUntouched, 30, 31},
        {"dynamic 0, non-directional", false, kNone, 0, 0, 0, false, false, false, true, kUntouched, kUntouched, 30, kUntouched},
        {"keywords only", false, 0, 0, 0, 1, true, true, true, true, kUntouched, kUntouched, kUntouched, kUntouched},
    };
    for (const auto& c : cases)
    {
        // Marked again for each row, or textures written by the row before would pass for writes
        // of this one.
        MarkTextureSlots();
        m_Lightmaps->lightmapsMode = c.lightmapsMode;
        m_Lightmaps->directionalMode = c.directionalMode;
        // All three start enabled, so a row that expects a keyword off proves that the call
        // disables it and does not merely leave it alone.
        for (int32_t bit : {kKeywordLightmapOn, kKeywordDirLightmapCombined, kKeywordDynamicLightmapOn})
            m_Context.keywords.Enable(bit);
        SetupLightmapKeywordsAndTextures(c.noData ? nullptr : m_Lightmaps, NodeLightmapIndices{c.s, c.d}, m_Context, m_Builtins, c.keywordsOnly);
        EXPECT_EQ(Keyword(kKeywordLightmapOn), c.lightmapOn) << c.what;
        EXPECT_EQ(Keyword(kKeywordDirLightmapCombined), c.combined) << c.what;
        EXPECT_EQ(Keyword(kKeywordDynamicLightmapOn), c.dynamicOn) << c.what;
        EXPECT_EQ(Texture("quarn_Lightmap"), c.lightmap) << c.what;
        EXPECT_EQ(Texture("quarn_LightmapInd"), c.lightmapInd) << c.what;
        EXPECT_EQ(Texture("quarn_DynamicLightmap"), c.dynamicLightmap) << c.what;
        EXPECT_EQ(Texture("quarn_DynamicDirectionality"), c.dynamicDirectionality) << c.what;
    }
}

// The selector is a unit vector with its 1 at the light's channel: channel 2 gives (0, 0, 1, 0). A
// channel outside 0 to 3, such as -1 or 7, falls back to the first component. The shadowmask
// keyword needs a mixed light in mode 2 that is really baked, on a node whose static index is not
// 0xFFFF. The texture is the map's own mask if it has one, and white otherwise.
TEST_F(PerDrawLightingStateTest, LightOcclusionSetsTheSelectorMixingKeywordsAndShadowmask)
{
    const struct
    {
        const char* what;
        int32_t type;
        // Of the five values, the second is the occlusion channel, the third the bake type, the
        // fourth the mixed lighting mode and the last tells whether the light was baked.
        LightBakingOutput baking;
        // The mixing flag alone is not enough: with it the baked shadowmask light gets the shadow
        // mixing keyword, while the realtime light without a channel does not.
        bool mixing;
        uint16_t s;
        Vector4f selector;
        // Shadow mixing is also expected without the flag for a fully baked light, a baked mixed
        // light in mode 1 and a disc light, even though the disc's bake type is realtime.
        bool shadowmask, shadowMixing;
        // A value of -1 stands for the white texture, whose ID is not known when the table is
        // written.
        int32_t shadowMaskTexture;
    } cases[] = {
        {"mixed shadowmask, no lightmap", kLightPoint, {-1, 2, kLightBakeMixed, 2, true}, false, kNone, {0, 0, 1, 0}, false, false, -1},
        {"mixed shadowmask, not baked yet", kLightPoint, {-1, 2, kLightBakeMixed, 2, true}, false, kNotBaked, {0, 0, 1, 0}, true, false, -1},
        {"mixed shadowmask, its map", kLightPoint, {-1, 0, kLightBakeMixed, 2, true}, true, 0, {1, 0, 0, 0}, true, true, 12},
        {"mixed shadowmask, a map without mask", kLightPoint, {-1, 3, kLightBakeMixed, 2, true}, false, 1, {0, 0, 0, 1}, true, false, -1},
        {"no channel", kLightPoint, {-1, -1, kLightBakeRealtimeOnly, 2, false}, true, 0, {1, 0, 0, 0}, false, false, -1},
        {"damaged channel", kLightPoint, {-1, 7, kLightBakeRealtimeOnly, 2, false}, false, 0, {1, 0, 0, 0}, false, false, -1},
        {"mixed but not baked", kLightPoint, {-1, 1, kLightBakeMixed, 2, false}, false, 0, {0, 1, 0, 0}, false, false, -1},
        {"fully baked", kLightPoint, {-1, -1, kLightBakeFullyBaked, 2, true}, false, 0, {1, 0, 0, 0}, false, true, -1},
        {"subtractive", kLightSpot, {-1, -1, kLightBakeMixed, 1, true}, false, 0, {1, 0, 0, 0}, false, true, -1},
        {"disc", kLightDisc, {-1, -1, kLightBakeRealtimeOnly, 2, false}, false, 0, {1, 0, 0, 0}, false, true, -1},
    };
    for (const auto& c : cases)
    {
        LightSettings light;
        light.type = c.type;
        light.bakingOutput = c.baking;
        // Both keywords start enabled, so that the rows expecting them off check the disabling.
        m_Context.keywords.Enable(kKeywordShadowsShadowmask);
        m_Context.keywords.Enable(kKeywordLightmapShadowMixing);
        SetupLightOcclusion(c.mixing, light, m_Lightmaps, NodeLightmapIndices{c.s, kNone}, m_Context, m_Builtins);
        EXPECT_EQ(m_Builtins.vectors[GetBuiltinValueIndices().occlusionMaskSelector], c.selector) << c.what;
        EXPECT_EQ(Keyword(kKeywordShadowsShadowmask), c.shadowmask) << c.what;
        EXPECT_EQ(Keyword(kKeywordLightmapShadowMixing), c.shadowMixing) << c.what;
        // The slot is not reset between rows. The row with texture 12 is followed by one that
        // expects white, which shows that a map without a mask replaces the previous texture.
        EXPECT_EQ(Texture("quarn_ShadowMask"), c.shadowMaskTexture < 0 ? White() : c.shadowMaskTexture) << c.what;
    }
}

// The key holds the mixed mode in the upper 32 bits and the effective bake type in the lower 32. A
// baked light of type mixed in mode 1 gives 0x0000000100000001. If it was never baked it counts as
// realtime, type 4, but keeps its mode: 0x0000000100000004.
TEST_F(PerDrawLightingStateTest, TheBakeKeyPacksTheMixedModeAboveTheBakeType)
{
    const struct
    {
        const char* what;
        int32_t type;
        LightBakingOutput baking;
        // Only changes rectangles here: off makes them count as baked, type 2, and on as realtime,
        // type 4. The disc row has it on and still expects type 2.
        bool realtimeRectangles;
        uint64_t expected;
    } cases[] = {
        {"realtime", kLightPoint, {-1, -1, kLightBakeRealtimeOnly, 2, false}, false, 0x0000000200000004ull},
        {"mixed, subtractive", kLightSpot, {-1, -1, kLightBakeMixed, 1, true}, false, 0x0000000100000001ull},
        {"mixed but not baked", kLightSpot, {-1, -1, kLightBakeMixed, 1, false}, false, 0x0000000100000004ull},
        {"disc", kLightDisc, {-1, -1, kLightBakeRealtimeOnly, 0, false}, true, 0x0000000000000002ull},
        {"rectangle, baked", kLightRectangle, {-1, -1, kLightBakeRealtimeOnly, 2, false}, false, 0x0000000200000002ull},
        {"rectangle, realtime", kLightRectangle, {-1, -1, kLightBakeRealtimeOnly, 2, false}, true, 0x0000000200000004ull},
    };
    for (const auto& c : cases)
    {
        LightSettings light;
        light.type = c.type;
        light.bakingOutput = c.baking;
        // Set before the key is computed, and for each row, because the setting lives in the
        // graphics settings and would carry over from the row before.
        m_Graphics->SetRealtimeRectangleLights(c.realtimeRectangles);
        EXPECT_EQ(GetLightBakeKey(light), c.expected) << c.what;
    }
}

// Without a replacement the shader's active sub-shader is used. With one, the tag's value is taken
// from the material, or else from the shader's active sub-shader, and the replacement is searched
// for a sub-shader with the same value. A tag of 0 or below selects sub-shader 0, and -1 means
// that nothing can be drawn with the replacement.
TEST_F(PerDrawLightingStateTest, TheSubShaderComesFromTheMaterialOrTheReplacementsTaggedOne)
{
    const ShaderTagID renderType = ShaderTags::TagNameToId("RenderType");
    const ShaderTagID opaque = ShaderTags::TagNameToId("Opaque");
    const ShaderTagID cutout = ShaderTags::TagNameToId("TransparentCutout");
    const ShaderTagID queueTag = ShaderTags::TagNameToId("Queue");
    Shader* lit = CreateRuntimeShader("Lit", 1);
    RuntimeShader& litForm = *lit->GetParsedFormForChange();
    // The copy is taken before the tag is set, so only sub-shader 1 carries a RenderType. A lookup
    // that read sub-shader 0 in place of the active one would find no value.
    litForm.AddSubShader(SubShader::CreateCopy(litForm.GetSubShader(0)));
    litForm.activeSubShader = 1;
    litForm.GetSubShader(1).tags.Set(renderType, cutout);
    Shader* replacement = CreateRuntimeShader("Replacement", 1);
    RuntimeShader& form = *replacement->GetParsedFormForChange();
    // Sub-shader 0 stays without a RenderType. The result 0 then belongs to the rows without a
    // valid tag, and cannot be mistaken for a match.
    for (int i = 0; i < 2; ++i)
        form.AddSubShader(SubShader::CreateCopy(form.GetSubShader(0)));
    form.GetSubShader(1).tags.Set(renderType, opaque);
    form.GetSubShader(2).tags.Set(renderType, cutout);
    Shader* empty = CreateRuntimeShader("Empty", 1);
    // The form owns its sub-shaders: those taken out are destroyed here.
    RuntimeShader& emptyForm = *empty->GetParsedFormForChange();
    for (SubShader* subShader : emptyForm.subShaders)
        SubShader::Destroy(subShader);
    // The list must be emptied too, or it would keep pointers to destroyed sub-shaders.
    emptyForm.subShaders.clear();
    Material* material = Material::CreateMaterial(lit, 0);
    // Holds a reference that is released at the end of the test, after the last lookup.
    SharedMaterialData* data = material->AcquireSharedData();

    const struct
    {
        const char* what;
        const Shader* replacement;
        ShaderTagID tag;
        // With 0 the material has no value of its own. The lookup then takes TransparentCutout
        // from the active sub-shader of Lit, which is sub-shader 2 of the replacement.
        ShaderTagID materialValue;
        int32_t expected;
    } cases[] = {
        {"no replacement: the active sub-shader", nullptr, renderType, opaque, 1},
        {"no tag", replacement, 0, 0, 0},
        {"negative tag", replacement, -3, 0, 0},
        {"the material's own value", replacement, renderType, opaque, 1},
        {"the shader's active sub-shader's value", replacement, renderType, 0, 2},
        {"no sub-shader has the value", replacement, queueTag, 0, -1},
        {"a replacement without sub-shaders", empty, 0, 0, -1},
    };
    for (const auto& c : cases)
    {
        // Written for each row, including those with 0, so that the value of the row before does
        // not decide the result.
        data->SetTag(renderType, c.materialValue);
        EXPECT_EQ(SelectSubShaderForMaterial(lit, ReplacementShaderContext{c.replacement, c.tag}, *data), c.expected) << c.what;
    }
    // Several tags: the sorted cache is searched, not its first entry.
    data->SetTag(ShaderTags::TagNameToId("AAA"), opaque);
    // The other two tags hold Opaque, which would select sub-shader 1. Only a search that finds
    // RenderType among the three returns 2.
    data->SetTag(ShaderTags::TagNameToId("ZZZ"), opaque);
    data->SetTag(renderType, cutout);
    EXPECT_EQ(SelectSubShaderForMaterial(lit, ReplacementShaderContext{replacement, renderType}, *data), 2);
    data->Release();
}

// Only the flagged pass depends on the quality setting. Pass 0 is allowed in both states, and pass
// 1 is refused when soft vegetation is off.
TEST_F(PerDrawLightingStateTest, SoftVegetationPassesDrawOnlyWhileTheQualityAllowsThem)
{
    Shader* shader = CreateRuntimeShader("Grass", 2);
    // Just the second pass gets the flag, so the same material shows both outcomes.
    shader->GetParsedFormForChange()->GetSubShader(0).GetPass(1)->optionFlags |= kPassOptionSoftVegetation;
    Material* material = Material::CreateMaterial(shader, 0);
    const struct
    {
        bool softVegetation;
        int32_t pass;
        bool allowed;
    } cases[] = {{true, 0, true}, {true, 1, true}, {false, 0, true}, {false, 1, false}};
    for (const auto& c : cases)
    {
        Quality().softVegetation = c.softVegetation;
        EXPECT_EQ(GetQualitySoftVegetation(), c.softVegetation);
        EXPECT_EQ(IsPassAllowedBySoftVegetation(*material, c.pass), c.allowed) << c.softVegetation << c.pass;
    }
}

TEST_F(PerDrawLightingStateTest, DecodeValuesAndTheWorldMatrixReachTheirTargets)
{
    // The first vector belongs to the static and the second to the dynamic lightmaps. They differ,
    // so swapped arguments would be noticed.
    SetLightmapHDRDecodeValues(Vector4f(2, 2.2f, 0, 0), Vector4f(5, 1, 0, 0), m_Context);
    EXPECT_EQ(*m_Context.properties.FindVector(PropertyIDFromName("quarn_Lightmap_HDR")), Vector4f(2, 2.2f, 0, 0));
    EXPECT_EQ(*m_Context.properties.FindVector(PropertyIDFromName("quarn_DynamicLightmap_HDR")), Vector4f(5, 1, 0, 0));

    // Logging has to be on before the loop, because the winding is checked from the recorded calls
    // and not from device state.
    device().SetLogging(true);
    Matrix4x4f moved = Matrix4x4f::identity;
    // Row 0, column 3 is the x translation, which is enough to recognise the matrix on the device.
    moved.Get(0, 3) = 4.0f;
    // The order matters for the log: 4 has bit 2 set, while 0 and 1 do not, so the first and third
    // lines must match and the second must differ.
    for (uint32_t type : {0u, 4u, 1u})
    {
        SetDeviceWorldMatrixAndType(device(), moved, type);
        EXPECT_EQ(device().GetWorldMatrix().Get(0, 3), 4.0f);
    }
    const std::vector<std::string> lines = Lines({GfxDeviceOp::kSetOddNegativeScale});
    // Each of the three calls has to log its winding, even if it is the same as before. The check
    // stops the test here because the lines below index the list.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0], lines[1]) << "bit 2 flips the winding";
    EXPECT_EQ(lines[0], lines[2]) << "other bits leave it";
}
} // namespace PerDrawLightingStateTests
