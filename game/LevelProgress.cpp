/*
 * Provides the steps the level scripts have in common and keeps the log of the level being played.
 * A tick asks FireOnce whether an event is due and then calls one of the Show functions, which
 * pause the game and switch panels; the two that end a level also log the outcome. Success
 * additionally stores the next level in the preferences. The log relies on one shared record that
 * ReportLevelStarted has to fill first, since later lines take the level and start time from it.
 */
#include "game/LevelProgress.h"
#include "game/GameController.h"
#include "game/PlantKeys.h"
#include "game/SceneCalls.h"
#include "game/SettingsMenuCalls.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/ScriptRuntimeApi.h"
#include <cstdio>
#include <cstring>
#include <string>

namespace Game
{
// With 4 stored, finishing into level 5 gives 5; with 7 stored it stays 7, so replaying an early
// level takes nothing away.
int32_t RaisedHighestLevel(int32_t stored, int32_t level)
{
    return stored <= level - 1 ? level : stored;
}

void StoreLevel(int32_t level)
{
    SetPreferenceInt(kCurrentLevelKey, level);
    const int32_t stored = PreferenceInt(kHighestUnlockedLevelKey);
    // The key is written only when the value rises, while the current level above is written each
    // time.
    if (RaisedHighestLevel(stored, level) != stored)
        SetPreferenceInt(kHighestUnlockedLevelKey, level);
}

void PauseGame()
{
    SetTimeScale(0.0f);
}

// The share is not clamped: 0.5 gives half the length, and a value above 1 stretches the bar
// beyond its full size.
void SetBarShare(QuarnEngine::GameObject* bar, float share)
{
    QuarnEngine::Api(TransformOf(bar))->set_localScale(QuarnEngine::Vector3(share, 1.0f, 1.0f));
}

// The object has to carry a GameController, as the result is dereferenced at once.
GameController& ControllerOn(QuarnEngine::GameObject* controllerObject)
{
    return *ComponentOf<GameController>(controllerObject);
}

void StartLevelTick(QuarnEngine::KavexBehaviour* level)
{
    // The method is found by its name, so every level started this way has to register a
    // TickSecond.
    InvokeRepeating(level, "TickSecond", 1.0f, 1.0f);
}

bool FireOnce(KavexBoolean& pending, bool condition)
{
    // An unmet condition leaves the flag set, so the event stays due and is tested again on the
    // next call.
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
    ReportLevelOutcome("succeeded");
}

void ShowFailure(QuarnEngine::GameObject* failurePanel)
{
    PauseGame();
    SetShown(failurePanel, true);
    ReportLevelOutcome("failed, the time is up,");
}

namespace
{
// The level of the loaded level scene, when its game time began, and whether an outcome was logged.
struct LevelCourse
{
    int32_t level = 0;
    float startTime = 0.0f;
    bool ended = false;
};
// Level 0 stands for no level started yet.
LevelCourse gCourse;

// Builds lines such as "Level 5 succeeded at 12.5 s". The start line is recognised by its text and
// carries no time, so changing that word in the caller would add one.
void LogLevelLine(const char* what)
{
    const float seconds = QuarnEngine::TimeTime() - gCourse.startTime;
    const std::string line = "Level " + std::to_string(gCourse.level) + " " + what +
                             (std::strcmp(what, "started") == 0 ? std::string() : " at " + FormatSeconds(seconds));
    QuarnEngine::DebugLog(KavexStringNew(line.c_str()));
}
} // namespace

std::string FormatSeconds(float seconds)
{
    char text[32];
    // snprintf cuts the text to the buffer, terminator included.
    std::snprintf(text, sizeof(text), "%.1f s", static_cast<double>(seconds));
    return text;
}

void ReportLevelStarted(int32_t level)
{
    // Replaces the whole record before logging, because the line reads its level from there; this
    // also clears the ended mark of the previous level.
    gCourse = LevelCourse{level, QuarnEngine::TimeTime(), false};
    LogLevelLine("started");
}

void ReportLevelOutcome(const char* outcome)
{
    gCourse.ended = true;
    LogLevelLine(outcome);
}

void ReportLevelStillRunning()
{
    // Silent before the first start and after any outcome, so a finished level is not reported as
    // running too.
    if (gCourse.level != 0 && !gCourse.ended)
        LogLevelLine("still running");
}
} // namespace Game
