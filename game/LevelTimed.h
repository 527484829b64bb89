#pragma once
// Levels 5 to 10: races of earned income against a time limit, one script
// class per level over one table of their numbers.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"

namespace Game
{
using QuarnEngine::GameObject;

struct TimedLevelRow
{
    int32_t level;
    float goal;
    float timeLimit;
    float startMoney; // negative: the level gives none
    bool incidents;   // the first kind
    bool secondIncidents;
    int32_t hiddenCount; // how many start panels set-up hides
};

inline constexpr int32_t kStartHiddenSlots = 8;
inline constexpr int32_t kTimedLevelCount = 6;
inline constexpr TimedLevelRow kTimedLevels[kTimedLevelCount] = {
    {5, 2820.0f, 420.0f, -1.0f, false, false, 8},    {6, 3100.0f, 420.0f, 250.0f, false, true, 5},
    {7, 3400.0f, 450.0f, 300.0f, true, true, 3},     {8, 6000.0f, 480.0f, 1200.0f, true, true, 2},
    {9, 14000.0f, 420.0f, 1450.0f, true, true, 1},   {10, 18000.0f, 1140.0f, 99.0f, true, true, 0},
};
// The row of levels 5 to 10; null for any other.
const TimedLevelRow* TimedLevelRowOf(int32_t level);

// The stored fields, in declared order: type, name.
#define GAME_TIMED_LEVEL_FIELDS(F)                                                                                   \
    F(float, progress) F(float, elapsed) F(float, goal) F(float, timeLimit) F(GameObject*, startHidden1)              \
    F(GameObject*, startHidden2) F(GameObject*, startHidden3) F(GameObject*, startHidden4)                          \
    F(GameObject*, startHidden5) F(GameObject*, startHidden6) F(GameObject*, startHidden7)                          \
    F(GameObject*, startHidden8) F(GameObject*, progressBar) F(GameObject*, timeBar)                                \
    F(GameObject*, controllerObject) F(GameObject*, playPanel) F(GameObject*, messagePanel)                         \
    F(GameObject*, stagePanel) F(GameObject*, successPanel) F(GameObject*, failurePanel)                            \
    F(KavexBoolean, successPending) F(KavexBoolean, hintPending) F(KavexBoolean, failurePending)

// What one second of a timed level fires, in its order.
struct TimedLevelEvents
{
    bool success;
    bool conditionHint; // level 5 only
    bool timeOut;
};

struct TimedLevel : QuarnEngine::KavexBehaviour
{
#define GAME_TIMED_LEVEL_DECLARE(type, name) type name;
    GAME_TIMED_LEVEL_FIELDS(GAME_TIMED_LEVEL_DECLARE)
#undef GAME_TIMED_LEVEL_DECLARE

    // goal 2500, the time limit given, every one-shot flag set.
    void Construct(float startTimeLimit);
    void SetUpLevel(const TimedLevelRow& row);
    void TickLevel(const TimedLevelRow& row);
    // The tick's rules on the fields, given the plant's income and condition.
    TimedLevelEvents CountSecond(const TimedLevelRow& row, float incomeRate, float condition);
};

// Level n's script: its start and its second, over its row.
template <int32_t N>
struct TimedLevelOf : TimedLevel
{
    void ctor() { Construct(N == 6 ? 360.0f : 300.0f); }
    void SetUp() { SetUpLevel(*TimedLevelRowOf(N)); }
    void TickSecond() { TickLevel(*TimedLevelRowOf(N)); }
};
using Level05 = TimedLevelOf<5>;
using Level06 = TimedLevelOf<6>;
using Level07 = TimedLevelOf<7>;
using Level08 = TimedLevelOf<8>;
using Level09 = TimedLevelOf<9>;
using Level10 = TimedLevelOf<10>;
} // namespace Game
