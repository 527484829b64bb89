// The lightmap settings manager: additive loads append a scene's lightmaps
// and GI mapping and renumber its renderers, unloads move the renderers of
// the scenes that stay, a full list refuses a scene without pointing its
// renderers past it, and the GI runtime hears of every load and unload.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/LightmapSettingsManager.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Modules/GlobalIlluminationInterface.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace LightmapSettingsManagerTests
{
// The recorded calls spell these handles out, such as "activate 1", so a new value here also
// changes the strings the tests expect.
constexpr int32_t kSceneA = 1;
constexpr int32_t kSceneB = 2;

// Writes both kinds of call into one list, so a test checks their order against each other as well
// as their content.
struct RecordingGI : IGlobalIllumination
{
    std::vector<std::string> calls;
    bool UpdateRendererEmissionColor(Renderer&, const ColorRGBAf&) override { return false; }
    void ActivateSceneGI(int32_t sceneHandle) override { calls.push_back("activate " + std::to_string(sceneHandle)); }
    void ApplySceneMapping(int32_t sceneHandle, const char*, const LightmapSceneMapping& mapping) override
    {
        // The mapping arrives by reference, so its size is read during the call; the string keeps
        // the count of that moment even if the settings change later.
        calls.push_back("apply " + std::to_string(sceneHandle) + " systems " + std::to_string(mapping.m_Systems.size()));
    }
};

// The manager is reached through a global accessor and remembers scenes between tests, so it is
// cleared on the way in and again on the way out.
class LightmapSettingsManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        GetLightmapSettingsManager().Clear();
        SetIGlobalIllumination(&m_GI);
    }
    void TearDown() override
    {
        // The interface holds the address of m_GI, which dies with the fixture, so it is withdrawn
        // here.
        SetIGlobalIllumination(nullptr);
        // The slot still points at the settings a test made active; it is emptied before the base
        // class tears down, so the next test doesn't start with them.
        SetManagerAtIndex(kManagerLightmapSettings, nullptr);
        GetLightmapSettingsManager().Clear();
        ObjectModelTest::TearDown();
    }
    // Settings with `lightmaps` baked lightmaps and one system per atlas.
    LightmapSettings* MakeSettings(int32_t lightmaps, int32_t atlases, int32_t mode = 1)
    {
        LightmapSettings* settings = NewRegisteredObject<LightmapSettings>();
        dynamic_array<LightmapData> list(kMemTempAlloc);
        list.resize(size_t(lightmaps));
        settings->SetLightmaps(list);
        settings->SetLightmapsMode(mode);
        LightmapSceneMapping& mapping = settings->GetSceneMappingForChange();
        for (int32_t i = 0; i < atlases; ++i)
        {
            // The loop number goes into both the system and its atlas, and the leading 1, 2 or 3
            // keeps the three hashes apart, so no two hashes within one settings object are equal.
            mapping.m_Systems.push_back(LightmapSceneSystem{0, 0, i, 0, 0, Hash128(1, uint64_t(i)), Hash128(2, uint64_t(i))});
            mapping.m_SystemAtlases.push_back(LightmapSceneAtlas{64, Hash128(3, uint64_t(i)), i});
        }
        return settings;
    }
    // Renderers with these (baked, realtime) indices.
    dynamic_array<Renderer*> MakeRenderers(std::initializer_list<std::pair<uint16_t, uint16_t>> indices)
    {
        // The list holds pointers only, so a copy of it names the same renderers, and a
        // renumbering through one copy shows through the other.
        dynamic_array<Renderer*> renderers(kMemTempAlloc);
        for (const auto& [baked, realtime] : indices)
        {
            MeshRenderer* renderer = NewRegisteredObject<MeshRenderer>();
            // These are the indices as a scene stores them, counted from the start of its own
            // lists; loading is what makes them positions in the joined lists.
            renderer->GetRendererData().lightmapIndex = baked;
            renderer->GetRendererData().dynamicLightmapIndex = realtime;
            renderers.push_back(renderer);
        }
        return renderers;
    }
    // Widened to int32_t, so the markers compare as 65535 and 65534 and not as negative numbers.
    static std::vector<std::pair<int32_t, int32_t>> Indices(const dynamic_array<Renderer*>& renderers)
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const Renderer* renderer : renderers)
            out.emplace_back(renderer->GetRendererData().lightmapIndex, renderer->GetRendererData().dynamicLightmapIndex);
        return out;
    }
    // A loaded in single mode as the active settings, then B added.
    void LoadAThenB(LightmapSettings* a, LightmapSettings* b, const dynamic_array<Renderer*>& aRenderers, const dynamic_array<Renderer*>& bRenderers)
    {
        // A must be in the slot before the loads: B is added to the settings found there, which is
        // why the tests read the joined lists from a and not from b.
        SetManagerAtIndex(kManagerLightmapSettings, a);
        GetLightmapSettingsManager().SceneLoaded(kSceneA, a, nullptr, aRenderers, LightmapSettingsManager::kLoadSingle);
        GetLightmapSettingsManager().SceneLoaded(kSceneB, b, nullptr, bRenderers, LightmapSettingsManager::kLoadAdditive);
    }
    RecordingGI m_GI;
};

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(LightmapSettingsManagerTest, AnAdditiveSceneComesAfterTheActiveOnesAndMovesDownWhenTheyGo)
{
    LightmapSettings* a = MakeSettings(3, 2);
    LightmapSettings* b = MakeSettings(2, 1);
    const dynamic_array<Renderer*> aRenderers = MakeRenderers({{0, 0}, {2, 1}});
    // A brings 3 baked lightmaps and 2 atlases, so B's baked 0 and 1 become 3 and 4 and its
    // realtime 0 becomes 2. 0xFFFF and 0xFFFE are markers, not positions, and stay.
    const dynamic_array<Renderer*> bRenderers = MakeRenderers({{0, 0}, {1, 0xFFFF}, {0xFFFF, 0xFFFE}});
    LoadAThenB(a, b, aRenderers, bRenderers);
    EXPECT_EQ(Indices(bRenderers), (Pairs{{3, 2}, {4, 0xFFFF}, {0xFFFF, 0xFFFE}}));
    EXPECT_EQ(Indices(aRenderers), (Pairs{{0, 0}, {2, 1}}));
    EXPECT_EQ(a->GetLightmaps().size(), 5u);
    EXPECT_EQ(a->GetSceneMapping().m_SystemAtlases.size(), 3u);
    EXPECT_EQ(GetLightmapSettingsManager().GetSceneLightmapSettings(kSceneB), b->GetInstanceID());

    // The unload takes the renderers of the scenes that stay. This copy points at B's renderers,
    // so the result can be read through bRenderers.
    dynamic_array<Renderer*> remaining = bRenderers;
    GetLightmapSettingsManager().SceneUnloaded(kSceneA, remaining);
    EXPECT_EQ(Indices(bRenderers), (Pairs{{0, 0}, {1, 0xFFFF}, {0xFFFF, 0xFFFE}}));
    // The settings object of A stays the active one after its scene has gone, now holding just B's
    // two lightmaps.
    EXPECT_EQ(a->GetLightmaps().size(), 2u);
    EXPECT_EQ(GetLightmapSettingsManager().GetSceneLightmapSettings(kSceneA), 0);
    // A load activates its scene; an unload applies the mapping that is left, under the handle of
    // the scene that went: 3 systems less A's 2 leave 1.
    const std::vector<std::string> calls = {"activate 1", "activate 2", "apply 1 systems 1"};
    EXPECT_EQ(m_GI.calls, calls);
}

