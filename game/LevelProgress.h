#pragma once
// What the level scripts share: the stored progress, the pause, the bars and
// the controller they drive.
#include <cstdint>
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"

namespace Game
{
struct GameController;

// The highest-unlocked value after a success that stores level m: raised to
// m only when it is at most m − 1, never lowered.
int32_t RaisedHighestLevel(int32_t stored, int32_t level);
// The current-level key becomes m; the highest-unlocked key is raised to it.
void StoreLevel(int32_t level);

// The game stops behind a panel until the player resumes it.
void PauseGame();
// A bar's local scale along x.
void SetBarShare(QuarnEngine::GameObject* bar, float share);
GameController& ControllerOn(QuarnEngine::GameObject* controllerObject);
// The level's repeating second, first after 1 s.
void StartLevelTick(QuarnEngine::KavexBehaviour* level);
// A one-shot event: true once, when its condition holds and its flag is set; clears the flag.
bool FireOnce(KavexBoolean& pending, bool condition);
// A stage message: paused, the stage panel shown with the message panel.
void ShowStage(QuarnEngine::GameObject* stagePanel, QuarnEngine::GameObject* messagePanel);
// The success every level ends with: paused, success shown, play hidden, level m stored.
void ShowSuccess(QuarnEngine::GameObject* successPanel, QuarnEngine::GameObject* playPanel, int32_t nextLevel);
// The time-out of a timed level: paused, failure shown.
void ShowFailure(QuarnEngine::GameObject* failurePanel);

// One line a level's course in the run's log, so that a run's output says
// what was played: the level started, each outcome with the game time since
// the start, and, as the application quits, a level still running.
void ReportLevelStarted(int32_t level);
void ReportLevelOutcome(const char* outcome);
void ReportLevelStillRunning();
// Seconds with one decimal: "12.5 s".
std::string FormatSeconds(float seconds);
} // namespace Game
