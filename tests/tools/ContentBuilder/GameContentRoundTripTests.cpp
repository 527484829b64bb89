// The game's own content loaded as the player loads it: the menu's and the
// plant's scripts, the touch layer, the planet's selection objects and the
// scenes' lightmap settings.
#include <gtest/gtest.h>
#include "tests/tools/ContentBuilder/PersistentManagerRoundTripFixture.h"

namespace
{
// The plant controller's scene references must all be set; its other
// fields keep their defaults.
template <class T>
void ExpectPlantReferenceSet(const T& value, const char* name)
{
    if constexpr (std::is_same_v<T, QuarnEngine::GameObject*> || std::is_same_v<T, QuarnEngine::Material*>)
    {
        EXPECT_NE(value, nullptr) << name;
    }
}
} // namespace

// The game's own content, loaded as the player loads it: every object of
// every file loads, and the menu's and the plant's scripts hold every
// reference they declare.
TEST_F(PersistentManagerRoundTripTest, TheGamesMenuLoadsWithEveryScriptReferenceSet)
{
    const char* content = getenv("QUARN_CONTENT_SOURCE");
    if (!content)
        GTEST_SKIP() << "run through ctest, which names the game's content";
    ASSERT_NO_FATAL_FAILURE(StartOnGameContent(content));
    ExpectEveryObjectLoadsAndWritesItsStoredBytes(m_Result);
    if (HasFatalFailure())
        return;

    const auto instance = [&](int64_t pathID) { return ScriptInstanceOf("level0", pathID); };
    const auto* settings = static_cast<const Game::SettingsMenu*>(instance(32));
    ASSERT_NE(settings, nullptr);
    for (const QuarnEngine::GameObject* panel : {settings->startHiddenPanel, settings->languagePanel, settings->startShownPanel,
                                                 settings->clickSoundObject, settings->modePanel, settings->finalHiddenPanel})
        EXPECT_NE(panel, nullptr);
    const auto* levels = static_cast<const Game::LevelSelectMenu*>(instance(34));
    ASSERT_NE(levels, nullptr);
    ASSERT_NE(levels->lockObjects, nullptr);
    const std::pair<KavexArrayOf<QuarnEngine::GameObject*>*, size_t> lists[] = {
        {levels->lockObjects, 12},
        {static_cast<const Game::LocalizedMainMenu*>(instance(36))->menuTexts, Game::kMainMenuTextCount},
        {static_cast<const Game::LocalizedPanel*>(instance(37))->panelTexts, Game::kPanelTextCount}};
    for (const auto& [list, count] : lists)
    {
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->Length(), count);
        for (size_t i = 0; i < count; ++i)
            EXPECT_NE((*list)[i], nullptr) << i;
    }

    auto* plant = dynamic_cast<::KavexBehaviour*>(m_Manager->LoadObject(IDOf("level1", 32)));
    ASSERT_NE(plant, nullptr);
    const auto* controller = static_cast<const Game::GameController*>(plant->GetInstance());
    ASSERT_NE(controller, nullptr);
#define EXPECT_PLANT_REFERENCE(type, name) ExpectPlantReferenceSet(controller->name, #name);
    GAME_CONTROLLER_FIELDS(EXPECT_PLANT_REFERENCE)
#undef EXPECT_PLANT_REFERENCE
    EXPECT_EQ(controller->levelObject, controller->levelObjects1);
    // The lamps' renderers carry the two materials the controller colours.
    const std::pair<int64_t, const QuarnEngine::Material*> lamps[] = {{44, controller->coolingLampMaterial},
                                                                      {47, controller->coreTintMaterial}};
    for (const auto& [pathID, material] : lamps)
    {
        auto* renderer = dynamic_cast<Renderer*>(m_Manager->LoadObject(IDOf("level1", pathID)));
        ASSERT_NE(renderer, nullptr) << pathID;
        ASSERT_EQ(renderer->GetMaterialCount(), 1) << pathID;
        ASSERT_NE(material, nullptr) << pathID;
        EXPECT_EQ(renderer->ResolveMaterial(0), material->m_CachedPtr) << pathID;
    }
}

