/*
 * Plays two emergencies as chains of one-shot events, counted in ticks of one second. Set-up arms
 * just the first link of the chain; when a link fires, it arms the next, and the last one arms
 * success. CountSecond advances the fields and reports what fired, and TickSecond turns that
 * report into panels and controller changes. Level 11 also runs a time-out beside its chain.
 * Delays are kept as a deadline in eventTime and compared with elapsed.
 */
#include "game/LevelEmergency.h"
#include "game/GameController.h"
#include "game/LevelProgress.h"
#include "game/SceneCalls.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
namespace
{
// Seconds from the half-time message to the cooling failure.
constexpr float kCoolingFailureDelay = 10.0f;
// Seconds from the surge to the control lock.
constexpr float kLockDelay = 5.0f;
constexpr float kSurgeHeat = 2300.0f;
constexpr float kLevel12ColdHeat = 300.0f;

// Shared by both set-ups: switches on the two kinds of incident and replaces the controller's
// money with the level's starting sum.
void EnableBothIncidents(GameController& controller, float money)
{
    controller.incidentEnabled = KavexBoolean::From(true);
    controller.secondIncidentEnabled = KavexBoolean::From(true);
    controller.money = money;
}
} // namespace

// These are only initial values: SetUp replaces the goal, the limit and the flags before the tick
// is started.
void Level11::ctor()
{
    goal = 2500.0f;
    timeLimit = 300.0f;
    halfTimePending = coolingFailurePending = successPending = timeOutPending = KavexBoolean::From(true);
}

void Level11::SetUp()
{
    PauseGame();
    goal = 11200.0f;
    timeLimit = 600.0f;
    halfTimePending = KavexBoolean::From(true);
    // These two wait for their turn in the chain. With eventTime at 0, an armed cooling failure
    // would fire in the first second, since 0 < 1, and an armed success would accept a plant that
    // is cold from the start.
    coolingFailurePending = KavexBoolean::From(false);
    successPending = KavexBoolean::From(false);
    timeOutPending = KavexBoolean::From(true);
    eventTime = 0.0f;
    EnableBothIncidents(ControllerOn(controllerObject), 1000.0f);
    SetShown(messagePanel, true);
    StartLevelTick(this);
}

// The order of the tests matters, because each event may arm the one after it. With the limit of
// 600, half time fires at second 301 and sets the deadline to 311; the failure fires at 312, the
// first second past it, and arms success. Success needs heat and output both below 100, and the
// time-out fires at 601.
Level11Events Level11::CountSecond(float incomeRate, float heat, float output)
{
    Level11Events events{};
    elapsed += 1.0f;
    progress += incomeRate;
    events.halfTime = FireOnce(halfTimePending, elapsed > 0.5f * timeLimit);
    if (events.halfTime)
    {
        eventTime = elapsed + kCoolingFailureDelay;
        coolingFailurePending = KavexBoolean::From(true);
    }
    events.coolingFailure = FireOnce(coolingFailurePending, eventTime < elapsed);
    // Arming comes before the success test, so a plant already shut down can succeed in the same
    // second the cooling fails.
    if (events.coolingFailure)
        successPending = KavexBoolean::From(true);
    events.success = FireOnce(successPending, heat < 100.0f && output < 100.0f);
    events.timeOut = FireOnce(timeOutPending, elapsed > timeLimit);
    return events;
}

void Level11::TickSecond()
{
    // A mutable reference, as the cooling failure is written back to the controller below.
    GameController& controller = ControllerOn(controllerObject);
    const Level11Events events = CountSecond(controller.incomeRate, controller.heat, controller.output);
    // Earned income only moves this bar; in this level reaching the goal does not bring success.
    SetBarShare(progressBar, progress / goal);
    SetBarShare(timeBar, elapsed / timeLimit);
    if (events.halfTime)
        ShowStage(stagePanel, messagePanel);
    if (events.coolingFailure)
    {
        ShowStage(secondStagePanel, messagePanel);
        controller.coolingFailure = 1.0f;
    }
    if (events.success)
        ShowSuccess(successPanel, playPanel, 12);
    if (events.timeOut)
    {
        ShowFailure(failurePanel);
    }
}

void Level12::ctor()
{
    goal = 2500.0f;
    timeLimit = 300.0f;
    surgePending = lockPending = successPending = KavexBoolean::From(true);
}

void Level12::SetUp()
{
    PauseGame();
    goal = 7000.0f;
    timeLimit = 600.0f;
    surgePending = KavexBoolean::From(true);
    // Armed by the surge. Left set here, the lock would fire in the first second, because
    // eventTime starts at 0.
    lockPending = KavexBoolean::From(false);
    successPending = KavexBoolean::From(false);
    eventTime = 0.0f;
    EnableBothIncidents(ControllerOn(controllerObject), 2500.0f);
    SetShown(messagePanel, true);
    StartLevelTick(this);
    SetShown(startHidden1, false);
    SetShown(startHidden2, false);
}

// Worked example: a surge at second 40 sets the deadline to 45, the lock fires at 46 and arms
// success, and from that same second on a heat below 300 wins.
Level12Events Level12::CountSecond(float heat, float powerInput)
{
    Level12Events events{};
    elapsed += 1.0f;
    // The input is compared exactly, so heat above 2300 counts only while the power input is 1; at
    // 0.99 nothing fires.
    events.surge = FireOnce(surgePending, heat > kSurgeHeat && powerInput == 1.0f);
    if (events.surge)
    {
        eventTime = elapsed + kLockDelay;
        lockPending = KavexBoolean::From(true);
    }
    events.lock = FireOnce(lockPending, eventTime < elapsed);
    if (events.lock)
        successPending = KavexBoolean::From(true);
    events.success = FireOnce(successPending, heat < kLevel12ColdHeat);
    return events;
}

void Level12::TickSecond()
{
    GameController& controller = ControllerOn(controllerObject);
    const Level12Events events = CountSecond(controller.heat, controller.powerInput);
    if (events.surge)
        ShowStage(stagePanel, messagePanel);
    // The lock is a value set on the controller, and this script does not clear it again. The two
    // objects hidden with it are the level's own.
    if (events.lock)
    {
        controller.controlsLocked = 1.0f;
        SetShown(lockHidden1, false);
        SetShown(lockHidden2, false);
    }
    if (events.success)
        ShowSuccess(successPanel, playPanel, 13);
}
} // namespace Game

// One registration macro serves both field lists, so it stays defined until both classes are
// registered.
#define GAME_LEVEL_REGISTER(type, name) kx.Field(#name, &Self::name);

KX_CLASS(Game::kGameImage, "Game", "Level11", Game::Level11, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    GAME_LEVEL11_FIELDS(GAME_LEVEL_REGISTER)
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::SetUp>("Start");
    KX_METHOD(TickSecond)
KX_END()

KX_CLASS(Game::kGameImage, "Game", "Level12", Game::Level12, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    GAME_LEVEL12_FIELDS(GAME_LEVEL_REGISTER)
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::SetUp>("Start");
    KX_METHOD(TickSecond)
KX_END()
#undef GAME_LEVEL_REGISTER
