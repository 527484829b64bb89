// The quality levels: the default record and the built-in levels, the
// consistency rules, the level a load picks (the preference over the stored
// index) and the order in which a level is pushed into the services.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/QualitySettingsServices.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace QualitySettingsTests
{
TEST(QualityLevelDefaults, TheDefaultRecordIsVeryLow)
{
    const QualityLevel level;
    EXPECT_EQ(level.name, "Very Low");
    // Each pair holds the actual value and the expected one. A failure prints the position in the
    // list, so "int 6" means skinWeights.
    const std::vector<std::pair<int32_t, int32_t>> ints = {
        {level.pixelLightCount, 0}, {level.shadows, 0}, {level.shadowResolution, 0}, {level.shadowProjection, 1}, {level.shadowCascades, 1},
        {level.shadowmaskMode, 0}, {level.skinWeights, 1}, {level.textureQuality, 1}, {level.anisotropicTextures, 0}, {level.antiAliasing, 0},
        {level.vSyncCount, 0}, {level.maximumLODLevel, 0}, {level.particleRaycastBudget, 4}, {level.streamingMipmapsRenderersPerFrame, 512},
        {level.streamingMipmapsMaxLevelReduction, 2}, {level.streamingMipmapsMaxFileIORequests, 1024}, {level.asyncUploadTimeSlice, 2},
        {level.asyncUploadBufferSize, 16}};
    for (size_t i = 0; i < ints.size(); ++i)
        EXPECT_EQ(ints[i].first, ints[i].second) << "int " << i;
    // The comparison is exact, so the literals must round to the same float as the defaults. The
    // three values of shadowCascade4Split are 1/15, 3/15 and 7/15.
    const std::vector<std::pair<float, float>> floats = {
        {level.shadowDistance, 15.0f}, {level.shadowNearPlaneOffset, 3.0f}, {level.shadowCascade2Split, 0.33333334f},
        {level.shadowCascade4Split[0], 0.06666667f}, {level.shadowCascade4Split[1], 0.2f}, {level.shadowCascade4Split[2], 0.46666667f},
        {level.lodBias, 0.3f}, {level.streamingMipmapsMemoryBudget, 512.0f}, {level.resolutionScalingFixedDPIFactor, 1.0f}};
    for (size_t i = 0; i < floats.size(); ++i)
        EXPECT_EQ(floats[i].first, floats[i].second) << "float " << i;
    // The five flags share one check, so a failure tells that one of them is true but not which.
    EXPECT_FALSE(level.softParticles || level.softVegetation || level.realtimeReflectionProbes || level.billboardsFaceCameraPosition ||
                 level.streamingMipmapsActive);
    EXPECT_TRUE(level.streamingMipmapsAddAllCameras);
    EXPECT_TRUE(level.asyncUploadPersistentBuffer);
}

TEST(QualityLevelDefaults, TheBuiltinLevelsDifferFromTheDefaultAsTabled)
{
    dynamic_array<QualityLevel> levels(kMemTempAlloc);
    MakeBuiltinQualityLevels(levels);
    // The size is asserted first because the loop below indexes six levels without a further
    // check.
    ASSERT_EQ(levels.size(), 6u);
    const char* names[] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    struct Row
    {
        const char* field;
        // The pointer to member lets one loop compare any integer field. A row lists that field
        // from "Very Low" to "Ultra", so the column is the level's index.
        int32_t QualityLevel::*member;
        int32_t values[6];
    } rows[] = {
        {"pixelLightCount", &QualityLevel::pixelLightCount, {0, 0, 1, 2, 3, 4}},
        {"shadows", &QualityLevel::shadows, {0, 0, 1, 2, 2, 2}},
        {"shadowResolution", &QualityLevel::shadowResolution, {0, 0, 0, 1, 2, 2}},
        {"shadowCascades", &QualityLevel::shadowCascades, {1, 1, 1, 2, 2, 4}},
        {"shadowmaskMode", &QualityLevel::shadowmaskMode, {0, 0, 0, 1, 1, 1}},
        {"skinWeights", &QualityLevel::skinWeights, {1, 2, 2, 2, 4, 255}},
        {"textureQuality", &QualityLevel::textureQuality, {1, 0, 0, 0, 0, 0}},
        {"anisotropicTextures", &QualityLevel::anisotropicTextures, {0, 0, 1, 1, 2, 2}},
        {"antiAliasing", &QualityLevel::antiAliasing, {0, 0, 0, 0, 2, 2}},
        {"vSyncCount", &QualityLevel::vSyncCount, {0, 0, 1, 1, 1, 1}},
        {"particleRaycastBudget", &QualityLevel::particleRaycastBudget, {4, 16, 64, 256, 1024, 4096}},
    };
    const float distances[] = {15, 20, 20, 40, 70, 150};
    const float biases[] = {0.3f, 0.4f, 0.7f, 1.0f, 1.5f, 2.0f};
    const bool soft[] = {false, false, false, false, true, true};
    // These flags turn on at index 3, "High", while the soft particles above start one level
    // later, at index 4.
    const bool fromHigh[] = {false, false, false, true, true, true};
    for (int32_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(names[i]);
        const QualityLevel& level = levels[i];
        EXPECT_EQ(level.name, names[i]);
        // The names are kept twice, in the records and in the public array, and the two have to
        // agree index by index.
        EXPECT_EQ(std::string(kBuiltinQualityLevelNames[i]), names[i]);
        for (const Row& row : rows)
            EXPECT_EQ(level.*row.member, row.values[i]) << row.field;
        EXPECT_EQ(level.shadowDistance, distances[i]);
        EXPECT_EQ(level.lodBias, biases[i]);
        EXPECT_EQ(level.softParticles, soft[i]);
        EXPECT_EQ(level.softVegetation, fromHigh[i]);
        EXPECT_EQ(level.realtimeReflectionProbes, fromHigh[i]);
        EXPECT_EQ(level.billboardsFaceCameraPosition, fromHigh[i]);
        // The rest is the default record's.
        EXPECT_EQ(level.shadowProjection, 1);
        EXPECT_EQ(level.asyncUploadBufferSize, 16);
    }
}

TEST(QualityLevelConsistency, OutOfRangeValuesAreClampedOrSnapped)
{
    struct Case
    {
        const char* field;
        // The rules differ by field. Cascades and anti-aliasing snap down to an allowed value, so
        // 3 cascades become 2 and 12 samples become 8. Skin weights go up instead: 3 becomes 4 and
        // 7 becomes 255. The other checked fields are clamped to the nearer end of their range.
        int32_t QualityLevel::*member;
        int32_t stored;
        int32_t checked;
    } cases[] = {
        {"shadowCascades", &QualityLevel::shadowCascades, 3, 2},
        {"shadowCascades", &QualityLevel::shadowCascades, 0, 1},
        {"shadowCascades", &QualityLevel::shadowCascades, 9, 4},
        {"antiAliasing", &QualityLevel::antiAliasing, 1, 0},
        {"antiAliasing", &QualityLevel::antiAliasing, 3, 2},
        {"antiAliasing", &QualityLevel::antiAliasing, 5, 4},
        {"antiAliasing", &QualityLevel::antiAliasing, 12, 8},
        {"skinWeights", &QualityLevel::skinWeights, -2, 0},
        {"skinWeights", &QualityLevel::skinWeights, 2, 2},
        {"skinWeights", &QualityLevel::skinWeights, 3, 4},
        {"skinWeights", &QualityLevel::skinWeights, 7, 255},
        {"streamingMipmapsMaxLevelReduction", &QualityLevel::streamingMipmapsMaxLevelReduction, 0, 1},
        {"streamingMipmapsMaxLevelReduction", &QualityLevel::streamingMipmapsMaxLevelReduction, 9, 7},
        {"maximumLODLevel", &QualityLevel::maximumLODLevel, 8, 7},
        {"textureQuality", &QualityLevel::textureQuality, 11, 10},
        {"vSyncCount", &QualityLevel::vSyncCount, 5, 4},
        {"pixelLightCount", &QualityLevel::pixelLightCount, -1, 0},
        {"streamingMipmapsRenderersPerFrame", &QualityLevel::streamingMipmapsRenderersPerFrame, 0, 1},
        {"particleRaycastBudget (not checked)", &QualityLevel::particleRaycastBudget, -7, -7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.stored));
        // A new default record for each case leaves the tested field as the one value changed, so
        // a correction cannot come from an earlier case.
        QualityLevel level;
        level.*c.member = c.stored;
        level.CheckConsistency();
        EXPECT_EQ(level.*c.member, c.checked);
    }
    QualityLevel level;
    // The least LOD bias is 0.01 and not zero, whereas a negative shadow distance becomes exactly
    // zero.
    level.lodBias = 0.0f;
    level.shadowDistance = -3.0f;
    level.CheckConsistency();
    EXPECT_EQ(level.lodBias, 0.01f);
    EXPECT_EQ(level.shadowDistance, 0.0f);
}

class QualitySettingsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // The record of calls and the three values below are static and outlive a test, so they
        // are reset here to keep one test from seeing another's.
        Calls().clear();
        gPreference = kNoPreference;
        // This equals the count in the built-in levels, so by default applying a level finds
        // nothing to change and does not push the renderers.
        gRenderersPerFrame = 512;
        gTexturesReloaded = false;
        // The lambdas capture nothing. What they record or answer goes through the static members,
        // which a test changes to steer the services.
        m_Services.setAnisotropicMode = [](int32_t mode) { Record("aniso " + std::to_string(mode)); };
        m_Services.setTextureQuality = [](int32_t level) {
            Record("texture quality " + std::to_string(level));
            // The answer tells the settings whether textures were reloaded, and a true one is
            // followed by the sprite refresh.
            return gTexturesReloaded;
        };
        m_Services.refreshSprites = [] { Record("refresh sprites"); };
        m_Services.setLODBias = [](float bias) { Record("lod bias " + std::to_string(bias)); };
        m_Services.setMaximumLODLevel = [](int32_t level) { Record("max lod " + std::to_string(level)); };
        m_Services.setStreamingActive = [](bool active) { Record(std::string("streaming ") + (active ? "on" : "off")); };
        m_Services.setStreamingMemoryBudget = [](float megabytes) { Record("budget " + std::to_string(megabytes)); };
        // The two getters, this one and the preference, record nothing, so the expected lists hold
        // pushes alone.
        m_Services.getStreamingRenderersPerFrame = [] { return gRenderersPerFrame; };
        m_Services.setStreamingRenderersPerFrame = [](int32_t count) { Record("renderers " + std::to_string(count)); };
        m_Services.requestCurrentResolution = [] { Record("resolution"); };
        m_Services.notifyVRSettingsChanged = [] { Record("vr"); };
        m_Services.readLevelPreference = [](int32_t fallback) { return gPreference == kNoPreference ? fallback : gPreference; };
        SetQualitySettingsServices(&m_Services);
    }
    void TearDown() override
    {
        // The services are a member of the fixture and end with it, so the global pointer to them
        // has to be cleared first.
        SetQualitySettingsServices(nullptr);
        // One test turns play on. Resetting it here also covers a test that stopped at a failed
        // ASSERT.
        SetIsWorldPlaying(false);
        ObjectModelTest::TearDown();
    }
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
    static void Record(const std::string& call) { Calls().push_back(call); }
    QualitySettings* MakeBuiltin()
    {
        QualitySettings* settings = NewRegisteredObject<QualitySettings>();
        // A new object has no levels until Reset fills in the six built-in ones and makes the last
        // current.
        settings->Reset();
        return settings;
    }

    // Negative preferences such as -4 are valid input and get clamped, so the mark for "none" is a
    // number that no case uses as a preference.
    static constexpr int32_t kNoPreference = -1000;
    static inline int32_t gPreference = kNoPreference;
    static inline int32_t gRenderersPerFrame = 512;
    static inline bool gTexturesReloaded = false;
    QualitySettingsServices m_Services;
};