// The touch layer's objects of the game's content: the menu's page scroller
// over its scroll view and indicators, the quit and link buttons' actions and
// the timed banner; the second scene's touch hub, orbit camera and pinch zoom.
TEST_F(PersistentManagerRoundTripTest, TheGamesTouchObjectsLoadWiredToTheirScenes)
{
    const char* content = getenv("QUARN_CONTENT_SOURCE");
    if (!content)
        GTEST_SKIP() << "run through ctest, which names the game's content";
    ASSERT_NO_FATAL_FAILURE(StartOnGameContent(content));

    const auto* scroll = static_cast<const QuarnEngine::UI::ScrollRect*>(ScriptInstanceOf("level0", 602));
    ASSERT_NE(scroll, nullptr);
    EXPECT_NE(scroll->m_Content, nullptr);
    EXPECT_TRUE(static_cast<bool>(scroll->m_Horizontal));
    EXPECT_FALSE(static_cast<bool>(scroll->m_Vertical));
    const auto* pages = static_cast<const Game::PageScroller*>(ScriptInstanceOf("level0", 603));
    ASSERT_NE(pages, nullptr);
    EXPECT_NE(pages->indicatorContainer, nullptr);
    EXPECT_NE(pages->idleIndicatorSprite, nullptr);
    EXPECT_NE(pages->activeIndicatorSprite, nullptr);
    EXPECT_NE(ScriptInstanceOf("level0", 702), nullptr) << "quit";
    EXPECT_NE(ScriptInstanceOf("level0", 703), nullptr) << "link";
    const auto* blinker = static_cast<const Game::TimedBlinker*>(ScriptInstanceOf("level0", 704));
    ASSERT_NE(blinker, nullptr);
    EXPECT_NE(blinker->target, nullptr);
    for (int64_t button : {722, 727})
    {
        const auto* click = static_cast<const QuarnEngine::UI::Button*>(ScriptInstanceOf("level0", button));
        ASSERT_NE(click, nullptr) << button;
        ASSERT_NE(click->m_OnClick, nullptr) << button;
        // The click sound's object switched off and on again (its source
        // plays on awake), then the button's own call.
        EXPECT_EQ(click->m_OnClick->m_PersistentCalls->m_Calls->m_Size, 3) << button;
    }

    EXPECT_NE(ScriptInstanceOf("level2", 22), nullptr) << "touch hub";
    const auto* zoom = static_cast<const Game::FingerPinchZoomSmooth*>(ScriptInstanceOf("level2", 4));
    ASSERT_NE(zoom, nullptr);
    EXPECT_NE(zoom->Camera, nullptr);
    EXPECT_FLOAT_EQ(zoom->WheelSensitivity, 0.1f);
    EXPECT_TRUE(static_cast<bool>(zoom->ZoomClamp));
    const auto* orbit = static_cast<const Game::TouchOrbitCameraSmooth*>(ScriptInstanceOf("level2", 5));
    ASSERT_NE(orbit, nullptr);
    EXPECT_NE(orbit->Camera, nullptr);
    EXPECT_FLOAT_EQ(orbit->PitchMax, 80.0f);
    EXPECT_NE(ScriptInstanceOf("level2", 52), nullptr) << "quit";
}

