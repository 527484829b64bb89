// The twelve level scripts: their goal, stage and time rules on the fields,
// the stored progress, and their start and second in the level scene.
#include <gtest/gtest.h>
#include <string>
#include "game/GameController.h"
#include "game/Level01.h"
#include "game/LevelEmergency.h"
#include "game/LevelProgress.h"
#include "game/LevelTimed.h"
#include "game/PlantKeys.h"
#include "game/SceneCalls.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/ui/controls/UIControlsTypes.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "tests/game/PlantSceneSupport.h"

namespace Game
{
namespace
{
TEST(PlantLevels, TheHighestUnlockedLevelIsOnlyRaised)
{
    // The result is the larger of the two: 7 stored with level 4 stays 7, and equal values stay as
    // they are. 13 lies one past the last level and is what completing level 12 stores.
    struct Case
    {
        int32_t stored, level, expected;
    } cases[] = {{0, 2, 2}, {1, 2, 2}, {3, 4, 4}, {7, 4, 7}, {4, 4, 4}, {12, 13, 13}, {13, 13, 13}};
    for (const Case& c : cases)
        EXPECT_EQ(RaisedHighestLevel(c.stored, c.level), c.expected) << c.stored << " " << c.level;
}

TEST(PlantLevels, TheTimedLevelsTableHoldsLevelsFiveToTen)
{
    // Goes beyond the table at both ends, so a lookup outside 5 to 10 must give null and not a
    // neighbouring row.
    for (int32_t level = 0; level <= 13; ++level)
    {
        const TimedLevelRow* row = TimedLevelRowOf(level);
        ASSERT_EQ(row != nullptr, level >= 5 && level <= 10) << level;
        if (row)
        {
            EXPECT_EQ(row->level, level);
            // A row cannot ask for more hidden objects than the script has slots.
            EXPECT_LE(row->hiddenCount, kStartHiddenSlots);
        }
    }
    EXPECT_EQ(TimedLevelRowOf(5)->hiddenCount, 8);
    // A negative start money is a marker, not an amount: the level then leaves the controller's
    // money as it is.
    EXPECT_LT(TimedLevelRowOf(5)->startMoney, 0.0f) << "level 5 gives no start money";
    EXPECT_EQ(TimedLevelRowOf(10)->timeLimit, 1140.0f);
}

// Copies the goal and limit from the row and places the level at a chosen point. The row is
// dereferenced, so the level must lie between 5 and 10.
TimedLevel TimedLevelAt(int32_t level, float progress, float elapsed)
{
    TimedLevel timed{};
    timed.Construct(300.0f);
    timed.goal = TimedLevelRowOf(level)->goal;
    timed.timeLimit = TimedLevelRowOf(level)->timeLimit;
    timed.progress = progress;
    timed.elapsed = elapsed;
    return timed;
}

// Level 5 (goal 2820, 420 s): the goal and the limit must both be passed.
TEST(PlantLevels, ATimedLevelSucceedsAboveItsGoalAndTimesOutAfterItsLimit)
{
    const TimedLevelRow& five = *TimedLevelRowOf(5);
    // The values are those before the tick; CountSecond adds the income and one second, then
    // compares. So 2819 + 1 = 2820 is not yet a success but 2820.5 is, and 420 s before the tick
    // become 421 and time out. The hint comes below a condition of 30.
    struct Case
    {
        float progressBefore, income, elapsedBefore, condition;
        bool success, hint, timeOut;
    } cases[] = {
        {2819.0f, 1.0f, 0.0f, 100.0f, false, false, false}, // progress 2820 exactly
        {2819.0f, 1.5f, 0.0f, 100.0f, true, false, false},
        {0.0f, 0.0f, 419.0f, 100.0f, false, false, false}, // elapsed 420
        {0.0f, 0.0f, 420.0f, 100.0f, false, false, true},  // elapsed 421
        {2900.0f, 0.0f, 420.0f, 100.0f, true, false, true}, // both in one tick
        {0.0f, 0.0f, 0.0f, 29.9f, false, true, false},
        {0.0f, 0.0f, 0.0f, 30.0f, false, false, false},
    };
    for (const Case& c : cases)
    {
        TimedLevel timed = TimedLevelAt(5, c.progressBefore, c.elapsedBefore);
        const TimedLevelEvents events = timed.CountSecond(five, c.income, c.condition);
        EXPECT_EQ(events.success, c.success) << c.progressBefore << " " << c.elapsedBefore;
        EXPECT_EQ(events.conditionHint, c.hint) << c.condition;
        EXPECT_EQ(events.timeOut, c.timeOut) << c.elapsedBefore;
        // The same input again still meets the condition, so an event must remember that it fired.
        // Just the events of the first tick are checked, as others may rightly come now: 2820 + 1
        // = 2821 succeeds in this tick, and 420 s become 421.
        const TimedLevelEvents again = timed.CountSecond(five, c.income, c.condition);
        EXPECT_FALSE((c.success && again.success) || (c.hint && again.conditionHint) || (c.timeOut && again.timeOut))
            << "each fires once";
    }
    // Income counts both ways: 100 - 40 = 60.
    TimedLevel timed = TimedLevelAt(6, 100.0f, 0.0f);
    timed.CountSecond(*TimedLevelRowOf(6), -40.0f, 10.0f);
    EXPECT_EQ(timed.progress, 60.0f) << "a negative income lowers the progress";
    EXPECT_FALSE(timed.CountSecond(*TimedLevelRowOf(6), 0.0f, 10.0f).conditionHint) << "the hint is level 5's";
}

TEST(PlantLevels, TheGuidedGoalsAreStrict)
{
    // Tries the bounds themselves, which must not count: 1000 and 50 for level 2, 800 and 350 for
    // level 3's stage, 700 for level 4. Level 3 takes the heat first and the output second, and
    // both must be below 100 to succeed.
    EXPECT_FALSE(Level02StageReached(1000.0f));
    EXPECT_TRUE(Level02StageReached(1000.5f));
    EXPECT_FALSE(Level02Succeeded(50.0f));
    EXPECT_TRUE(Level03StageReached(799.0f, 351.0f));
    EXPECT_FALSE(Level03StageReached(800.0f, 351.0f));
    EXPECT_FALSE(Level03StageReached(700.0f, 350.0f));
    EXPECT_TRUE(Level03Succeeded(99.0f, 99.0f));
    EXPECT_FALSE(Level03Succeeded(99.0f, 100.0f));
    EXPECT_FALSE(Level04Succeeded(700.0f));
    EXPECT_TRUE(Level04Succeeded(700.5f));
}

// Half time at 301 s, the cooling failure at 312 s; success only from 312.
TEST(PlantLevels, LevelElevenFailsTheCoolingAfterHalfTimeAndSucceedsOnlyAfterIt)
{
    Level11 level{};
    level.ctor();
    level.timeLimit = 600.0f;
    // Only the half time is armed by hand. The cooling failure and the success start unarmed, so
    // they can fire just because the earlier events arm them in turn.
    level.halfTimePending = KavexBoolean::From(true);
    level.coolingFailurePending = level.successPending = KavexBoolean::From(false);
    // With a limit of 600 s the half is passed at 301, the failure follows 11 ticks later at 312,
    // and the limit is passed at 601. The extra tick at 602 shows that the time-out does not
    // repeat.
    for (int32_t second = 1; second <= 602; ++second)
    {
        // Cold all along: success comes in the very tick of the failure.
        const Level11Events events = level.CountSecond(1.0f, 50.0f, 50.0f);
        EXPECT_EQ(events.halfTime, second == 301) << second;
        EXPECT_EQ(events.coolingFailure, second == 312) << second;
        EXPECT_EQ(events.success, second == 312) << second;
        EXPECT_EQ(events.timeOut, second == 601) << second;
    }
    // One income a tick, still counted after the success and the time-out.
    EXPECT_EQ(level.progress, 602.0f);
}

// The surge needs the power exactly at 1; the lock follows at the sixth tick.
TEST(PlantLevels, LevelTwelveLocksTheControlsSixTicksAfterTheSurge)
{
    Level12 level{};
    level.ctor();
    // Only the surge is armed by hand; the lock and the success have to be armed by the events
    // before them.
    level.surgePending = KavexBoolean::From(true);
    level.lockPending = level.successPending = KavexBoolean::From(false);
    // Each of the first two calls misses one condition: 2400 comes with a power of 0.99, and full
    // power comes with exactly 2300. The third, 2301 at full power, meets both.
    EXPECT_FALSE(level.CountSecond(2400.0f, 0.99f).surge);
    EXPECT_FALSE(level.CountSecond(2300.0f, 1.0f).surge);
    const Level12Events surge = level.CountSecond(2301.0f, 1.0f);
    EXPECT_TRUE(surge.surge);
    // The event time has to be passed, not just reached: five ticks later elapsed equals it, and
    // the sixth tick goes beyond, which is why the lock comes then.
    EXPECT_EQ(level.eventTime, level.elapsed + 5.0f);
    for (int32_t after = 1; after <= 6; ++after)
    {
        const Level12Events events = level.CountSecond(2400.0f, 1.0f);
        EXPECT_FALSE(events.surge);
        EXPECT_EQ(events.lock, after == 6) << after;
        EXPECT_FALSE(events.success);
    }
    // The success has a strict bound as well: 300 is not enough and 299 is.
    EXPECT_FALSE(level.CountSecond(300.0f, 0.0f).success);
    EXPECT_TRUE(level.CountSecond(299.0f, 0.0f).success);
    // Zero heat would meet the success condition on every tick, so silence here shows that the
    // event stays disarmed once it has fired.
    for (int32_t second = 0; second < 2000; ++second)
    {
        const Level12Events events = level.CountSecond(0.0f, 0.0f);
        EXPECT_FALSE(events.surge || events.lock || events.success) << "no time-out, nothing fires again";
    }
}
} // namespace
} // namespace Game

