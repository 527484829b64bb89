/*
 * Derives a set of time vectors from one time in seconds, keeps them in a single global and copies
 * them to the graphics device's built-in vectors. The global is written even when no device
 * exists, so the getter works without one. The getter returns a reference to the live values,
 * which the next set overwrites, and no lock guards them.
 */
#include "Runtime/Shaders/ShaderTimeValues.h"
#include <algorithm>
#include <cmath>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/MathConstants.h"

namespace
{
constexpr float kMinimumDelta = 0.005f;
constexpr float kMaximumDelta = 0.2f;
// "_Time" and the five vectors after it in the device's built-in table.
constexpr int kBuiltinVectorTime = 75;

constinit ShaderTimeValues gShaderTimeValues{};

Vector4f TimeVector(float t)
{
    return Vector4f(t * 0.05f, t, t * 2.0f, t * 3.0f);
}
} // namespace

const ShaderTimeValues& GetShaderTimeValues()
{
    return gShaderTimeValues;
}

void SetBuiltinTimeValues(float t)
{
    const TimeManager* time = GetTimeManagerPtr();
    // Only t is replaced here. The deltas below come from the time manager even when the caller
    // passes its own t.
    if (t < 0.0f)
        t = time ? static_cast<float>(time->GetTimeSinceLevelLoad()) : 0.0f;
    const float delta = time ? time->GetDeltaTime() : 0.0f;
    const float smooth = time ? time->GetSmoothDeltaTime() : 0.0f;

    ShaderTimeValues& values = gShaderTimeValues;
    values.time = TimeVector(t);
    values.lastTime = TimeVector(t - delta);
    values.sinTime = Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
    values.cosTime = Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
    values.piModTime = Vector4f(std::fmod(t, kPi), std::fmod(t * 2.0f, kPi), std::fmod(t * 3.0f, kPi), std::fmod(t * 4.0f, kPi));
    // The lower bound keeps the reciprocals finite: a delta of 0 becomes 0.005 with 1/dt = 200,
    // and a delta of 1 s becomes 0.2 with 1/dt = 5. lastTime above uses the unclamped delta.
    const float clampedDelta = std::clamp(delta, kMinimumDelta, kMaximumDelta);
    const float clampedSmooth = std::clamp(smooth, kMinimumDelta, kMaximumDelta);
    values.deltaTime = Vector4f(clampedDelta, 1.0f / clampedDelta, clampedSmooth, 1.0f / clampedSmooth);

    if (!IsGfxDeviceCreated())
        return;
    GfxBuiltinParams& builtins = GetGfxDevice().GetBuiltinParamsForWrite();
    // The order here is the slot order: time goes to vector 75, deltaTime to vector 80.
    const Vector4f* ordered[] = {&values.time, &values.lastTime, &values.sinTime, &values.cosTime, &values.piModTime, &values.deltaTime};
    for (int i = 0; i < 6; ++i)
        builtins.vectors[kBuiltinVectorTime + i] = *ordered[i];
    builtins.dirty = true;
}
