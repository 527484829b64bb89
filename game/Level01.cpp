/*
 * Runs the first four levels as small state machines over the plant's heat, output and money.
 * Set-up pauses the game, arranges the panels and, except in the tutorial, starts a repeating
 * second. Each tick reads the controller and tests the goal functions, while one-shot flags make a
 * stage or success fire a single time. Levels 2 and 3 have to pass their stage before success is
 * considered; level 4 has success alone. The registrations at the end expose the set-up under the
 * name Start.
 */
#include "game/Level01.h"
#include "game/GameController.h"
#include "game/LevelProgress.h"
#include "game/SceneCalls.h"
#include "managed/ui/controls/UIControlsTypes.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
// The comparison is strict: a heat of exactly 1000 does not reach the stage, 1000.5 does.
bool Level02StageReached(float heat)
{
    return heat > 1000.0f;
}

bool Level02Succeeded(float heat)
{
    return heat < 50.0f;
}

// Both values have to hold in the same second: heat 700 with output 400 passes, heat 850 with
// output 400 does not.
bool Level03StageReached(float heat, float output)
{
    return heat < 800.0f && output > 350.0f;
}

bool Level03Succeeded(float heat, float output)
{
    return heat < 100.0f && output < 100.0f;
}

bool Level04Succeeded(float money)
{
    return money > 700.0f;
}

// A set flag means the event is still to come; FireOnce clears it when the event happens.
void GuidedLevel::ctor()
{
    stagePending = KavexBoolean::From(true);
    successPending = KavexBoolean::From(true);
}

// Common first step of every guided set-up. It has to run before the level shows its own panels,
// and it needs a Button component on lockedButton.
void GuidedLevel::BeginSetUp()
{
    PauseGame();
    for (GameObject* panel : {startHidden1, startHidden2, startHidden3, startHidden4})
        SetShown(panel, false);
    ComponentOf<QuarnEngine::UI::Button>(lockedButton)->set_interactable(false);
}

void GuidedLevel::HideFirstAgain(int32_t times)
{
    for (int32_t i = 0; i < times; ++i)
        SetShown(startHidden1, false);
}

void Level01::SetUp()
{
    BeginSetUp();
    HideFirstAgain(3);
    SetShown(messagePanel, true);
    HideFirstAgain(1);
    SetShown(secondIntroPanel, true);
    HideFirstAgain(2);
}

// Called from outside, as this level has no tick of its own. Unlike ShowSuccess it neither pauses
// nor touches a panel: it only stores the next level and logs the outcome.
void Level01::CompleteTutorial()
{
    StoreLevel(2);
    ReportLevelOutcome("succeeded");
}

void Level02::SetUp()
{
    BeginSetUp();
    HideFirstAgain(2);
    SetShown(messagePanel, true);
    HideFirstAgain(1);
    StartLevelTick(this);
    ComponentOf<QuarnEngine::UI::Slider>(powerSlider)->set_value(0.5f);
    SetShown(shownObject, true);
}

void Level02::TickSecond()
{
    const GameController& controller = ControllerOn(controllerObject);
    // The stage clears stagePending, and that cleared flag is what opens the success test below. A
    // plant that starts cold, say at heat 20, therefore cannot win before it has been above 1000.
    if (FireOnce(stagePending, Level02StageReached(controller.heat)))
        ShowStage(stagePanel, messagePanel);
    // Evaluated in the same second the stage fires too, but heat cannot be above 1000 and below 50
    // at once, so the two panels never come up together. The 3 is the level stored as next.
    if (!static_cast<bool>(stagePending) && FireOnce(successPending, Level02Succeeded(controller.heat)))
        ShowSuccess(successPanel, playPanel, 3);
}

void Level03::SetUp()
{
    BeginSetUp();
    HideFirstAgain(2);
    SetShown(messagePanel, true);
    StartLevelTick(this);
}

// Same two steps as level 2 with two values: heat 700 and output 400 bring up the stage, and a
// later second with heat 90 and output 80 succeeds and stores level 4.
void Level03::TickSecond()
{
    const GameController& controller = ControllerOn(controllerObject);
    if (FireOnce(stagePending, Level03StageReached(controller.heat, controller.output)))
        ShowStage(stagePanel, messagePanel);
    if (!static_cast<bool>(stagePending) &&
        FireOnce(successPending, Level03Succeeded(controller.heat, controller.output)))
        ShowSuccess(successPanel, playPanel, 4);
}

void Level04::SetUp()
{
    BeginSetUp();
    HideFirstAgain(2);
    SetShown(messagePanel, true);
    StartLevelTick(this);
}

// There is no stage here, so stagePending is not consulted and the first second with money above
// 700 ends the level.
void Level04::TickSecond()
{
    if (FireOnce(successPending, Level04Succeeded(ControllerOn(controllerObject).money)))
        ShowSuccess(successPanel, playPanel, 5);
}
} // namespace Game

using Game::GuidedLevel;

KX_CLASS(Game::kGameImage, "Game", "GuidedLevel", GuidedLevel, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
// The field list that declares the members also registers them, so name and order stay the same in
// both places.
#define GAME_GUIDED_LEVEL_REGISTER(type, name) kx.Field(#name, &Self::name);
    GAME_GUIDED_LEVEL_FIELDS(GAME_GUIDED_LEVEL_REGISTER)
#undef GAME_GUIDED_LEVEL_REGISTER
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(Game::kGameImage, "Game", "Level01", Game::Level01, GuidedLevel)
    kx.Flags(kKavexClassPublic);
    kx.Method<&Self::ctor>(".ctor");
    // The method is registered as Start, not under its C++ name.
    kx.Method<&Self::SetUp>("Start");
    KX_METHOD(CompleteTutorial)
KX_END()

#define GAME_GUIDED_LEVEL_CLASS(name)                                                                                \
    KX_CLASS(Game::kGameImage, "Game", #name, Game::name, GuidedLevel)                                              \
        kx.Flags(kKavexClassPublic);                                                                                 \
        kx.Method<&Self::ctor>(".ctor");                                                                             \
        kx.Method<&Self::SetUp>("Start");                                                                            \
        KX_METHOD(TickSecond)                                                                                        \
    KX_END()
GAME_GUIDED_LEVEL_CLASS(Level02)
GAME_GUIDED_LEVEL_CLASS(Level03)
GAME_GUIDED_LEVEL_CLASS(Level04)
#undef GAME_GUIDED_LEVEL_CLASS
