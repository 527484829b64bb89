#pragma once
// The built-in shader time values that every shader may read, kept here and
// in the graphics device's built-in vectors ("_Time", "_LastTime",
// "_SinTime", "_CosTime", "_PiTime", "quarn_DeltaTime").
#include "Runtime/Math/Vector4.h"

struct ShaderTimeValues
{
    Vector4f time;          // (t/20, t, 2t, 3t)
    Vector4f lastTime;      // the same for t minus the frame's delta
    Vector4f sinTime;       // sin(t/8), sin(t/4), sin(t/2), sin(t)
    Vector4f cosTime;       // cos of the same
    Vector4f piModTime;     // t, 2t, 3t, 4t, each modulo pi
    Vector4f deltaTime;     // (dt, 1/dt, smooth dt, 1/smooth dt), dt within 0.005 .. 0.2
};

const ShaderTimeValues& GetShaderTimeValues();
// t in seconds; a negative t means the time manager's time since the last
// scene load (0 without a time manager). Marks the device's built-in values
// changed.
void SetBuiltinTimeValues(float t);
