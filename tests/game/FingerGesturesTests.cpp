// The gesture maths over finger lists: pinch, twist, centres and spreads,
// the one-finger and missing-list fallbacks and the mouse wheel.
#include <initializer_list>
#include "game/FingerGestures.h"
#include "Runtime/Input/InputManager.h"
#include "tests/game/TouchSceneSupport.h"

namespace TouchSceneTests
{
namespace
{
using Game::FingerGestures;
using Game::Vector2;

// Positions are in screen pixels, and both are written straight into the finger, so no touch or
// frame has to be simulated.
struct FingerMove
{
    Vector2 last, now;
};

// The gesture functions under test are static and take the list as an argument. The scene behind
// the fixture supplies only the mouse wheel and the screen DPI.
class FingerGesturesTest : public TouchSceneTest
{
protected:
    // A list of fingers, each moved from its last to its current position.
    static Game::TouchObjectList* Moved(std::initializer_list<FingerMove> moves)
    {
        Game::TouchObjectList* list = Game::NewTouchObjectList(4);
        int32_t index = 0;
        for (const FingerMove& move : moves)
        {
            // Indices run from 0 in the order of the moves, so each finger of a list is distinct.
            Game::Finger* finger = Game::Finger::New(index++);
            finger->LastScreenPosition = move.last;
            finger->ScreenPosition = move.now;
            list->Add(finger);
        }
        return list;
    }
    // Passing false writes a zero delta, which clears the scroll left by an earlier case.
    void ScrollUp(bool up) { m_Input->SetScrollDelta(Vector2f(0.0f, up ? 1.0f : 0.0f)); }
};

TEST_F(FingerGesturesTest, PinchScaleAndRatioOfASpread)
{
    struct Case
    {
        float lastHalfSpread, halfSpread, scale, ratio;
    };
    // The fingers sit evenly either side of (500, 400). Going from 50 to 100 pixels off the centre
    // gives a scale of 100 / 50 = 2 and the inverse ratio of 0.5. The sensitivity of 0 keeps the
    // wheel out of the result.
    for (const Case& c : {Case{50.0f, 100.0f, 2.0f, 0.5f}, Case{100.0f, 50.0f, 0.5f, 2.0f}, Case{80.0f, 80.0f, 1.0f, 1.0f}})
    {
        Game::TouchObjectList* fingers = Moved({{{500.0f - c.lastHalfSpread, 400.0f}, {500.0f - c.halfSpread, 400.0f}},
                                                {{500.0f + c.lastHalfSpread, 400.0f}, {500.0f + c.halfSpread, 400.0f}}});
        EXPECT_FLOAT_EQ(FingerGestures::GetPinchScaleOf(fingers, 0.0f), c.scale);
        EXPECT_FLOAT_EQ(FingerGestures::GetPinchRatioOf(fingers, 0.0f), c.ratio);
        // The distance runs from the centre to the fingers, not from finger to finger: at x 400
        // and 600 it is 100, not 200.
        EXPECT_FLOAT_EQ(FingerGestures::GetScreenDistanceOf(fingers), c.halfSpread);
        EXPECT_FLOAT_EQ(FingerGestures::GetLastScreenDistanceOf(fingers), c.lastHalfSpread);
        EXPECT_EQ(FingerGestures::GetScreenCenterOf(fingers), Vector2(500.0f, 400.0f));
    }
}

TEST_F(FingerGesturesTest, TwistIsSignedAndStaysSmallAcrossTheHalfTurn)
{
    struct Case
    {
        const char* name;
        FingerMove a, b;
        float radians;
    };
    // Counter-clockwise is positive. In the last case finger a passes straight down, from (-1,
    // -100) to (1, -100) off the centre, a turn of 2 * atan(0.01) = 0.019999. An angle measured
    // from straight up jumps by a full turn there, so a plain difference would come out near 2 pi.
    const Case cases[] = {
        {"quarter turn counter-clockwise", {{600.0f, 400.0f}, {500.0f, 500.0f}}, {{400.0f, 400.0f}, {500.0f, 300.0f}}, 1.5707964f},
        {"quarter turn clockwise", {{500.0f, 500.0f}, {600.0f, 400.0f}}, {{500.0f, 300.0f}, {400.0f, 400.0f}}, -1.5707964f},
        {"across straight down", {{499.0f, 300.0f}, {501.0f, 300.0f}}, {{501.0f, 500.0f}, {499.0f, 500.0f}}, 0.019999f},
    };
    for (const Case& c : cases)
    {
        Game::TouchObjectList* fingers = Moved({c.a, c.b});
        EXPECT_NEAR(FingerGestures::GetTwistRadiansOf(fingers), c.radians, 1e-5f) << c.name;
        // The wider tolerance matches the unit: 1e-5 radians is about 6e-4 degrees.
        EXPECT_NEAR(FingerGestures::GetTwistDegreesOf(fingers), c.radians * Game::kDegreesPerRadian, 1e-3f) << c.name;
    }
    EXPECT_NEAR(FingerGestures::GetTwistDegreesOf(Moved({cases[0].a, cases[0].b})), 90.0f, 1e-4f);
}

TEST_F(FingerGesturesTest, OneFingerOrNoneGivesNeutralValuesAndThePinchFollowsTheWheel)
{
    // A single finger is its own centre, so its distance is 0 and the delta is its own move, (130
    // - 100, 240 - 200) = (30, 40).
    Game::TouchObjectList* one = Moved({{{100.0f, 200.0f}, {130.0f, 240.0f}}});
    EXPECT_EQ(FingerGestures::GetScreenCenterOf(one), Vector2(130.0f, 240.0f));
    EXPECT_EQ(FingerGestures::GetScreenDeltaOf(one), Vector2(30.0f, 40.0f));
    EXPECT_EQ(FingerGestures::GetScreenDistanceOf(one), 0.0f);
    EXPECT_EQ(FingerGestures::GetTwistRadiansOf(one), 0.0f);

    struct Case
    {
        Game::TouchObjectList* fingers;
        float sensitivity;
        bool scrollUp;
        float scale, ratio;
    };
    // Without a spread to measure, the pinch falls back on the wheel: one step up at sensitivity
    // 0.1 gives a scale of 1 - 0.1 and a ratio of 1 + 0.1. Sensitivity 0 or a still wheel gives 1
    // for both, and a null or empty list behaves like a single finger.
    const Case cases[] = {
        {one, 0.0f, true, 1.0f, 1.0f},
        {one, 0.1f, true, 0.9f, 1.1f},
        {nullptr, 0.1f, true, 0.9f, 1.1f},
        {nullptr, 0.1f, false, 1.0f, 1.0f},
        {Game::NewTouchObjectList(1), 0.0f, false, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        ScrollUp(c.scrollUp);
        EXPECT_FLOAT_EQ(FingerGestures::GetPinchScaleOf(c.fingers, c.sensitivity), c.scale);
        EXPECT_FLOAT_EQ(FingerGestures::GetPinchRatioOf(c.fingers, c.sensitivity), c.ratio);
    }

    // A missing list: zero centres and deltas, no spread, no twist.
    EXPECT_EQ(FingerGestures::GetScreenCenterOf(nullptr), Vector2(0.0f, 0.0f));
    EXPECT_EQ(FingerGestures::GetScaledDeltaOf(nullptr), Vector2(0.0f, 0.0f));
    EXPECT_EQ(FingerGestures::GetScaledDistanceOf(nullptr), 0.0f);
    EXPECT_EQ(FingerGestures::GetTwistDegreesOf(nullptr), 0.0f);
    // Starts away from zero so that a failed call which still wrote a zero centre would show.
    Vector2 unchanged(7.0f, 7.0f);
    EXPECT_FALSE(FingerGestures::TryGetScreenCenter(nullptr, unchanged));
    EXPECT_EQ(unchanged, Vector2(7.0f, 7.0f));
}

TEST_F(FingerGesturesTest, ScaledFormsFollowTheScreenDpi)
{
    SetDpi(800.0f); // a factor of one half
    // The centre moves from (50, 0) to (90, 0), so the scaled delta is 40 * 0.5 = 20. Both fingers
    // stay 50 pixels from it before and after, which scales to 25.
    Game::TouchObjectList* fingers = Moved({{{0.0f, 0.0f}, {40.0f, 0.0f}}, {{100.0f, 0.0f}, {140.0f, 0.0f}}});
    EXPECT_EQ(FingerGestures::GetScaledDeltaOf(fingers), Vector2(20.0f, 0.0f));
    EXPECT_FLOAT_EQ(FingerGestures::GetScaledDistanceOf(fingers), 25.0f);
    EXPECT_FLOAT_EQ(FingerGestures::GetLastScaledDistanceOf(fingers), 25.0f);
}
} // namespace
} // namespace TouchSceneTests
