// The small scene components: the two-finger rotator and its box, the timed
// blinker, the flag switch with the screenshot taker, quitting and links.
#include <cmath>
#include <string>
#include "game/SmallBehaviours.h"
#include "Modules/ScreenCapture/Screenshot.h"
#include "Platform/Shell/ShellTouch.h"
#include "PlatformDependent/iPhonePlayer/OpenURL.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/game/TouchSceneSupport.h"
#include "tests/Support/LogCapture.h"

namespace TouchSceneTests
{
namespace
{
// Runs each component in the touch scene's frame loop and reads back what it left on its object,
// its target or the engine's own state.
class SmallBehavioursTest : public TouchSceneTest
{
protected:
    // A pending screenshot request belongs to the engine, not the scene, so it is dropped here or
    // it would show up in the next test.
    void TearDown() override
    {
        ShutdownScreenshots();
        TouchSceneTest::TearDown();
    }
    static Vector3f PositionOf(GameObject* object) { return object->GetTransformPtr()->GetPosition(); }
    // Holds only for a turn about z alone, where q.z is the sine and q.w the cosine of half the
    // angle.
    static float ZDegreesOf(GameObject* object)
    {
        const Quaternionf q = object->GetTransformPtr()->GetLocalRotation();
        return 2.0f * std::atan2(q.z, q.w) * 57.29578f;
    }
};

TEST_F(SmallBehavioursTest, TwoFingerMoverTurnsOnlyForTwoMovingTouches)
{
    struct Case
    {
        int32_t touches;
        float spread; // how far each finger moves outward
        float degrees;
    };
    // The first finger moves left and the others right, so a spread of 50 takes two fingers from
    // 200 to 300 pixels apart and turns the object one degree. Still fingers, one finger or three
    // leave it alone.
    const Case cases[] = {{2, 50.0f, 1.0f}, {2, 0.0f, 0.0f}, {1, 50.0f, 0.0f}, {3, 50.0f, 0.0f}};
    for (const Case& c : cases)
    {
        GameObject* object = nullptr;
        Add<Game::TwoFingerMover>("TwoFingerMover", &object);
        object->GetTransformPtr()->SetPosition(Vector3f(0.0f, 7.0f, -10.0f));
        for (int32_t i = 0; i < c.touches; ++i)
            Touch(i, kShellTouchBegan, 400.0f + 200.0f * float(i), 400.0f);
        // The fingers go down in a frame of their own, so the next frame sees them as moved.
        Frame();
        for (int32_t i = 0; i < c.touches; ++i)
            Touch(i, kShellTouchMoved, 400.0f + 200.0f * float(i) + (i == 0 ? -c.spread : c.spread), 400.0f);
        Frame();
        EXPECT_NEAR(ZDegreesOf(object), c.degrees, 1e-3f) << c.touches << " touches, spread " << c.spread;
        for (int32_t i = 0; i < c.touches; ++i)
            Touch(i, kShellTouchEnded, 0.0f, 0.0f);
        // The released fingers must be gone before the next case counts its own touches.
        Frames(2);
        // Otherwise this mover would go on reacting to the touches of later cases.
        object->SetSelfActive(false);
    }
}

TEST_F(SmallBehavioursTest, TwoFingerMoverKeepsItsObjectInTheBox)
{
    struct Case
    {
        Vector3f from, to;
    };
    // The x and y limits depend on depth: x = 0 is pulled to -1.97 at z = -13.34, while at z =
    // -6.5 the x range reaches from -5.77 to 1.83. No finger is down, so the clamp runs without
    // input.
    const Case cases[] = {
        {{0.0f, 0.0f, -20.0f}, {-1.97f, 7.2f, -13.34f}},
        {{10.0f, 0.0f, -6.5f}, {1.83f, 1.348f, -6.5f}},
        {{-10.0f, 20.0f, 0.0f}, {-5.77f, 9.1f, -6.5f}},
    };
    for (const Case& c : cases)
    {
        GameObject* object = nullptr;
        Add<Game::TwoFingerMover>("TwoFingerMover", &object);
        object->GetTransformPtr()->SetPosition(c.from);
        Frame();
        const Vector3f p = PositionOf(object);
        EXPECT_NEAR(p.x, c.to.x, 1e-3f);
        EXPECT_NEAR(p.y, c.to.y, 1e-3f);
        EXPECT_NEAR(p.z, c.to.z, 1e-3f);
        object->SetSelfActive(false);
    }
}

TEST_F(SmallBehavioursTest, TimedBlinkerShowsItsTargetSeventeenSecondsInAHundred)
{
    GameObject* target = NewObject("Target", false);
    GameObject* blinkerObject = nullptr;
    auto* blinker = Add<Game::TimedBlinker>("TimedBlinker", &blinkerObject, false);
    // The target is a garbage-collected reference, so it is stored through the write barrier. The
    // blinker is activated only once it has its target.
    KavexGCWriteBarrier(&blinker->target, Managed(target));
    blinkerObject->Activate();
    struct Step
    {
        int32_t seconds;
        bool shown;
    };
    int32_t elapsed = 0;
    // Times count from activation and must rise, because elapsed carries over between steps. 101 s
    // is one second into the second cycle and shown, 118 s is eighteen seconds in and hidden.
    for (const Step& step : {Step{1, true}, Step{16, true}, Step{18, false}, Step{99, false}, Step{101, true}, Step{118, false}})
    {
        for (; elapsed < step.seconds; ++elapsed)
            Frames(4, 0.25); // under the longest frame step, so game time keeps pace
        EXPECT_EQ(target->IsSelfActive(), step.shown) << step.seconds << " s";
    }
}

TEST_F(SmallBehavioursTest, TheFlagSwitchRequestsOneNumberedScreenshotPerFrame)
{
    GameObject* buttonObject = nullptr;
    auto* button = Add<Game::ScreenshotButton>("ScreenshotButton", &buttonObject);
    auto* flagSwitch = Add<Game::ComponentFlagSwitch>("ComponentFlagSwitch");
    KavexGCWriteBarrier(&flagSwitch->target, Managed(buttonObject));
    Frame();

    // Two flags set before one frame still make a single request, which the button clears once it
    // has taken the picture.
    flagSwitch->SetFlagA();
    flagSwitch->SetFlagB();
    EXPECT_TRUE(static_cast<bool>(button->requested));
    Frame();
    core::string path;
    int32_t superSize = 0;
    ASSERT_TRUE(GetPendingScreenshot(path, superSize));
    EXPECT_TRUE(std::string(path.c_str()).ends_with("/Screenshot7.png")) << path.c_str();
    EXPECT_FALSE(static_cast<bool>(button->requested));
    // Drops the first request, so that a later pending one can only come from the steps below.
    ShutdownScreenshots();

    // A flag cleared before the frame runs requests nothing and uses up no number: the next
    // picture is 8, right after 7.
    flagSwitch->SetFlagC();
    flagSwitch->ClearFlag();
    Frame();
    EXPECT_FALSE(GetPendingScreenshot(path, superSize));
    flagSwitch->SetFlagC();
    Frame();
    ASSERT_TRUE(GetPendingScreenshot(path, superSize));
    EXPECT_TRUE(std::string(path.c_str()).ends_with("/Screenshot8.png")) << path.c_str();
}

TEST_F(SmallBehavioursTest, QuitAsksToQuitAndLinksGoThroughTheAddressPolicy)
{
    Add<Game::QuitButton>("QuitButton")->Quit();
    EXPECT_TRUE(m_Input->ShouldQuit());
    m_Input->ClearQuitRequest();

    // The log lines below stand in for opened pages, so this test needs a run without a window.
    ASSERT_FALSE(GetOpenURLHasWindow());
    ScopedLogCapture log;
    Add<Game::LinkButton>("LinkButton")->Open();
    Add<Game::SecondLinkButton>("SecondLinkButton")->Open();
    auto* menu = Add<Game::LinksMenu>("LinksMenu");
    menu->OpenFirst();
    menu->OpenSecond();
    menu->OpenThird();
    menu->OpenFourth();
    // One line for each link button and four from the menu.
    ASSERT_EQ(log.Count(), 6u);
    EXPECT_EQ(log.CountContaining(Game::kLinkAddress), 6u) << "every address shares the first one's stem";
    EXPECT_EQ(log.CountContaining(Game::kLinksMenuAddresses[3]), 1u);
}
} // namespace
} // namespace TouchSceneTests
