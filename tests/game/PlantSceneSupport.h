#pragma once
// A level scene built in memory for the plant controller's tests: every
// object reference of the controller filled (sliders, texts, the pump's
// audio source, the overload light, two materials, the tutorial's holder and
// twelve level holders), each object inactive at first, driven through the player loop's time,
// start-up, update and timed-call systems on a virtual clock.
#include <gtest/gtest.h>
#include <cstdint>
#include <memory>
#include <string>
#include "game/GameController.h"
#include "game/StagedRepair.h"
#include "tests/Support/ObjectModelTestSupport.h"

class GameObject;
class KavexBehaviour;
class KavexManager;
class KavexScript;
class Object;
class ScopedPreferencesFolder;

namespace PlantSceneTests
{
class PlantSceneTest : public ObjectModelTest
{
protected:
    PlantSceneTest();
    ~PlantSceneTest() override;
    void SetUp() override;
    void TearDown() override;

    // Builds the scene, with the current-level key holding `level` (0: absent);
    // the controller's object is activated (and the controller started) when asked.
    void BuildScene(int32_t level, bool startController = true);
    // A staged repair on an object of its own, pointed at the controller's object.
    Game::StagedRepair& AddStagedRepair();
    // A game script on an inactive object of its own; `nativeObject` gets the object.
    void* AddGameScript(const char* className, GameObject** nativeObject);
    // A new scene object, shown or hidden, carrying the named UI script ("Slider", "Button") when given.
    QuarnEngine::GameObject* NewReference(const char* name, bool shown, const char* uiScript = nullptr);
    QuarnEngine::GameObject* ControllerReference() const;
    // Frames of `seconds` real time each.
    void RunFrames(int32_t frames, double seconds = 0.02);

    Game::GameController& Controller() { return *m_Controller; }
    // The native game object behind a reference field.
    static GameObject* Native(QuarnEngine::GameObject* object);
    static bool IsShown(QuarnEngine::GameObject* object);
    static void Show(std::initializer_list<QuarnEngine::GameObject*> objects);
    static std::string TextOf(QuarnEngine::GameObject* textObject);
    static float TimeScale();

    KavexManager* m_Manager = nullptr;
    Game::GameController* m_Controller = nullptr;
    GameObject* m_ControllerObject = nullptr;
    std::unique_ptr<ScopedPreferencesFolder> m_Preferences;
};
} // namespace PlantSceneTests
