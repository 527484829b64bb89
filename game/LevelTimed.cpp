/*
 * Runs six timed levels from one set of rules, with the numbers taken from each level's table row.
 * Set-up copies the row into the fields and the controller and starts the repeating second. Each
 * tick adds the plant's income to the progress, moves both bars and fires success, the condition
 * hint or the time-out through one-shot flags. The concrete classes differ only in the row they
 * pass in and the limit they are constructed with.
 */
#include "game/LevelTimed.h"
#include "game/GameController.h"
#include "game/LevelProgress.h"
#include "game/SceneCalls.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
namespace
{
// Strict bound: a condition of exactly 30 gives no hint yet.
constexpr float kConditionHintBelow = 30.0f;
} // namespace

// The pointer leads into the constant table, so it stays valid for the whole run. The level
// template dereferences it without a test, which holds for levels 5 to 10 only.
const TimedLevelRow* TimedLevelRowOf(int32_t level)
{
    for (const TimedLevelRow& row : kTimedLevels)
    {
        if (row.level == level)
            return &row;
    }
    return nullptr;
}

// Goal and limit are provisional, as SetUpLevel overwrites both from the row. The flags are set
// here alone, so construction has to come before the first tick.
void TimedLevel::Construct(float startTimeLimit)
{
    goal = 2500.0f;
    timeLimit = startTimeLimit;
    successPending = KavexBoolean::From(true);
    hintPending = KavexBoolean::From(true);
    failurePending = KavexBoolean::From(true);
}

void TimedLevel::SetUpLevel(const TimedLevelRow& row)
{
    PauseGame();
    goal = row.goal;
    timeLimit = row.timeLimit;
    GameController& controller = ControllerOn(controllerObject);
    controller.secondIncidentEnabled = KavexBoolean::From(row.secondIncidents);
    controller.incidentEnabled = KavexBoolean::From(row.incidents);
    // A negative sum, as in level 5, keeps the controller's money; zero would count as a real sum
    // and be assigned.
    if (row.startMoney >= 0.0f)
        controller.money = row.startMoney;
    GameObject* const hidden[kStartHiddenSlots] = {startHidden1, startHidden2, startHidden3, startHidden4,
                                                   startHidden5, startHidden6, startHidden7, startHidden8};
    // Hides the panels from the first slot on: level 6 has a count of 5 and hides slots 1 to 5,
    // level 10 hides none. The second bound keeps a larger count inside the array.
    for (int32_t i = 0; i < row.hiddenCount && i < kStartHiddenSlots; ++i)
        SetShown(hidden[i], false);
    SetShown(messagePanel, true);
    StartLevelTick(this);
}

// Level 5 has a goal of 2820 and a limit of 420: income of 10 a second makes exactly 2820 at
// second 282, which is not enough, so success comes at 283. The time-out would fire at second 421.
TimedLevelEvents TimedLevel::CountSecond(const TimedLevelRow& row, float incomeRate, float condition)
{
    elapsed += 1.0f;
    progress += incomeRate;
    TimedLevelEvents events{};
    events.success = FireOnce(successPending, progress > goal);
    // The level is tested first, so in other levels FireOnce is not called and hintPending stays
    // set.
    events.conditionHint = row.level == 5 && FireOnce(hintPending, condition < kConditionHintBelow);
    events.timeOut = FireOnce(failurePending, elapsed > timeLimit);
    return events;
}

void TimedLevel::TickLevel(const TimedLevelRow& row)
{
    const GameController& controller = ControllerOn(controllerObject);
    const TimedLevelEvents events = CountSecond(row, controller.incomeRate, controller.condition);
    // Drawn from the values just counted. In the winning second progress is above the goal, so the
    // bar's scale passes 1.
    SetBarShare(progressBar, progress / goal);
    SetBarShare(timeBar, elapsed / timeLimit);
    // The next level follows from the row: winning level 5 stores 6.
    if (events.success)
        ShowSuccess(successPanel, playPanel, row.level + 1);
    if (events.conditionHint)
        ShowStage(stagePanel, messagePanel);
    if (events.timeOut)
    {
        ShowFailure(failurePanel);
    }
}
} // namespace Game

using Game::TimedLevel;

KX_CLASS(Game::kGameImage, "Game", "TimedLevel", TimedLevel, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
#define GAME_TIMED_LEVEL_REGISTER(type, name) kx.Field(#name, &Self::name);
    // Registered once on the abstract base; the concrete classes below add only their methods.
    GAME_TIMED_LEVEL_FIELDS(GAME_TIMED_LEVEL_REGISTER)
#undef GAME_TIMED_LEVEL_REGISTER
KX_END()

#define GAME_TIMED_LEVEL_CLASS(name)                                                                                 \
    KX_CLASS(Game::kGameImage, "Game", #name, Game::name, TimedLevel)                                               \
        kx.Flags(kKavexClassPublic);                                                                                 \
        kx.Method<&Self::ctor>(".ctor");                                                                             \
        kx.Method<&Self::SetUp>("Start");                                                                            \
        KX_METHOD(TickSecond)                                                                                        \
    KX_END()
GAME_TIMED_LEVEL_CLASS(Level05)
GAME_TIMED_LEVEL_CLASS(Level06)
GAME_TIMED_LEVEL_CLASS(Level07)
GAME_TIMED_LEVEL_CLASS(Level08)
GAME_TIMED_LEVEL_CLASS(Level09)
GAME_TIMED_LEVEL_CLASS(Level10)
#undef GAME_TIMED_LEVEL_CLASS