TEST_F(QualitySettingsTest, ResetGivesTheSixLevelsWithUltraCurrent)
{
    QualitySettings* settings = MakeBuiltin();
    ASSERT_EQ(settings->GetLevelCount(), 6);
    EXPECT_EQ(settings->GetCurrentIndex(), 5);
    EXPECT_EQ(settings->GetCurrent().name, "Ultra");
}

TEST_F(QualitySettingsTest, TheConsistencyCheckFillsAnEmptyListWithHighAndClampsTheIndex)
{
    QualitySettings* empty = NewRegisteredObject<QualitySettings>();
    // Index 4 lies outside the empty list. The check adds one level and then brings the index down
    // to 0, the last valid one.
    empty->SetCurrentIndex(4);
    empty->CheckConsistency();
    ASSERT_EQ(empty->GetLevelCount(), 1);
    EXPECT_EQ(empty->GetCurrentIndex(), 0);
    const QualityLevel& high = empty->GetCurrent();
    // The name and the three values match index 3 of the built-in table, so the added level is the
    // built-in "High" and not a default record, which has a distance of 15.
    EXPECT_EQ(high.name, "High");
    EXPECT_EQ(high.shadowCascades, 2);
    EXPECT_EQ(high.shadowDistance, 40.0f);
    EXPECT_EQ(high.particleRaycastBudget, 256);

    QualitySettings* three = NewRegisteredObject<QualitySettings>();
    three->GetLevelsForChange().resize(3);
    three->SetCurrentIndex(9);
    three->CheckConsistency();
    EXPECT_EQ(three->GetCurrentIndex(), 2);
}

