#include "Runtime/Export/Time/TimeBindings.h"
#include "Runtime/Input/TimeManager.h"

float TimeBindings::get_time()
{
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
    return static_cast<float>(GetTimeManager().GetRealtimeSinceStartup());
}

void TimeBindings::set_timeScale(float scale)
{
    GetTimeManager().SetTimeScale(scale);
}
