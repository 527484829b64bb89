// The realtime GI queries against a counting stand-in of the pipeline's
// feature query, and the accessor's private copy of the lightmap block.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GISettings.h"
#include "Runtime/Camera/SharedLightmapSettingsData.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace GISettingsTests
{
inline constexpr const char kGISettingsTestsImage[] = "GISettingsTests.dll";
std::vector<int32_t> gAskedBakeTypes;
// SetUp does not reset this, so a test whose result depends on the answer must set it first.
bool gRealtimeSupported = false;

struct FeatureQuery : KavexObject
{
    // The answer goes back through the pointer, not as a return value, and the pointer must refer
    // to a bool.
    static void IsLightmapBakeTypeSupportedByRef(int32_t bakeType, void* isSupported)
    {
        // Recorded before the answer is worked out, so refused questions are counted too. Only
        // type 4 can get a yes, and only while gRealtimeSupported is set.
        gAskedBakeTypes.push_back(bakeType);
        *static_cast<bool*>(isSupported) = bakeType == 4 && gRealtimeSupported;
    }
};
} // namespace GISettingsTests

// The image, namespace, class and method names given here must match the strings SetUp uses to
// look the method up, or its assertion on the found method fails.
KX_CLASS(GISettingsTests::kGISettingsTestsImage, "GISettingsTests", "FeatureQuery", GISettingsTests::FeatureQuery, KavexObject)
    kx.StaticMethod<&GISettingsTests::FeatureQuery::IsLightmapBakeTypeSupportedByRef>("IsLightmapBakeTypeSupportedByRef");
KX_END()

namespace GISettingsTests
{
// Redirects one method pointer in the shared core scripting classes to FeatureQuery for the length
// of a test. The real pointer has to be put back afterwards, because the table is not owned by the
// fixture.
class GISettingsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {kGISettingsTestsImage, 0}});
        CoreScriptingClasses* core = GetCoreScriptingClasses();
        ASSERT_NE(core, nullptr);
        // Keeps the address of the slot, not just its value, so that a test can change the method
        // itself and TearDown can still restore it.
        m_Query = &core->SupportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef;
        m_RealQuery = *m_Query;
        *m_Query = FindKavexMethod(KavexClassFromName(KavexFindImage(kGISettingsTestsImage), "GISettingsTests", "FeatureQuery"),
                                   "IsLightmapBakeTypeSupportedByRef");
        ASSERT_NE(*m_Query, nullptr);
        gAskedBakeTypes.clear();
    }
    void TearDown() override
    {
        // Null when an assertion ended SetUp before the slot was found. TearDown still runs in
        // that case and has nothing to restore.
        if (m_Query)
            *m_Query = m_RealQuery;
        // Drops the block a test left installed, since the accessor test asserts that it starts
        // with none.
        SetCurrentLightmapSettingsData(nullptr);
        ObjectModelTest::TearDown();
    }

    ScriptingMethodPtr* m_Query = nullptr;
    ScriptingMethodPtr m_RealQuery = nullptr;
};

TEST_F(GISettingsTest, BothQueriesAskThePipelineEveryCallThenReadTheFlags)
{
    struct Case
    {
        bool supported, realtime, baked;
        uint32_t environmentMode;
        bool realtimeGI, environment;
    };
    // Rows three and four differ only in the baked flag: environment mode 1 turns realtime
    // environment lighting off while baked lightmaps are on, and leaves it on without them.
    // Realtime GI ignores both values.
    const Case cases[] = {
        {true, true, true, 0, true, true},     // reset values
        {true, false, true, 0, false, false},  // realtime lightmaps off
        {true, true, true, 1, true, false},    // environment mode 1 with baked lightmaps
        {true, true, false, 1, true, true},    // the same mode without them
        {false, true, true, 0, false, false},  // the pipeline says no
        {false, false, false, 1, false, false},
    };
    for (const Case& c : cases)
    {
        gRealtimeSupported = c.supported;
        GISettings settings;
        settings.m_EnableRealtimeLightmaps = c.realtime;
        settings.m_EnableBakedLightmaps = c.baked;
        settings.m_EnvironmentLightingMode = c.environmentMode;
        // Emptied for each case, so the list compared below holds just the questions of these two
        // calls.
        gAskedBakeTypes.clear();
        EXPECT_EQ(IsRealtimeGIEnabled(settings), c.realtimeGI) << c.supported << c.realtime << c.baked << c.environmentMode;
        EXPECT_EQ(IsRealtimeEnvironmentLightingEnabled(settings), c.environment)
            << c.supported << c.realtime << c.baked << c.environmentMode;
        // One 4 comes from each query. The rows with realtime lightmaps off expect the same two
        // entries, so an early return on the flags before asking would fail here.
        EXPECT_EQ(gAskedBakeTypes, (std::vector<int32_t>{4, 4})) << "one question per call, flags or not";
    }
}