TEST_F(QualitySettingsTest, TheShadowDistanceSetterStoresNoNegativeDistance)
{
    QualitySettings* settings = MakeBuiltin();
    settings->SetShadowDistance(-5.0f);
    EXPECT_EQ(settings->GetCurrent().shadowDistance, 0.0f);
    settings->SetShadowDistance(33.0f);
    EXPECT_EQ(settings->GetCurrent().shadowDistance, 33.0f);
    // After Reset the current level is 5, so the neighbour at index 4 must still have its built-in
    // 70.
    EXPECT_EQ(settings->GetLevels()[4].shadowDistance, 70.0f) << "only the current level changes";
}

TEST_F(QualitySettingsTest, TheLoadTakesTheClampedPreferenceOverTheStoredLevel)
{
    struct Case
    {
        int32_t preference;
        int32_t level;
    } cases[] = {{-4, 0}, {2, 2}, {17, 5}, {kNoPreference, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.preference);
        gPreference = c.preference;
        QualitySettings* settings = MakeBuiltin();
        // Index 3 differs from the 5 that Reset leaves. The last case, without a preference,
        // therefore shows that the stored index is kept and not replaced by a default.
        settings->SetCurrentIndex(3);
        settings->AwakeFromLoad(kAwakeFromLoadDefault);
        EXPECT_EQ(settings->GetCurrentIndex(), c.level);
    }
}

TEST_F(QualitySettingsTest, ApplyingPushesTheLevelInOrder)
{
    QualitySettings* settings = MakeBuiltin();
    settings->SetCurrentIndex(4);
    // Outside play this 2 is not used, and the level's own 0 is pushed as "max lod 0".
    settings->SetStrippedMaximumLODLevel(2);
    gTexturesReloaded = true;
    // The service reports 7 while the level wants 512, so the new count is pushed as the last
    // call.
    gRenderersPerFrame = 7;
    // With the comparison off, neither the resolution nor the VR call may appear in the list.
    settings->ApplySettings(-1, false);
    const std::vector<std::string> expected = {"aniso 2",        "texture quality 0", "refresh sprites", "lod bias 1.500000", "max lod 0",
                                               "streaming off",  "budget 512.000000", "renderers 512"};
    // Nothing was cleared since SetUp, so the match also shows that Reset and the setters push
    // nothing themselves. The numbers have six decimals because std::to_string prints floats that
    // way.
    EXPECT_EQ(Calls(), expected);

    // During play the stripped level is the least; unchanged renderers and textures are not pushed again.
    Calls().clear();
    // During play the larger of the level's 0 and the stripped 2 counts, which gives "max lod 2".
    SetIsWorldPlaying(true);
    gTexturesReloaded = false;
    gRenderersPerFrame = 512;
    settings->ApplySettings(-1, false);
    const std::vector<std::string> playing = {"aniso 2", "texture quality 0", "lod bias 1.500000", "max lod 2", "streaming off",
                                              "budget 512.000000"};
    EXPECT_EQ(Calls(), playing);
}

TEST_F(QualitySettingsTest, AChangeOfAntiAliasingOrVSyncRequestsTheResolutionAndTellsTheVRDevice)
{
    struct Case
    {
        const char* what;
        // Both numbers are indices into the built-in levels. From 0 to 2 anti-aliasing stays 0 and
        // vSync alone changes; from 4 to 5 both stay, at 2 and 1, so nothing is told.
        int32_t previous;
        int32_t current;
        bool compare;
        bool told;
    } cases[] = {
        {"Very High from Very Low: anti-aliasing 0 to 2", 0, 4, true, true},
        {"Medium from Very Low: vSync 0 to 1", 0, 2, true, true},
        {"Ultra from Very High: the same", 4, 5, true, false},
        {"no comparison", 0, 4, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        QualitySettings* settings = MakeBuiltin();
        settings->SetCurrentIndex(c.current);
        // The list is shared by the cases, so without clearing it the calls of an earlier case
        // would remain in front.
        Calls().clear();
        settings->ApplySettings(c.previous, c.compare);
        // With fewer than two calls the unsigned size() - 2 below would wrap around and index far
        // outside the list.
        ASSERT_GE(Calls().size(), 2u);
        // The two calls have to be the very last ones, in this order, so the test also fixes that
        // they follow all the other pushes.
        const bool told = Calls()[Calls().size() - 2] == "resolution" && Calls().back() == "vr";
        EXPECT_EQ(told, c.told);
    }
}
} // namespace QualitySettingsTests
