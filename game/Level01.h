#pragma once
// Levels 1 to 4: guided stages with goals on the plant's values. Level 1,
// the tutorial, has no tick: the controller completes it at the first
// overload. Each starts paused behind its intro with one button locked.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"

namespace Game
{
using QuarnEngine::GameObject;

// The fields every guided level declares, in declared order. The five
// unused panels are declared by the scene but never touched, and set-up
// hides the first start panel again where more panels look meant.
#define GAME_GUIDED_LEVEL_FIELDS(F)                                                                                  \
    F(GameObject*, startHidden1) F(GameObject*, startHidden2) F(GameObject*, startHidden3)                          \
    F(GameObject*, startHidden4) F(GameObject*, unusedPanel1) F(GameObject*, unusedPanel2)                          \
    F(GameObject*, unusedPanel3) F(GameObject*, unusedPanel4) F(GameObject*, unusedPanel5)                          \
    F(GameObject*, lockedButton) F(GameObject*, controllerObject) F(GameObject*, playPanel)                         \
    F(GameObject*, messagePanel) F(GameObject*, stagePanel) F(GameObject*, successPanel)                            \
    F(GameObject*, secondIntroPanel) F(GameObject*, powerSlider) F(GameObject*, shownObject)                        \
    F(KavexBoolean, stagePending) F(KavexBoolean, successPending)

struct GuidedLevel : QuarnEngine::KavexBehaviour
{
#define GAME_GUIDED_LEVEL_DECLARE(type, name) type name;
    GAME_GUIDED_LEVEL_FIELDS(GAME_GUIDED_LEVEL_DECLARE)
#undef GAME_GUIDED_LEVEL_DECLARE

    // Every one-shot flag set.
    void ctor();

protected:
    // Paused; the four start panels hidden and the locked button made non-interactable.
    void BeginSetUp();
    // The first start panel hidden that many more times.
    void HideFirstAgain(int32_t times);
};

struct Level01 : GuidedLevel
{
    void SetUp();
    // Stores level 2.
    void CompleteTutorial();
};

// Heat above 1000 first, then below 50.
struct Level02 : GuidedLevel
{
    void SetUp();
    void TickSecond();
};

// Output above 350 with heat below 800 first, then heat and output below 100.
struct Level03 : GuidedLevel
{
    void SetUp();
    void TickSecond();
};

// Money above 700.
struct Level04 : GuidedLevel
{
    void SetUp();
    void TickSecond();
};

// The guided levels' goals on the plant's values; each tells whether it is met.
bool Level02StageReached(float heat);
bool Level02Succeeded(float heat);
bool Level03StageReached(float heat, float output);
bool Level03Succeeded(float heat, float output);
bool Level04Succeeded(float money);
} // namespace Game
