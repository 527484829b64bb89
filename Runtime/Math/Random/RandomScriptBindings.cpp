/*
 * Turns draws from the global generator into script-facing floats, integers and points. Calls
 * share that one state, so adding, dropping or reordering draws changes the numbers that follow.
 */
#include "Runtime/Math/Random/RandomScriptBindings.h"
#include <cmath>
#include "Runtime/Math/Random/Rand.h"
#include "Runtime/Math/Vector3.h"

namespace
{
constexpr float kTwoPi = 6.28318548f;
constexpr float kCubeRootExponent = 0.333333343f;

// Scripts run only between start-up and shutdown, when the state exists.
Rand& ScriptRandom()
{
    return *GetGlobalRandomState();
}

float DrawUnit()
{
    return RandomScriptBindings::ScriptUnitFloat(ScriptRandom().Get());
}

float RangeOfUnit(float unit, float min, float max)
{
    return unit * min + (1.0f - unit) * max;
}
} // namespace

float RandomScriptBindings::Range(float min, float max)
{
    return RangeOfUnit(DrawUnit(), min, max);
}

int32_t RandomScriptBindings::RandomRangeInt(int32_t min, int32_t max)
{
    return ::RandomRangeInt(ScriptRandom(), min, max);
}

float RandomScriptBindings::get_value()
{
    return DrawUnit();
}

void RandomScriptBindings::get_insideUnitSphere_Injected(Vector3f& result)
{
    const float heightUnit = DrawUnit();
    // Uniform in [-1, 1], which spreads directions evenly over the sphere, since equal height
    // bands have equal area.
    const float z = (1.0f - heightUnit) - heightUnit;
    const float angle = RangeOfUnit(DrawUnit(), 0.0f, kTwoPi);
    const float ring = std::sqrt(1.0f - z * z);
    // Volume grows with the cube of the radius, so the cube root keeps points from crowding the
    // centre: a draw of 0.125 gives radius 0.5.
    const float radius = std::pow(DrawUnit(), kCubeRootExponent);
    result.x = ring * std::cos(angle) * radius;
    result.y = ring * std::sin(angle) * radius;
    result.z = z * radius;
}