// B's entries lie at the end of the lists, so nothing follows the gap, and A's indices 2 and 1
// must stay as they are.
TEST_F(LightmapSettingsManagerTest, UnloadingTheLastSceneMovesNoRenderer)
{
    LightmapSettings* a = MakeSettings(3, 2);
    LightmapSettings* b = MakeSettings(2, 1);
    const dynamic_array<Renderer*> aRenderers = MakeRenderers({{2, 1}});
    LoadAThenB(a, b, aRenderers, MakeRenderers({{0, 0}}));
    GetLightmapSettingsManager().SceneUnloaded(kSceneB, aRenderers);
    EXPECT_EQ(Indices(aRenderers), (Pairs{{2, 1}}));
    EXPECT_EQ(a->GetLightmaps().size(), 3u);
}

TEST_F(LightmapSettingsManagerTest, ARefusedScenesRenderersKeepNoBakedLightmap)
{
    LightmapSettings* a = MakeSettings(65530, 1);
    LightmapSettings* b = MakeSettings(5, 1);
    // 65530 + 5 is 65535, over the limit of 65533, so none of the five is added. Shifting anyway
    // would give 65530 and 65534, the second being the marker 0xFFFE; both baked indices become
    // 0xFFFF instead. The realtime index is handled apart and moves past A's one atlas, from 0 to
    // 1.
    const dynamic_array<Renderer*> bRenderers = MakeRenderers({{0, 0}, {4, 0}});
    ScopedLogCapture capture;
    LoadAThenB(a, b, MakeRenderers({}), bRenderers);
    EXPECT_EQ(capture.CountContaining("Can't append 5 lightmaps, since that would exceed the 65533 lightmaps limit. "), 1u);
    EXPECT_EQ(a->GetLightmaps().size(), 65530u);
    EXPECT_EQ(Indices(bRenderers), (Pairs{{0xFFFF, 1}, {0xFFFF, 1}})) << "the realtime mapping was still added";
}

