#pragma once
// The native bodies of QuarnEngine.Time: reads of the time manager's active
// record and its clocks, narrowed to f32, and the time scale's setter.

namespace TimeBindings
{
float get_time();
float get_deltaTime();
float get_unscaledTime();
float get_unscaledDeltaTime();
float get_fixedDeltaTime();
float get_realtimeSinceStartup();
void set_timeScale(float scale);
} // namespace TimeBindings
