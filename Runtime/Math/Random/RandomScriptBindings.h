#pragma once
// The native bodies of QuarnEngine.Random: every call draws from the global
// generator that start-up seeds, so a fixed seed fixes the scripts' numbers.
#include <cstdint>

struct Vector3f;

namespace RandomScriptBindings
{
// One draw's weight u goes to min: u = 0 gives max, u = 1 gives min.
float Range(float min, float max);
int32_t RandomRangeInt(int32_t min, int32_t max);
// The low 23 bits of one draw in [0, 1], both ends reachable.
float get_value();
// A point in the unit ball from three draws: height, angle, radius.
void get_insideUnitSphere_Injected(Vector3f& result);

// The script unit float of a drawn word: its low 23 bits times the float one
// unit above 2^-23, so that all ones give exactly 1.
constexpr float ScriptUnitFloat(uint32_t word)
{
    return static_cast<float>(word & 0x7FFFFFu) * 0x1.000002p-23f;
}
} // namespace RandomScriptBindings
