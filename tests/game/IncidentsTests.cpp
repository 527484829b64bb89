// The random incidents: their start rules and countdowns on a controller
// without a scene, then their draws, animator trigger and display in the
// level scene.
#include <gtest/gtest.h>
#include <string>
#include "game/GameController.h"
#include "game/PlantKeys.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/ui/controls/UIControlsTypes.h"
#include "Modules/Animation/Animator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Math/Random/Rand.h"
#include "tests/game/PlantSceneSupport.h"

namespace Game
{
namespace
{
// Runs the managed constructor by hand on a plain value, then enables both kinds; a test overrides
// just the flags its case is about.
GameController IncidentController()
{
    GameController controller{};
    controller.ctor();
    controller.incidentEnabled = KavexBoolean::From(true);
    controller.secondIncidentEnabled = KavexBoolean::From(true);
    return controller;
}

TEST(PlantIncidents, TheFirstKindStartsOnlyBelowItsChanceWhenEnabledAndIdle)
{
    // The bound is strict: 0.1699 starts and 0.17 does not. The last two cases use 0, which would
    // otherwise start, so the active flag or the missing enable must be what stops them.
    struct Case
    {
        float chance;
        bool active, enabled, starts;
    } cases[] = {
        {0.0f, false, true, true},  {0.1699f, false, true, true}, {0.17f, false, true, false},
        {0.9f, false, true, false}, {0.0f, true, true, false},    {0.0f, false, false, false},
    };
    for (const Case& c : cases)
    {
        GameController controller = IncidentController();
        controller.incidentActive = KavexBoolean::From(c.active);
        controller.incidentEnabled = KavexBoolean::From(c.enabled);
        EXPECT_EQ(controller.IncidentMayStart(c.chance), c.starts) << c.chance << c.active << c.enabled;
    }
}

// Drawn with 0 the incident lasts 6 s: the message comes at the third
// second (timer 3) and the incident ends when the timer reaches 0.
TEST(PlantIncidents, AnIncidentCountsDownToItsMessageAndItsEnd)
{
    GameController c = IncidentController();
    // A draw of 1 gives 28 s. The second call replaces the running timer, so the countdown below
    // begins at 6.
    c.BeginIncident(1.0f);
    EXPECT_EQ(c.incidentTimer, 28.0f);
    c.BeginIncident(0.0f);
    EXPECT_EQ(c.incidentTimer, 6.0f);
    EXPECT_EQ(c.incidentTimerStart, 6.0f);
    EXPECT_TRUE(static_cast<bool>(c.incidentActive));
    // Runs two seconds past the end, so a message or an end reported a second time would fail: the
    // timer goes on to -1 and -2 without a further event.
    for (int32_t second = 1; second <= 8; ++second)
    {
        const IncidentTick tick = c.CountIncidents();
        EXPECT_EQ(c.incidentTimer, 6.0f - static_cast<float>(second));
        EXPECT_EQ(tick.message, second == 3) << second;
        EXPECT_EQ(tick.incidentEnded, second == 6) << second;
        EXPECT_EQ(static_cast<bool>(c.incidentActive), second < 6) << second;
    }
    EXPECT_EQ(c.incidentTimer, -2.0f) << "the idle timer keeps falling";
    // Being idle is what counts for a new start, not the timer, which stands at -2 here.
    EXPECT_TRUE(c.IncidentMayStart(0.0f));
}

TEST(PlantIncidents, TheSecondKindDrivesTheCoreAndFuelUntilSixSecondsAfterTheButton)
{
    struct Case
    {
        float chance;
        bool enabled, starts;
    } starts[] = {{0.2499f, true, true}, {0.25f, true, false}, {0.0f, false, false}};
    for (const Case& s : starts)
    {
        GameController c = IncidentController();
        c.secondIncidentEnabled = KavexBoolean::From(s.enabled);
        EXPECT_EQ(c.BeginSecondIncident(s.chance), s.starts) << s.chance;
        // Leaves out the case drawn with exactly 0.25: it is enabled and still idle, so a draw of
        // 0 would start it. In the other two a second try must fail, once because the incident
        // runs and once because the kind is disabled.
        if (s.starts || !s.enabled)
        {
            EXPECT_FALSE(c.BeginSecondIncident(0.0f)) << "busy or disabled";
        }
    }

    // Ten ticks raise the core activity from 1 by 420, which is 42 a tick, and take 30 fuel from
    // 100, which is 3 a tick. With fuelFree set the fuel stays at 100 while the activity still
    // climbs.
    for (const bool fuelFree : {false, true})
    {
        GameController c = IncidentController();
        c.fuelFree = KavexBoolean::From(fuelFree);
        ASSERT_TRUE(c.BeginSecondIncident(0.0f));
        for (int32_t second = 0; second < 10; ++second)
            c.CountIncidents();
        EXPECT_FLOAT_EQ(c.coreActivity, 1.0f + 420.0f) << "no button, no end";
        EXPECT_FLOAT_EQ(c.fuel, fuelFree ? 100.0f : 70.0f);
        EXPECT_TRUE(static_cast<bool>(c.secondIncidentActive));
    }
}

TEST(PlantIncidents, TheCountdownEndsTheIncidentAfterSixCallsAndItsPanelAfterEight)
{
    GameController c = IncidentController();
    ASSERT_TRUE(c.BeginSecondIncident(0.0f));
    // This flag lets CountIncidents count towards the end; in the test above it is unset, and ten
    // calls leave the incident running.
    c.secondIncidentCountdown = KavexBoolean::From(true);
    for (int32_t call = 1; call <= 9; ++call)
    {
        const IncidentTick tick = c.CountIncidents();
        // The end is reported on calls 6, 7 and 8, because the counter runs on until the panel
        // closes at 8. A caller must therefore accept the repeat, while countdownEnded comes once.
        EXPECT_EQ(tick.secondEnded, call >= 6 && call <= 8) << call;
        EXPECT_EQ(static_cast<bool>(c.secondIncidentActive), call < 6) << call;
        EXPECT_EQ(tick.countdownEnded, call == 8) << call;
    }
    EXPECT_EQ(c.secondIncidentCounter, 8.0f) << "a stopped countdown no longer counts";
}
} // namespace
} // namespace Game

