/*
 * Declares the state and the per-second results of the two emergency levels. Each level's fields
 * come from a list macro that is expanded once for the struct members and once for the
 * registration in the source file. CountSecond changes the fields and returns an event struct,
 * which TickSecond then acts on.
 */
#pragma once
// Levels 11 and 12: scripted emergencies that end in a shutdown. Level 11
// fails the cooling after half time; level 12 locks the controls after a
// power surge and has no time-out.
#include "managed/CoreModule/CoreModuleTypes.h"

namespace Game
{
using QuarnEngine::GameObject;

// A field added here is declared and registered together. Pending flags belong to one-shot events
// and are cleared when these fire.
#define GAME_LEVEL11_FIELDS(F)                                                                                       \
    F(float, progress) F(float, elapsed) F(float, goal) F(float, timeLimit) F(float, eventTime)                     \
    F(GameObject*, progressBar) F(GameObject*, timeBar) F(GameObject*, controllerObject) F(GameObject*, playPanel)  \
    F(GameObject*, messagePanel) F(GameObject*, stagePanel) F(GameObject*, secondStagePanel)                        \
    F(GameObject*, successPanel) F(GameObject*, failurePanel) F(KavexBoolean, halfTimePending)                      \
    F(KavexBoolean, coolingFailurePending) F(KavexBoolean, successPending) F(KavexBoolean, timeOutPending)

// There is no progress, bar or failure panel here, as this level measures neither income nor a
// time-out.
#define GAME_LEVEL12_FIELDS(F)                                                                                       \
    F(float, elapsed) F(float, goal) F(float, timeLimit) F(float, eventTime) F(GameObject*, controllerObject)       \
    F(GameObject*, playPanel) F(GameObject*, messagePanel) F(GameObject*, stagePanel) F(GameObject*, successPanel)  \
    F(GameObject*, startHidden1) F(GameObject*, startHidden2) F(GameObject*, lockHidden1)                           \
    F(GameObject*, lockHidden2) F(KavexBoolean, surgePending) F(KavexBoolean, lockPending)                          \
    F(KavexBoolean, successPending)

// What fired in one second; more than one may be true, for example the cooling failure with
// success.
struct Level11Events
{
    bool halfTime, coolingFailure, success, timeOut;
};

struct Level11 : QuarnEngine::KavexBehaviour
{
// Stays defined past this struct because Level12 expands its list with it too.
#define GAME_LEVEL_DECLARE(type, name) type name;
    GAME_LEVEL11_FIELDS(GAME_LEVEL_DECLARE)

    void ctor();
    void SetUp();
    void TickSecond();
    // The tick's rules on the fields, given the plant's values.
    Level11Events CountSecond(float incomeRate, float heat, float output);
};

// Surge and lock cannot both be true in one second, as the surge puts the lock's deadline five
// seconds ahead.
struct Level12Events
{
    bool surge, lock, success;
};

struct Level12 : QuarnEngine::KavexBehaviour
{
    GAME_LEVEL12_FIELDS(GAME_LEVEL_DECLARE)
#undef GAME_LEVEL_DECLARE

    void ctor();
    void SetUp();
    void TickSecond();
    // Takes the plant's values as arguments and touches only this level's fields, leaving panels
    // and controller to TickSecond.
    Level12Events CountSecond(float heat, float powerInput);
};
} // namespace Game