TEST_F(LightmapSettingsManagerTest, ADifferentModeIsReportedAndTheActiveOneKept)
{
    // Mode 1 is reported as Directional and mode 0 as Non-Directional. With no atlases, only the
    // modes differ between the two.
    LightmapSettings* a = MakeSettings(1, 0, 1);
    LightmapSettings* b = MakeSettings(1, 0, 0);
    ScopedLogCapture capture;
    LoadAThenB(a, b, MakeRenderers({}), MakeRenderers({}));
    EXPECT_EQ(capture.CountContaining("The loaded level has a different lightmaps mode than the current one. Current: Directional. Loaded: "
                                      "Non-Directional. Will use: Directional."),
              1u);
    EXPECT_EQ(a->GetLightmapsMode(), 1);
}

TEST_F(LightmapSettingsManagerTest, ASceneWithoutLightmapsChangesNoIndex)
{
    LightmapSettings* a = MakeSettings(3, 2);
    LightmapSettings* b = MakeSettings(0, 0);
    // A has 3 lightmaps and 2 atlases, so a shift would turn these into 3 and 2; as B adds nothing
    // to either list, they stay 0.
    const dynamic_array<Renderer*> bRenderers = MakeRenderers({{0, 0}});
    LoadAThenB(a, b, MakeRenderers({}), bRenderers);
    EXPECT_EQ(Indices(bRenderers), (Pairs{{0, 0}}));
    EXPECT_EQ(a->GetLightmaps().size(), 3u);
}

TEST_F(LightmapSettingsManagerTest, ASingleLoadCoversEverythingWithTheScenesRangesAndClearingForgetsTheScenes)
{
    LightmapSettings* a = MakeSettings(3, 2);
    SetManagerAtIndex(kManagerLightmapSettings, a);
    GetLightmapSettingsManager().SceneLoaded(kSceneA, a, nullptr, MakeRenderers({}), LightmapSettingsManager::kLoadSingleKeepingScenes);
    ASSERT_EQ(a->GetLightmapRanges().size(), 1u);
    // Lightmap ranges and system ranges share the field name systemCount; here it counts the 3
    // lightmaps, while in the mapping below it counts the 2 systems.
    EXPECT_EQ(a->GetLightmapRanges()[0].systemCount, 3) << "the lightmap count";
    ASSERT_EQ(a->GetSceneMapping().m_SceneRanges.size(), 1u);
    EXPECT_EQ(a->GetSceneMapping().m_SceneRanges[0].systemCount, 2);
    EXPECT_EQ(GetLightmapSettingsManager().GetSceneLightmapSettings(kSceneA), a->GetInstanceID());
    GetLightmapSettingsManager().Clear();
    // 0 is the answer for a scene the manager doesn't know, the same as after an unload.
    EXPECT_EQ(GetLightmapSettingsManager().GetSceneLightmapSettings(kSceneA), 0);
}

TEST(RenumberRendererLightmaps, IndicesMoveAtTheThresholdAndNeverOntoTheMarkers)
{
    // An index below the threshold stays (2 with threshold 3); from the threshold on it moves (3 -
    // 3 = 0). A result outside 0 to 0xFFFD becomes 0xFFFF: 0xFFFC + 2 would hit the marker 0xFFFE,
    // 0xFFF0 + 0x20 would wrap in 16 bits, and 1 - 2 is negative. An index that is already a
    // marker stays whatever the delta.
    struct Case
    {
        uint16_t index;
        uint32_t threshold;
        int32_t delta;
        uint16_t moved;
    } cases[] = {
        {2, 3, -3, 2}, {3, 3, -3, 0}, {0xFFFD, 0, 0, 0xFFFD}, {0xFFFE, 0, 5, 0xFFFE}, {0xFFFF, 0, 5, 0xFFFF},
        {0xFFF0, 0, 0x20, 0xFFFF}, {0xFFFC, 0, 1, 0xFFFD}, {0xFFFC, 0, 2, 0xFFFF}, {1, 0, -2, 0xFFFF},
    };
    // This test uses no fixture, so it starts and stops the object model itself.
    StartObjectModelForTests();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.index) + " by " + std::to_string(c.delta));
        MeshRenderer* renderer = NewRegisteredObject<MeshRenderer>();
        renderer->GetRendererData().lightmapIndex = c.index;
        renderer->GetRendererData().dynamicLightmapIndex = c.index;
        dynamic_array<Renderer*> renderers(kMemTempAlloc);
        renderers.push_back(renderer);
        // The first shift is for the baked index and the second for the realtime one. Both start
        // from the same value, so a mix-up of the two would show.
        RenumberRendererLightmaps(renderers, MakeLightmapIndexShift(c.threshold, c.delta), kNothingMoves);
        EXPECT_EQ(renderer->GetRendererData().lightmapIndex, c.moved);
        EXPECT_EQ(renderer->GetRendererData().dynamicLightmapIndex, c.index) << "nothing moves";
    }
    StopObjectModelForTests();
}
} // namespace LightmapSettingsManagerTests
