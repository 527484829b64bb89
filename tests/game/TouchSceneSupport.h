#pragma once
// A scene for the touch layer's tests: the script manager over the engine's,
// the UI's, the legacy input's, the immediate-mode GUI's and the game's
// images; an input manager and a screen of 1000 x 800 pixels (unknown dpi)
// fed by the platform's touch table; frames run through the player loop's
// time, start-up and update systems on a virtual clock.
#include <gtest/gtest.h>
#include <cstdint>
#include <map>
#include <vector>
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/ui/events/UIEventTypes.h"
#include "tests/Support/ObjectModelTestSupport.h"

class GameObject;
class InputManager;
class KavexManager;
class ShellTouch;
class ShellView;
namespace QuarnEngine
{
struct GameObject;
}
namespace Game
{
struct Finger;
struct TouchHub;
} // namespace Game

namespace TouchSceneTests
{
class TouchSceneTest : public ObjectModelTest
{
protected:
    TouchSceneTest();
    ~TouchSceneTest() override;
    void SetUp() override;
    void TearDown() override;

    // A game script on an object of its own, active unless asked.
    void* AddGameScript(const char* className, GameObject** nativeObject = nullptr, bool active = true);
    template <class T>
    T* Add(const char* className, GameObject** nativeObject = nullptr, bool active = true)
    {
        return static_cast<T*>(AddGameScript(className, nativeObject, active));
    }
    // A script of another image's class on the object.
    void* AddScript(GameObject& gameObject, const char* image, const char* nameSpace, const char* className);
    static GameObject* NewObject(const char* name, bool active = true);
    static QuarnEngine::GameObject* Managed(GameObject* gameObject);

    // A touch at engine pixels (origin bottom left): phase 0 began, 1 moved,
    // 3 ended, 4 cancelled.
    void Touch(int32_t fingerId, int32_t phase, float x, float y);
    void SetMouse(float x, float y, bool leftButton);
    void SetKey(int32_t key, bool down);
    // One frame of `seconds`: the touch table published, then the loop run.
    void Frame(double seconds = 0.02);
    void Frames(int32_t count, double seconds = 0.02);
    static void SetDpi(float dpi);
    static void SetTimeScale(float scale);

    KavexManager* m_Manager = nullptr;
    InputManager* m_Input = nullptr;
    ShellView* m_View = nullptr;
    std::map<int32_t, ShellTouch*> m_Touches;
    double m_TouchClock = 0.0;
    QuarnEngine::Vector2 m_MousePosition{0.0f, 0.0f};
};

// A UI raycaster ("GameTests.InjectedRaycaster") that answers the hits a test
// injects, and remembers the pointer record it was asked with.
struct InjectedRaycaster : QuarnEngine::UI::BaseRaycaster
{
    void Raycast(QuarnEngine::UI::PointerEventData* eventData, QuarnEngine::UI::RaycastResultList* results);
    static std::vector<QuarnEngine::GameObject*>& Hits();
    static QuarnEngine::UI::PointerEventData*& LastPointer();
    static QuarnEngine::Vector2& LastPosition();
};

// The hub's list of active fingers, and one by id (null when absent).
Game::Finger* ActiveFinger(int32_t index);
int32_t ActiveFingerCount();
} // namespace TouchSceneTests
