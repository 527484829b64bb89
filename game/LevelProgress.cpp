#include "game/LevelProgress.h"
#include "game/GameController.h"
#include "game/PlantKeys.h"
#include "game/SceneCalls.h"
#include "game/SettingsMenuCalls.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/ScriptRuntimeApi.h"

namespace Game
{
int32_t RaisedHighestLevel(int32_t stored, int32_t level)
{
    return stored <= level - 1 ? level : stored;
}

void StoreLevel(int32_t level)
{
    SetPreferenceInt(kCurrentLevelKey, level);
    const int32_t stored = PreferenceInt(kHighestUnlockedLevelKey);
    if (RaisedHighestLevel(stored, level) != stored)
        SetPreferenceInt(kHighestUnlockedLevelKey, level);
}

void PauseGame()
{
    SetTimeScale(0.0f);
}

void SetBarShare(QuarnEngine::GameObject* bar, float share)
{
    QuarnEngine::Api(TransformOf(bar))->set_localScale(QuarnEngine::Vector3(share, 1.0f, 1.0f));
}

GameController& ControllerOn(QuarnEngine::GameObject* controllerObject)
{
    return *ComponentOf<GameController>(controllerObject);
}

void StartLevelTick(QuarnEngine::KavexBehaviour* level)
{
    InvokeRepeating(level, "TickSecond", 1.0f, 1.0f);
}

bool FireOnce(KavexBoolean& pending, bool condition)
{
    if (!condition || !static_cast<bool>(pending))
        return false;
    pending = KavexBoolean::From(false);
    return true;
}

void ShowStage(QuarnEngine::GameObject* stagePanel, QuarnEngine::GameObject* messagePanel)
{
    PauseGame();
    SetShown(stagePanel, true);
    SetShown(messagePanel, true);
}

void ShowSuccess(QuarnEngine::GameObject* successPanel, QuarnEngine::GameObject* playPanel, int32_t nextLevel)
{
    PauseGame();
    SetShown(successPanel, true);
    SetShown(playPanel, false);
    StoreLevel(nextLevel);
}
} // namespace Game