namespace PlantSceneTests
{
namespace
{
// Fixes the global random state for each test, so the number of tries until an incident starts
// does not change from run to run.
class PlantIncidentScene : public PlantSceneTest
{
protected:
    void SetUp() override
    {
        PlantSceneTest::SetUp();
        // Saved after the base set-up and put back before the base tear-down, so the fixed state
        // covers this class's tests alone.
        m_SavedRandom = *GetGlobalRandomState();
        *GetGlobalRandomState() = Rand{11u, 22u, 33u, 44u};
    }
    void TearDown() override
    {
        *GetGlobalRandomState() = m_SavedRandom;
        PlantSceneTest::TearDown();
    }
    // The controller, started and then left unscheduled at time scale 0,
    // so only the calls a test makes change it.
    Game::GameController& QuietController()
    {
        BuildScene(7);
        RunFrames(1);
        Controller().Pause();
        return Controller();
    }
    Animator& IncidentAnimator()
    {
        // The scene must have an Animator on the incident's object, as the result is dereferenced
        // at once.
        return *static_cast<Animator*>(Native(Controller().incidentAnimatorObject)->QueryComponentByType(TypeOf<Animator>()));
    }
    bool IncidentTriggerSet()
    {
        bool set = false;
        const int32_t id = Animator::StringToHash(core::string(Game::kIncidentTrigger));
        // Reads the trigger through the bool getter. The status is checked too, so an unknown
        // parameter fails the test instead of passing as "not set".
        EXPECT_EQ(IncidentAnimator().GetBoolID(id, set), kAnimatorParameterSuccess);
        return set;
    }