TEST_F(GISettingsTest, NoAnswerMeansNo)
{
    // Support is switched on and the settings keep their enabled defaults, so the missing method
    // is the only thing that can lead to a no.
    gRealtimeSupported = true;
    *m_Query = nullptr;
    const GISettings settings;
    EXPECT_FALSE(IsRealtimeGIEnabled(settings));
    EXPECT_FALSE(IsRealtimeEnvironmentLightingEnabled(settings));
    EXPECT_TRUE(gAskedBakeTypes.empty());
}

TEST_F(GISettingsTest, TheAccessorCopiesTheBlockOnlyWhileAnotherHolderHasIt)
{
    ASSERT_EQ(GetCurrentLightmapSettingsData(), nullptr);
    // With no block installed, the accessor creates one and returns a reference into it, not a
    // copy of the settings.
    GISettings& first = GetGISettings();
    SharedLightmapSettingsData* block = GetCurrentLightmapSettingsData();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(&first, &block->m_GISettings);
    // Reset values.
    EXPECT_EQ(first.m_UpdateBudgetMilliseconds, 8u);
    EXPECT_EQ(first.m_RuntimeScale, 1.0f);
    EXPECT_EQ(first.m_BounceScale, 1.0f);
    EXPECT_EQ(first.m_AlbedoBoost, 1.0f);
    EXPECT_EQ(first.m_EnvironmentLightingMode, 0u);
    EXPECT_EQ(first.m_IndirectOutputScale, 1.0f);
    EXPECT_TRUE(first.m_EnableBakedLightmaps);
    EXPECT_TRUE(first.m_EnableRealtimeLightmaps);
    // A value away from the default of 1 marks this block, so the copy made later can be seen to
    // carry its contents over.
    first.m_BounceScale = 3.0f;
    EXPECT_EQ(&GetGISettings(), &first) << "sole holder: no copy";

    SharedRendererScene* scene = NewThreadShared<SharedRendererScene>(kMemTempJobAlloc, __FILE__, __LINE__);
    scene->lightmapSettingsData = block;
    // The scene's pointer is a plain assignment, so its reference is added by hand. The count is
    // now 2, and the next accessor call has to copy.
    block->Retain();
    GISettings& second = GetGISettings();
    SharedLightmapSettingsData* copy = GetCurrentLightmapSettingsData();
    ASSERT_NE(copy, block);
    // The copy is allocated under the same memory label as the block it replaces.
    EXPECT_EQ(copy->GetLabel().identifier, block->GetLabel().identifier);
    EXPECT_EQ(block->GetRefCount(), 1) << "the settings dropped their reference";
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(second.m_BounceScale, 3.0f);
    // Written to the copy only. The scene still points at the old block, where the flag must stay
    // true.
    second.m_EnableRealtimeLightmaps = false;
    EXPECT_TRUE(scene->lightmapSettingsData->m_GISettings.m_EnableRealtimeLightmaps) << "the scene keeps what it saw";
    EXPECT_EQ(scene->lightmapSettingsData->m_GISettings.m_BounceScale, 3.0f);
    EXPECT_EQ(&GetGISettings(), &second) << "a second call copies nothing";
    EXPECT_EQ(GetCurrentLightmapSettingsData(), copy);
    scene->Release(); // the old block goes with its last holder

    // An installed block counts its installer as the settings' own reference.
    SharedLightmapSettingsData* installed = NewThreadShared<SharedLightmapSettingsData>(kMemRenderer, __FILE__, __LINE__);
    SetCurrentLightmapSettingsData(installed);
    EXPECT_EQ(&GetGISettings(), &installed->m_GISettings);
    installed->Retain();
    // The extra holder makes the accessor move on to a copy, as it did with the scene's block.
    EXPECT_NE(&GetGISettings(), &installed->m_GISettings);
    EXPECT_EQ(installed->GetRefCount(), 2) << "the installer's and the holder's";
    SetCurrentLightmapSettingsData(nullptr);
    // These two calls give back the references the test itself owns: the one from creating the
    // block and the one from Retain.
    installed->Release();
    installed->Release();
}

TEST_F(GISettingsTest, ARendererSceneStoresTheRealtimeAnswerForTheBlockItHolds)
{
    gRealtimeSupported = true;
    for (bool realtime : {true, false})
    {
        // Written through the accessor, so the value lands in the current block, the one the new
        // scene then holds.
        GetGISettings().m_EnableRealtimeLightmaps = realtime;
        CullResults results;
        const SharedRendererScene* scene = results.CreateSharedRendererScene();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->lightmapSettingsData, GetCurrentLightmapSettingsData());
        // The scene keeps the answer as a plain bool. Support stays on in both passes, so the
        // result follows the flag alone.
        EXPECT_EQ(scene->realtimeGIEnabled, realtime);
    }
}
} // namespace GISettingsTests