namespace PlantSceneTests
{
namespace
{
// Runs the level scripts against the controller of a built scene. The tests start a script through
// StartLevel, then set the controller's values and call TickSecond themselves, so most of them
// need not wait for game time.
class PlantLevelScene : public PlantSceneTest
{
protected:
    // The level script of that class on its own object, every reference filled
    // (start panels shown, the rest hidden) and the object activated.
    template <class Level, class FillFields>
    Level& StartLevel(const char* className, FillFields fillFields)
    {
        ::GameObject* native = nullptr;
        // The fields are filled before the activation because the script's start, which runs by
        // the end of the frame below, already uses them.
        auto* level = static_cast<Level*>(AddGameScript(className, &native));
        fillFields(*level);
        native->Activate();
        RunFrames(1);
        return *level;
    }
    // Gets the field's own name as text and picks the object by it: the scene's controller, a
    // button, a slider or a plain panel. Renaming a script field can therefore change what it
    // receives. Start panels and the play panel begin shown, so a test can see them being hidden.
    void Fill(QuarnEngine::GameObject*& field, const char* name)
    {
        QuarnEngine::GameObject* object = nullptr;
        if (std::string(name) == "controllerObject")
            object = ControllerReference();
        else if (std::string(name) == "lockedButton")
            object = NewReference(name, false, "Button");
        else if (std::string(name) == "powerSlider")
            object = NewReference(name, false, "Slider");
        else
            object = NewReference(name, std::string(name).starts_with("startHidden") || std::string(name) == "playPanel");
        KavexGCWriteBarrier(&field, object);
    }
    // Takes listed fields of any other type and leaves them as they are. For a GameObject
    // reference the overload above is chosen, as a plain function goes before a template that
    // matches equally well.
    template <class T>
    void Fill(T&, const char*)
    {
    }
    // A missing key reads as 0 here, the same as a stored 0.
    static int32_t Stored(const char* key) { return PlayerPrefs::GetInt(key, 0); }
    // A bar shows its share as its horizontal scale.
    static float BarShare(QuarnEngine::GameObject* bar) { return QuarnEngine::Api(Game::TransformOf(bar))->get_localScale().x; }
};

// The field list macros apply this to each field they name. It needs a variable called level and a
// reachable Fill, so the lambdas below name their parameter level and capture this.
#define PLANT_LEVEL_FILL(type, name) Fill(level.name, #name);

TEST_F(PlantLevelScene, TimedLevelsSetUpFromTheirRowAndPauseBehindTheIntro)
{
    BuildScene(5);
    RunFrames(1);
    // Indexed by the level number minus 5, so the order matters.
    const char* const names[] = {"Level05", "Level06", "Level07", "Level08", "Level09", "Level10"};
    for (const Game::TimedLevelRow& row : Game::kTimedLevels)
    {
        // Money and time are set back for each row, so the start money and the pause checked below
        // come from this level's start and not from the one before.
        Controller().money = 0.0f;
        Controller().Resume();
        Game::TimedLevel& level = StartLevel<Game::TimedLevel>(names[row.level - 5], [this](Game::TimedLevel& level) {
            GAME_TIMED_LEVEL_FIELDS(PLANT_LEVEL_FILL)
        });
        EXPECT_EQ(TimeScale(), 0.0f) << row.level;
        EXPECT_EQ(level.goal, row.goal);
        EXPECT_EQ(level.timeLimit, row.timeLimit);
        EXPECT_EQ(Controller().money, row.startMoney < 0.0f ? 0.0f : row.startMoney) << row.level;
        EXPECT_EQ(static_cast<bool>(Controller().incidentEnabled), row.incidents) << row.level;
        EXPECT_EQ(static_cast<bool>(Controller().secondIncidentEnabled), row.secondIncidents) << row.level;
        // Listed in slot order, because a row hides its first hiddenCount slots and leaves the
        // rest shown: level 5, with 8, hides them all.
        QuarnEngine::GameObject* const hidden[] = {level.startHidden1, level.startHidden2, level.startHidden3, level.startHidden4,
                                      level.startHidden5, level.startHidden6, level.startHidden7, level.startHidden8};
        for (int32_t i = 0; i < Game::kStartHiddenSlots; ++i)
            EXPECT_EQ(IsShown(hidden[i]), i >= row.hiddenCount) << row.level << " slot " << i;
        EXPECT_TRUE(IsShown(level.messagePanel));
    }
}

TEST_F(PlantLevelScene, ATimedLevelTicksOnceAGameSecondAndStoresTheNextLevel)
{
    BuildScene(9);
    PlayerPrefs::SetInt(Game::kHighestUnlockedLevelKey, 3);
    RunFrames(1);
    Game::Level09& level = StartLevel<Game::Level09>("Level09", [this](Game::Level09& level) {
        GAME_TIMED_LEVEL_FIELDS(PLANT_LEVEL_FILL)
    });
    Controller().Resume();
    // 110 frames of 0.02 s make 2.2 s: two full game seconds, with enough to spare that rounding
    // cannot add or lose a tick.
    RunFrames(110, 0.02);
    EXPECT_EQ(level.elapsed, 2.0f);
    EXPECT_FLOAT_EQ(BarShare(level.timeBar), 2.0f / 420.0f);
    // Set by hand so that the next tick's income ends above the goal, without playing the level
    // through.
    level.progress = 14000.0f;
    Controller().incomeRate = 1.0f;
    level.TickSecond();
    EXPECT_TRUE(IsShown(level.successPanel));
    EXPECT_FALSE(IsShown(level.playPanel));
    EXPECT_EQ(TimeScale(), 0.0f);
    EXPECT_EQ(Stored(Game::kCurrentLevelKey), 10);
    EXPECT_EQ(Stored(Game::kHighestUnlockedLevelKey), 10);
}

TEST_F(PlantLevelScene, StoredProgressRaisesTheHighestUnlockedLevelOnly)
{
    BuildScene(3);
    RunFrames(1);
    // The current level is stored whatever its value, while the highest one moves only upwards: 4
    // becomes current and 7 stays the highest.
    PlayerPrefs::SetInt(Game::kHighestUnlockedLevelKey, 7);
    Game::StoreLevel(4);
    EXPECT_EQ(Stored(Game::kCurrentLevelKey), 4);
    EXPECT_EQ(Stored(Game::kHighestUnlockedLevelKey), 7) << "completing level 3 with 7 stored";
    // 13 is also the value at which the level select hides the twelfth lock.
    PlayerPrefs::SetInt(Game::kHighestUnlockedLevelKey, 12);
    Game::StoreLevel(13);
    EXPECT_EQ(Stored(Game::kCurrentLevelKey), 13);
    EXPECT_EQ(Stored(Game::kHighestUnlockedLevelKey), 13);
}

TEST_F(PlantLevelScene, TheTutorialLocksItsButtonAndItsCompletionStoresLevelTwo)
{
    BuildScene(1);
    RunFrames(1);
    // Time runs before the level starts, so the scale of 0 below shows that its start paused it.
    Controller().Resume();
    Game::Level01& level = StartLevel<Game::Level01>("Level01", [this](Game::Level01& level) {
        GAME_GUIDED_LEVEL_FIELDS(PLANT_LEVEL_FILL)
    });
    EXPECT_EQ(TimeScale(), 0.0f);
    EXPECT_FALSE(IsShown(level.startHidden1) || IsShown(level.startHidden4));
    EXPECT_TRUE(IsShown(level.messagePanel) && IsShown(level.secondIntroPanel));
    EXPECT_FALSE(QuarnEngine::GetComponent<QuarnEngine::UI::Button>(level.lockedButton)->get_interactable());
    // Starting the level stores nothing; the progress is written on completion.
    EXPECT_EQ(Stored(Game::kHighestUnlockedLevelKey), 0);
    level.CompleteTutorial();
    EXPECT_EQ(Stored(Game::kCurrentLevelKey), 2);
    EXPECT_EQ(Stored(Game::kHighestUnlockedLevelKey), 2) << "nothing stored before";
}

// Level 2 needs the heat above 1000 before a heat below 50 succeeds.
TEST_F(PlantLevelScene, LevelTwoSucceedsOnlyAfterItsStage)
{
    BuildScene(2);
    RunFrames(1);
    Game::Level02& level = StartLevel<Game::Level02>("Level02", [this](Game::Level02& level) {
        GAME_GUIDED_LEVEL_FIELDS(PLANT_LEVEL_FILL)
    });
    EXPECT_EQ(QuarnEngine::GetComponent<QuarnEngine::UI::Slider>(level.powerSlider)->get_value(), 0.5f);
    EXPECT_TRUE(IsShown(level.shownObject));
    Game::GameController& c = Controller();
    // This heat is already below 50, but the stage has not been reached, so it must not count.
    c.heat = 10.0f;
    level.TickSecond();
    EXPECT_FALSE(IsShown(level.successPanel));
    c.heat = 1001.0f;
    level.TickSecond();
    EXPECT_TRUE(IsShown(level.stagePanel));
    c.heat = 49.0f;
    level.TickSecond();
    EXPECT_TRUE(IsShown(level.successPanel));
    EXPECT_EQ(Stored(Game::kCurrentLevelKey), 3);
}

// Level 3's stage needs the output above 350 with the heat below 800, and
// its shutdown counts only after it; level 4 needs money above 700.
TEST_F(PlantLevelScene, LevelsThreeAndFourSucceedOnTheirOwnGoals)
{
    BuildScene(3);
    RunFrames(1);
    Game::Level03& three = StartLevel<Game::Level03>("Level03", [this](Game::Level03& level) {
        GAME_GUIDED_LEVEL_FIELDS(PLANT_LEVEL_FILL)
    });
    Game::GameController& c = Controller();
    // The steps build on each other. The first is already cold with little output, but comes
    // before the stage. The third reaches the stage, whose panel then stays shown. The fourth has
    // an output of exactly 100, which is not below the bound, and 99 succeeds.
    struct Step
    {
        float heat, output;
        bool stage, success;
    } steps[] = {{50.0f, 50.0f, false, false}, {700.0f, 350.0f, false, false}, {700.0f, 351.0f, true, false},
                 {50.0f, 100.0f, true, false}, {50.0f, 99.0f, true, true}};
    for (const Step& step : steps)
    {
        c.heat = step.heat;
        c.output = step.output;
        three.TickSecond();
        EXPECT_EQ(IsShown(three.stagePanel), step.stage) << step.heat << " " << step.output;
        EXPECT_EQ(IsShown(three.successPanel), step.success) << step.heat << " " << step.output;
    }
    EXPECT_EQ(Stored(Game::kCurrentLevelKey), 4);

    Game::Level04& four = StartLevel<Game::Level04>("Level04", [this](Game::Level04& level) {
        GAME_GUIDED_LEVEL_FIELDS(PLANT_LEVEL_FILL)
    });
    // Exactly the goal, which is not enough; the next tick has 701.
    c.money = 700.0f;
    four.TickSecond();
    EXPECT_FALSE(IsShown(four.successPanel));
    c.money = 701.0f;
    four.TickSecond();
    EXPECT_TRUE(IsShown(four.successPanel));
    EXPECT_EQ(Stored(Game::kCurrentLevelKey), 5);
}

TEST_F(PlantLevelScene, TheEmergencyLevelsDriveTheControllersFailureAndLock)
{
    BuildScene(11);
    RunFrames(1);
    Game::Level11& eleven = StartLevel<Game::Level11>("Level11", [this](Game::Level11& level) {
        GAME_LEVEL11_FIELDS(PLANT_LEVEL_FILL)
    });
    Game::GameController& c = Controller();
    EXPECT_EQ(c.money, 1000.0f);
    EXPECT_TRUE(static_cast<bool>(c.incidentEnabled) && static_cast<bool>(c.secondIncidentEnabled));
    // Places the level one tick before the failure: the tick makes elapsed 312, which passes the
    // event time of 311. The half time is disarmed, as it would already have fired.
    eleven.elapsed = 311.0f;
    eleven.halfTimePending = KavexBoolean::From(false);
    eleven.coolingFailurePending = KavexBoolean::From(true);
    eleven.eventTime = 311.0f;
    c.heat = 500.0f;
    eleven.TickSecond();
    EXPECT_EQ(c.coolingFailure, 1.0f);
    EXPECT_TRUE(IsShown(eleven.secondStagePanel));

    Game::Level12& twelve = StartLevel<Game::Level12>("Level12", [this](Game::Level12& level) {
        GAME_LEVEL12_FIELDS(PLANT_LEVEL_FILL)
    });
    EXPECT_EQ(c.money, 2500.0f);
    EXPECT_FALSE(IsShown(twelve.startHidden1) || IsShown(twelve.startHidden2));
    twelve.lockPending = KavexBoolean::From(true);
    // The next tick adds a second and so passes this event time, which fires the lock without
    // playing up to the surge.
    twelve.eventTime = twelve.elapsed;
    // StartLevel leaves this object hidden, so it has to be shown first; otherwise the check below
    // would hold even if the lock did nothing.
    Show({twelve.lockHidden1});
    twelve.TickSecond();
    EXPECT_EQ(c.controlsLocked, 1.0f);
    EXPECT_FALSE(IsShown(twelve.lockHidden1));
    EXPECT_FALSE(c.ControlsUsable());
    // The lock has armed the success, and a heat of 100 is below the bound of 300, so the next
    // tick completes the level and raises the highest level from 12 to 13.
    PlayerPrefs::SetInt(Game::kHighestUnlockedLevelKey, 12);
    c.heat = 100.0f;
    twelve.TickSecond();
    EXPECT_EQ(Stored(Game::kCurrentLevelKey), 13);
    EXPECT_EQ(Stored(Game::kHighestUnlockedLevelKey), 13);
}
#undef PLANT_LEVEL_FILL
} // namespace
} // namespace PlantSceneTests