    Rand m_SavedRandom{};
};

TEST_F(PlantIncidentScene, AStartedIncidentFiresTheAnimatorAndShowsItsMessageThreeSecondsIn)
{
    Game::GameController& c = QuietController();
    c.incidentEnabled = KavexBoolean::From(false);
    // With a start on draws below 0.17, 200 tries without one would be all but impossible if the
    // enabled flag were ignored.
    for (int32_t call = 0; call < 200; ++call)
        c.StartIncident();
    EXPECT_FALSE(static_cast<bool>(c.incidentActive)) << "a disabled level never starts one";
    EXPECT_FALSE(IncidentTriggerSet());

    c.incidentEnabled = KavexBoolean::From(true);
    int32_t calls = 0;
    // The cap turns a start that never comes into a failed assertion instead of an endless loop.
    while (!static_cast<bool>(c.incidentActive) && calls < 200)
    {
        c.StartIncident();
        ++calls;
    }
    ASSERT_TRUE(static_cast<bool>(c.incidentActive));
    // The length comes from a real draw here, so just its range can be checked.
    EXPECT_GE(c.incidentTimer, 6.0f);
    EXPECT_LE(c.incidentTimer, 28.0f);
    EXPECT_EQ(c.incidentTimerStart, c.incidentTimer);
    EXPECT_TRUE(IncidentTriggerSet());
    // Cleared by hand, so that finding it set after the next 50 calls would mean a running
    // incident had fired again.
    IncidentAnimator().ResetTriggerID(Animator::StringToHash(core::string(Game::kIncidentTrigger)));
    for (int32_t more = 0; more < 50; ++more)
        c.StartIncident();
    EXPECT_FALSE(IncidentTriggerSet()) << "one incident at a time";

    // Drawn with 0, so the seconds are those of the shortest incident.
    c.BeginIncident(0.0f);
    // Time must run again first, so that the scale of 0 checked after the third tick can come from
    // the message alone.
    c.Resume();
    c.TickCountdown();
    c.TickCountdown();
    EXPECT_EQ(TextOf(c.incidentTimerText), "4");
    EXPECT_FALSE(IsShown(c.incidentMessageA));
    c.TickCountdown();
    EXPECT_EQ(TextOf(c.incidentTimerText), "3");
    EXPECT_EQ(TextOf(c.incidentMessageText), "3");
    EXPECT_TRUE(IsShown(c.incidentMessageA) && IsShown(c.incidentMessageB));
    EXPECT_EQ(TimeScale(), 0.0f);
    // The message stopped the time. Three more ticks take the timer from 3 to 0, which ends the
    // incident and hides both message objects.
    c.Resume();
    for (int32_t second = 4; second <= 6; ++second)
        c.TickCountdown();
    EXPECT_FALSE(static_cast<bool>(c.incidentActive));
    EXPECT_FALSE(IsShown(c.incidentMessageA) || IsShown(c.incidentMessageB));
    c.TickCountdown();
    EXPECT_EQ(TextOf(c.incidentTimerText), "-1") << "kept: the idle timer text counts below zero";
}

// With the shield the incident still counts and shows its message, but the
// cooling and the controls keep working.
TEST_F(PlantIncidentScene, TheShieldLeavesCoolingAndControlsWorking)
{
    Game::GameController& c = QuietController();
    c.incidentShield = KavexBoolean::From(true);
    c.BeginIncident(0.0f);
    // Half way, so an input passed through (0.5) can be told from one cut off (0).
    QuarnEngine::GetComponent<QuarnEngine::UI::Slider>(c.coolingSliderObject)->set_normalizedValue(0.5f);
    c.Simulate();
    EXPECT_EQ(c.coolingInput, 0.5f);
    EXPECT_TRUE(QuarnEngine::GetComponent<QuarnEngine::UI::Slider>(c.powerSliderObject)->get_interactable());
    for (int32_t second = 1; second <= 3; ++second)
        c.TickCountdown();
    EXPECT_TRUE(IsShown(c.incidentMessageA));

    // The incident still runs with its timer at 3, so dropping the shield is the one change that
    // cuts the cooling and disables the power slider.
    c.incidentShield = KavexBoolean::From(false);
    c.Simulate();
    EXPECT_EQ(c.coolingInput, 0.0f);
    EXPECT_FALSE(QuarnEngine::GetComponent<QuarnEngine::UI::Slider>(c.powerSliderObject)->get_interactable());
}

TEST_F(PlantIncidentScene, TheSecondKindPausesHoldsTheAlarmAndEndsByItsCountdown)
{
    Game::GameController& c = QuietController();
    c.secondIncidentEnabled = KavexBoolean::From(true);
    // Resumed so that the scale of 0 below shows the pause made by the incident's start.
    c.Resume();
    int32_t calls = 0;
    while (!static_cast<bool>(c.secondIncidentActive) && calls < 200)
    {
        c.StartSecondIncident();
        ++calls;
    }
    ASSERT_TRUE(static_cast<bool>(c.secondIncidentActive));
    EXPECT_TRUE(IsShown(c.secondIncidentObjectA) && IsShown(c.secondIncidentObjectB));
    EXPECT_EQ(TimeScale(), 0.0f);
    // A heat this low leaves the incident as the reason for the alarm sign.
    c.heat = 10.0f;
    c.UpdateAlarm();
    EXPECT_TRUE(IsShown(c.alarmOnSign)) << "held on while the incident runs";

    c.StartCountdown();
    EXPECT_TRUE(IsShown(c.secondIncidentPanel));
    // Two ticks move the counter off 0, so the restart can be seen. Without it the object below
    // would hide at call 4 instead of 6.
    c.TickCountdown();
    c.TickCountdown();
    c.StartCountdown();
    EXPECT_EQ(c.secondIncidentCounter, 0.0f) << "a second press restarts the counter";
    for (int32_t call = 1; call <= 8; ++call)
    {
        c.TickCountdown();
        EXPECT_EQ(IsShown(c.secondIncidentObjectB), call < 6) << call;
        EXPECT_EQ(IsShown(c.secondIncidentPanel), call < 8) << call;
    }
    // The end of the countdown hides the second object and the panel but leaves this one shown.
    EXPECT_TRUE(IsShown(c.secondIncidentObjectA));
}
} // namespace
} // namespace PlantSceneTests
