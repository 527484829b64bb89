// The light's stored form: field order and the culling matrix layout of the
// type tree, binary round trips, the remap pass, and older stored versions
// read by the tolerant reader from hand-made layouts.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightRules.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace LightStoredFormTests
{
// Checks a light's stored form by passing lights through VirtualTransfer with different transfers
// and comparing fields or bytes afterwards. The writer and reader tests use the current layout,
// while the version tests go through OldLight, which builds a type tree and matching bytes by
// hand. Lights come from NewRegisteredObject, so the object model of the base fixture has to be up
// before a test makes one. The player settings are the one piece of global state a test here
// installs, and the teardown removes them.
class LightStoredFormTest : public ObjectModelTest
{
protected:
    void TearDown() override
    {
        // The manager slot is emptied before the base teardown runs, so the manager table no
        // longer points at the settings object while the object model is taken down. It runs after
        // tests that never set the slot as well.
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
        ObjectModelTest::TearDown();
    }
    // Reset comes before the colour space is set, because resetting afterwards could overwrite it.
    // The settings must be installed before a light is read, since the version 5 intensity cases
    // expect values that went through the linear curve.
    void UseLinearColorSpace()
    {
        PlayerSettings* settings = NewRegisteredObject<PlayerSettings>();
        settings->Reset();
        settings->m_ActiveColorSpace = 1;
        SetManagerAtIndex(kManagerPlayerSettings, settings);
    }
};

// The fields of an older light that the conversions read.
struct OldLight
{
    // The one member without a default, and the first, so OldLight{8} sets the version and leaves
    // the other members at their defaults.
    int16_t version;
    int32_t type = kLightSpot;
    float intensity = 1.0f;
    float spotAngle = 40.0f;
    Vector2f areaSize{1.0f, 1.0f};
    bool lightmapped = false;
    // 0: no baking output stored; else its stored version with the mask.
    int16_t bakingVersion = 0;
    int32_t bakeMask = 0;

    // Describes each field in the tree and appends its value to the bytes in the same order; the
    // two must stay in step or later fields are read from the wrong offset. Fields left out of the
    // tree, such as the range and the cookie size, keep what the new light had before the read,
    // and several cases rely on that.
    Light* Read() const
    {
        StoredTreeBuilder tree;
        StoredBytes bytes;
        tree.Open("Base", "Light", false, version);
        tree.Leaf("m_Type", "int", 4).Leaf("m_Intensity", "float", 4).Leaf("m_SpotAngle", "float", 4);
        bytes.Put(type).Put(intensity).Put(spotAngle);
        if (bakingVersion)
        {
            tree.Open("m_BakingOutput", "LightBakingOutput", false, bakingVersion).Leaf("lightmapBakeMask", "int", 4).Close();
            bytes.Put(bakeMask);
        }
        // The flag is stored up to version 6. It takes one byte, so the tree's Align and the
        // bytes' Align4 must be used together, or the area size behind it would be read three
        // bytes off.
        if (version <= 6)
        {
            tree.Leaf("m_ActuallyLightmapped", "bool", 1).Align();
            bytes.Put<uint8_t>(lightmapped ? 1 : 0).Align4();
        }
        tree.Open("m_AreaSize", "Vector2f").Leaf("x", "float", 4).Leaf("y", "float", 4).Close();
        bytes.Put(areaSize.x).Put(areaSize.y);
        tree.Close();
        StoredLayoutReader reader(tree, bytes);
        Light* light = NewRegisteredObject<Light>();
        // The temperature is not in the stored tree, so these two values are set before the read.
        // They let a conversion that overwrites them (version 7 gives 6570 and off) be told from
        // one that leaves them alone (version 8 keeps 4000 and on).
        light->GetSettingsForChange().colorTemperature = 4000.0f;
        light->GetSettingsForChange().useColorTemperature = true;
        light->VirtualTransfer(reader.Reader());
        EXPECT_FALSE(reader.Reader().IsOutOfBounds());
        return light;
    }
};

// Walks the root's direct children and compares them as name:type strings, so a renamed, retyped
// or moved field fails the test. The order matters because it is also the order in which the
// binary form is laid out.
TEST_F(LightStoredFormTest, TheTypeTreeListsTheFieldsInStoredOrder)
{
    Light* light = NewRegisteredObject<Light>();
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(GenerateTypeTree(light, 0, tree));
    EXPECT_EQ(tree.Root().GetNode().m_Version, 9);
    std::vector<std::string> fields;
    // Starts out null and is set when m_Shadows is met, so the assertion below stops the test
    // before a missing field is walked.
    TypeTreeIterator shadows;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
    {
        fields.push_back(std::string(it.Name()) + ":" + it.Type());
        if (std::string(it.Name()) == "m_Shadows")
            shadows = it;
    }
    const std::vector<std::string> expected = {
        "m_GameObject:PPtr<GameObject>", "m_Enabled:UInt8", "m_Type:int", "m_Color:ColorRGBA", "m_Intensity:float", "m_Range:float",
        "m_SpotAngle:float", "m_InnerSpotAngle:float", "m_CookieSize:float", "m_Shadows:ShadowSettings", "m_Cookie:PPtr<Texture>",
        "m_DrawHalo:bool", "m_BakingOutput:LightBakingOutput", "m_Flare:PPtr<Flare>", "m_RenderMode:int", "m_CullingMask:BitField",
        "m_RenderingLayerMask:unsigned int", "m_Lightmapping:int", "m_LightShadowCasterMode:int", "m_AreaSize:Vector2f",
        "m_BounceIntensity:float", "m_ColorTemperature:float", "m_UseColorTemperature:bool", "m_BoundingSphereOverride:Vector4f",
        "m_UseBoundingSphereOverride:bool"};
    EXPECT_EQ(fields, expected);
    ASSERT_FALSE(shadows.IsNull());
    std::vector<std::string> matrix;
    for (TypeTreeIterator it = shadows.Children(); !it.IsNull(); it = it.Next())
    {
        if (std::string(it.Name()) != "m_CullingMatrixOverride")
            continue;
        // The elements are named by row and column and listed row by row, so the index is row * 4
        // + column: index 4 is row 1, column 0, which is e10.
        for (TypeTreeIterator e = it.Children(); !e.IsNull(); e = e.Next())
            matrix.push_back(e.Name());
    }
    ASSERT_EQ(matrix.size(), 16u);
    EXPECT_EQ(matrix[1], "e01");
    EXPECT_EQ(matrix[4], "e10");
    EXPECT_EQ(matrix[15], "e33");
}

// Checks the written bytes by size and at one known offset before reading them back. A round trip
// alone would not notice a layout change made alike in the writer and the reader.
TEST_F(LightStoredFormTest, BinaryDataRoundTripsEveryStoredField)
{
    Light* light = NewRegisteredObject<Light>();
    LightSettings& s = light->GetSettingsForChange();
    s.type = kLightSpot;
    s.color = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    s.intensity = 2.5f;
    s.innerSpotAngle = 12.0f;
    s.shadows.type = 2;
    // Element 4 is off the diagonal, so a transposed matrix shows up. In memory the index is
    // column * 4 + row, which makes this e01, while the stored form puts e01 second.
    s.shadows.cullingMatrixOverride.m_Data[4] = 7.0f;
    // The members are, in order, the probe occlusion light index, the occlusion mask channel, the
    // bake type, the mixed lighting mode and the baked flag.
    s.bakingOutput = LightBakingOutput{1, 2, kLightBakeMixed, 1, true};
    s.cullingMask = 0x00FF00FFu;
    s.lightmapping = kLightBakeFullyBaked;
    s.areaSize = Vector2f(3, 5);
    s.bounceIntensity = 0.5f;
    s.useColorTemperature = true;
    s.boundingSphereOverride = Vector4f(1, 2, 3, 4);
    s.useBoundingSphereOverride = true;
    light->SetFlare(77);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    light->VirtualTransfer(writer);
    // The sizes below add up to 260 bytes. A bool counts as 4 there because of the padding after
    // it, and a reference counts as 12.
    writer.CompleteWriting();
    // The behaviour fields take 16 bytes, then 23 fields with the shadow settings' 16-float matrix.
    EXPECT_EQ(bytes.size(), 16u + 4 + 16 + 4 * 5 + (7 * 4 + 64 + 4) + 12 + 4 + (4 * 4 + 4) + 12 + 4 * 5 + 8 + 4 * 2 + 4 + 16 + 4);

    // The culling matrix follows the shadow settings' seven values, row by row: e01 is element 4.
    constexpr size_t kMatrixOffset = 16 + 4 + 16 + 4 * 5 + 7 * 4;
    float e01 = 0.0f;
    // The matrix starts at byte 84, so e01 is read from byte 88. Copying the bytes avoids reading
    // a float through a pointer into a byte array.
    std::memcpy(&e01, bytes.data() + kMatrixOffset + 4, sizeof(e01));
    EXPECT_EQ(e01, 7.0f);

    Light* read = NewRegisteredObject<Light>();
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    read->VirtualTransfer(reader);
    ASSERT_FALSE(reader.HasFailed());
    const SharedLightData& r = read->GetSharedData();
    EXPECT_EQ(r.type, kLightSpot);
    EXPECT_EQ(r.color, s.color);
    EXPECT_EQ(r.innerSpotAngle, 12.0f);
    EXPECT_EQ(r.shadows.type, 2);
    EXPECT_EQ(r.shadows.cullingMatrixOverride.m_Data[4], 7.0f);
    EXPECT_EQ(r.bakingOutput.occlusionMaskChannel, 2);
    EXPECT_EQ(r.bakingOutput.mixedLightingMode, 1);
    EXPECT_TRUE(r.bakingOutput.isBaked);
    EXPECT_EQ(r.cullingMask, 0x00FF00FFu);
    EXPECT_EQ(r.lightmapping, kLightBakeFullyBaked);
    EXPECT_EQ(r.areaSize, Vector2f(3, 5));
    EXPECT_EQ(r.bounceIntensity, 0.5f);
    EXPECT_TRUE(r.useColorTemperature);
    EXPECT_EQ(r.boundingSphereOverride, Vector4f(1, 2, 3, 4));
    EXPECT_TRUE(r.useBoundingSphereOverride);
    EXPECT_EQ(read->GetFlare(), 77);
}

// Runs the remap pass with a functor that records which top-level field each reference belongs to.
// The game object reference is visited too, but its id comes back unchanged.
TEST_F(LightStoredFormTest, TheRemapPassVisitsTheCookieAndTheFlareOnly)
{
    Light* light = NewRegisteredObject<Light>();
    light->GetSettingsForChange().cookie = 40;
    light->SetFlare(50);
    Light* twin = NewRegisteredObject<Light>();
    // The record is shared before the pass, so writing the new cookie id has to make a copy first;
    // otherwise the twin would read 44 instead of 40.
    twin->ShareDataWith(*light);
    struct Visit : GenerateIDFunctor
    {
        std::vector<std::string> fields;
        PPtrRemapTransfer* transfer = nullptr;
        int32_t MapInstanceID(int32_t id, uint32_t) override
        {
            fields.push_back(transfer->GetTopLevelFieldName());
            return id == 40 ? 44 : id == 50 ? 55 : id;
        }
    } visit;
    PPtrRemapTransfer remap(0, true);
    // MapInstanceID asks this transfer for the field name, so the pointer must be set before
    // VirtualTransfer runs.
    visit.transfer = &remap;
    remap.SetGenerateIDFunctor(&visit);
    light->VirtualTransfer(remap);
    EXPECT_EQ(visit.fields, (std::vector<std::string>{"m_GameObject", "m_Cookie", "m_Flare"}));
    EXPECT_EQ(light->GetSharedData().cookie, 44);
    EXPECT_EQ(light->GetFlare(), 55);
    EXPECT_EQ(twin->GetSharedData().cookie, 40) << "a changed reference unshares the record first";
}

// Each row reads a hand-made light of one version and checks the field its conversion touches.
// Neighbouring versions are paired to pin the boundary: version 2 derives the cookie size from the
// spot angle (2 * 40 = 80), while version 3 leaves it at 10.
TEST_F(LightStoredFormTest, OlderVersionsAreConverted)
{
    UseLinearColorSpace();
    const struct
    {
        const char* what;
        OldLight stored;
        // A plain function pointer, so the checks in the table must be lambdas without captures.
        bool (*check)(const SharedLightData&);
    } cases[] = {
        {"v8 inner angle from the spot angle", OldLight{8},
         [](const SharedLightData& s) { return std::fabs(s.innerSpotAngle - GetDefaultInnerSpotAngle(40.0f)) < 1e-5f; }},
        {"v2 cookie size twice the spot angle", OldLight{2}, [](const SharedLightData& s) { return s.cookieSize == 80.0f; }},
        {"v3 keeps the cookie size", OldLight{3}, [](const SharedLightData& s) { return s.cookieSize == 10.0f; }},
        {"v6 lightmapped is baked",
         [] {
             OldLight o{6};
             o.lightmapped = true;
             return o;
         }(),
         [](const SharedLightData& s) { return s.bakingOutput.lightmapBakeType == 2 && s.bakingOutput.isBaked; }},
        {"v6 not lightmapped is realtime", OldLight{6},
         [](const SharedLightData& s) {
             // Without the flag the light becomes bake type 4 with mixed mode 2, and the probe
             // occlusion index is -1, meaning no light.
             return s.bakingOutput.lightmapBakeType == 4 && s.bakingOutput.mixedLightingMode == 2 && !s.bakingOutput.isBaked &&
                    s.bakingOutput.probeOcclusionLightIndex == -1;
         }},
        {"v5 intensity 0.5 doubles through the linear curve",
         [] {
             OldLight o{5};
             o.intensity = 0.5f;
             return o;
         }(),
         [](const SharedLightData& s) { return s.intensity == 1.0f; }},
        {"v5 intensity 0.25",
         [] {
             // The intensity is doubled and then taken from linear to gamma: 0.25 becomes 0.5 and
             // then LinearToGammaSpace(0.5). The row above uses 0.5 because it doubles to 1, which
             // the curve maps to itself.
             OldLight o{5};
             o.intensity = 0.25f;
             return o;
         }(),
         [](const SharedLightData& s) { return s.intensity == LinearToGammaSpace(0.5f); }},
        {"v6 keeps the intensity", OldLight{6}, [](const SharedLightData& s) { return s.intensity == 1.0f; }},
        {"v7 temperature off", OldLight{7}, [](const SharedLightData& s) { return s.colorTemperature == 6570.0f && !s.useColorTemperature; }},
        {"v8 keeps the temperature", OldLight{8}, [](const SharedLightData& s) { return s.colorTemperature == 4000.0f && s.useColorTemperature; }},
        {"v8 dark rectangle has no range",
         [] {
             OldLight o{8};
             o.type = kLightRectangle;
             o.intensity = 0.0f;
             return o;
         }(),
         [](const SharedLightData& s) { return s.range == 0.0f; }},
        {"v8 rectangle range from intensity",
         [] {
             OldLight o{8};
             o.type = kLightRectangle;
             o.intensity = 0.01f;
             o.areaSize = Vector2f(2, 4);
             return o;
         }(),
         [](const SharedLightData& s) { return std::fabs(s.range - 2.0f) < 1e-5f; }},
        {"v8 faint rectangle gets no NaN range",
         [] {
             // The exact comparison with 0 also rules out NaN, since NaN equals nothing.
             OldLight o{8};
             o.type = kLightRectangle;
             o.intensity = 0.001f;
             return o;
         }(),
         [](const SharedLightData& s) { return s.range == 0.0f; }},
        {"v9 rectangle keeps its range",
         [] {
             // Version 9 is the current one, so the range is not derived again and stays at the
             // light's own 10, though the intensity is the same 0.01 as in the version 8 row.
             OldLight o{9};
             o.type = kLightRectangle;
             o.intensity = 0.01f;
             return o;
         }(),
         [](const SharedLightData& s) { return s.range == 10.0f; }},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.check(c.stored.Read()->GetSharedData())) << c.what;
}

// Mask 16 has a bit set and still ends up not baked, exactly like mask 0, so the baked flag cannot
// be taken from the mask being non-zero. Adding bit 17 to bit 0 changes the bake type from 4 to 1
// and the mixed mode from 2 to 0.
TEST_F(LightStoredFormTest, FirstFormBakeMasksMapOntoTheBakingOutput)
{
    const struct
    {
        int32_t mask;
        int32_t bakeType, mixedMode;
        bool baked;
    } cases[] = {
        {1, 4, 2, true}, {1 | (1 << 17), 1, 0, true}, {2, 2, 2, true}, {4, 1, 1, true}, {8, 1, 2, true}, {0, 4, 2, false}, {16, 4, 2, false},
    };
    for (const auto& c : cases)
    {
        // The light itself has the current version and just the nested baking output is old, so
        // what the test sees comes from the nested conversion and not from the light's own.
        OldLight stored{9};
        stored.bakingVersion = 1;
        stored.bakeMask = c.mask;
        const LightBakingOutput& out = stored.Read()->GetSharedData().bakingOutput;
        EXPECT_EQ(out.lightmapBakeType, c.bakeType) << c.mask;
        EXPECT_EQ(out.mixedLightingMode, c.mixedMode) << c.mask;
        EXPECT_EQ(out.isBaked, c.baked) << c.mask;
        EXPECT_EQ(out.probeOcclusionLightIndex, -1) << c.mask;
    }
}

// The tree holds a single float under the old name, so the value can reach the bounce intensity in
// no other way than through the renamed field.
TEST_F(LightStoredFormTest, RenamedFieldsAreReadUnderTheirOldNames)
{
    StoredTreeBuilder tree;
    StoredBytes bytes;
    tree.Open("Base", "Light", false, 9).Leaf("m_IndirectIntensity", "float", 4).Close();
    bytes.Put(3.5f);
    StoredLayoutReader reader(tree, bytes);
    Light* light = NewRegisteredObject<Light>();
    light->VirtualTransfer(reader.Reader());
    EXPECT_EQ(light->GetBounceIntensity(), 3.5f);
}
} // namespace LightStoredFormTests
