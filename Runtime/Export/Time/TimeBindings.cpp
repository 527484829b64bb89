/*
 * Each getter fetches the time manager afresh and reads one value from it, so nothing is cached
 * here between calls.
 */
#include "Runtime/Export/Time/TimeBindings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Threads/TimeTicks.h"

float TimeBindings::get_time()
{
    // Narrowing costs precision as the clock grows: from 16384 seconds on, neighbouring float
    // values lie about 0.002 seconds apart, so short intervals are better taken from deltaTime.
    return static_cast<float>(GetTimeManager().GetActiveRecord().currentTime);
}

float TimeBindings::get_deltaTime()
{
    return GetTimeManager().GetActiveRecord().deltaTime;
}

float TimeBindings::get_unscaledTime()
{
    return static_cast<float>(GetTimeManager().GetActiveRecord().unscaledTime);
}

float TimeBindings::get_unscaledDeltaTime()
{
    return GetTimeManager().GetActiveRecord().unscaledDeltaTime;
}

float TimeBindings::get_fixedDeltaTime()
{
    return GetTimeManager().GetFixedDeltaTime();
}

float TimeBindings::get_realtimeSinceStartup()
{
    // Before the time manager exists (or after it is gone) the clock counts from the process's start.
    const TimeManager* manager = GetTimeManagerPtr();
    return static_cast<float>(manager ? manager->GetRealtimeSinceStartup() : GetTimeSinceStartup());
}

void TimeBindings::set_timeScale(float scale)
{
    GetTimeManager().SetTimeScale(scale);
}