// The second scene's selection and line objects: the selector fed by a tap
// relay, the selectables with their gated gestures, and the finger line whose
// report launches the spawner's prefab, both prefabs in the shared assets.
TEST_F(PersistentManagerRoundTripTest, ThePlanetsSelectionAndLineObjectsLoadWired)
{
    const char* content = getenv("QUARN_CONTENT_SOURCE");
    if (!content)
        GTEST_SKIP() << "run through ctest, which names the game's content";
    ASSERT_NO_FATAL_FAILURE(StartOnGameContent(content));

    const auto* selector = static_cast<const Game::TouchSelector*>(ScriptInstanceOf("level2", 202));
    ASSERT_NE(selector, nullptr);
    EXPECT_NE(selector->Camera, nullptr);
    EXPECT_TRUE(static_cast<bool>(selector->AutoDeselect));
    EXPECT_EQ(selector->MaxSelectables, 1);
    const auto* tap = static_cast<const Game::FingerTapRelay*>(ScriptInstanceOf("level2", 203));
    ASSERT_NE(tap, nullptr);
    ASSERT_NE(tap->OnFingerTap, nullptr);
    EXPECT_EQ(tap->OnFingerTap->m_PersistentCalls->m_Calls->m_Size, 1);
    for (int64_t base : {210, 220})
    {
        auto* selectable = static_cast<Game::TouchSelectable*>(ScriptInstanceOf("level2", base + 2));
        ASSERT_NE(selectable, nullptr) << base;
        EXPECT_NE(selectable->OnSelect, nullptr) << base;
        const auto* scale = static_cast<const Game::FingerScale*>(ScriptInstanceOf("level2", base + 3));
        ASSERT_NE(scale, nullptr) << base;
        EXPECT_EQ(scale->RequiredSelectable, selectable) << base;
        const auto* rotate = static_cast<const Game::FingerRotate*>(ScriptInstanceOf("level2", base + 4));
        ASSERT_NE(rotate, nullptr) << base;
        EXPECT_EQ(rotate->RequiredSelectable, selectable) << base;
    }
    const auto* swipe = static_cast<const Game::FingerSwipeRelay*>(ScriptInstanceOf("level2", 204));
    ASSERT_NE(swipe, nullptr);
    ASSERT_NE(swipe->OnFingerSwipe, nullptr);
    EXPECT_EQ(swipe->OnFingerSwipe->m_PersistentCalls->m_Calls->m_Size, 1) << "to the swipe push";
    EXPECT_NE(ScriptInstanceOf("level2", 205), nullptr) << "swipe push";
    for (int64_t collider : {215, 225})
        EXPECT_NE(m_Manager->LoadObject(IDOf("level2", collider)), nullptr) << "the ray's target " << collider;
    const auto* line = static_cast<const Game::FingerLine*>(ScriptInstanceOf("level2", 232));
    ASSERT_NE(line, nullptr);
    EXPECT_NE(line->LinePrefab, nullptr) << "the stroke prefab of the shared assets";
    EXPECT_FLOAT_EQ(line->MaxLength, 5.0f);
    ASSERT_NE(line->OnLine, nullptr);
    EXPECT_EQ(line->OnLine->m_PersistentCalls->m_Calls->m_Size, 1);
    const auto* spawner = static_cast<const Game::FingerSpawner*>(ScriptInstanceOf("level2", 242));
    ASSERT_NE(spawner, nullptr);
    EXPECT_NE(spawner->Prefab, nullptr) << "the pebble prefab of the shared assets";
    EXPECT_FLOAT_EQ(spawner->VelocityMultiplier, 2.0f);
}

// Every scene of the game brings its lightmap settings: no lightmaps are
// baked, so both baked and realtime lightmaps are off.
TEST_F(PersistentManagerRoundTripTest, TheGamesScenesCarryLightmapSettingsWithoutLightmaps)
{
    const char* content = getenv("QUARN_CONTENT_SOURCE");
    if (!content)
        GTEST_SKIP() << "run through ctest, which names the game's content";
    ASSERT_NO_FATAL_FAILURE(StartOnGameContent(content));
    for (const char* scene : {"level0", "level1", "level2"})
    {
        SCOPED_TRACE(scene);
        auto* settings = dynamic_cast<LightmapSettings*>(m_Manager->LoadObject(IDOf(scene, 9000)));
        ASSERT_NE(settings, nullptr);
        EXPECT_TRUE(settings->GetLightmaps().empty());
        EXPECT_FALSE(settings->GetGISettings().m_EnableBakedLightmaps);
        EXPECT_FALSE(settings->GetGISettings().m_EnableRealtimeLightmaps);
    }
}
