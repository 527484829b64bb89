/*
 * Adapts script calls to the engine's maths functions, adding the clamping, normalising and
 * fallbacks that scripts rely on. Results are written through the reference passed in, and
 * degenerate input to the Euler, axis and look conversions yields the identity instead of a
 * division by a tiny length. No state is kept here; the one side effect is the log entry for a
 * zero look direction.
 */
#include "Runtime/Math/MathScripting.h"
#include <cmath>
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Scripts see the log entry of a zero look direction at this source location.
constexpr const char kLookRotationLogFile[] = "Runtime/Math/MathScripting";
constexpr int32_t kLookRotationLogLine = 85;
constexpr float kLookDirectionThreshold = 1e-05f;
} // namespace

float MathScripting::GammaToLinearSpace(float value)
{
    // The leading :: selects the global function; without it the call would find this one and
    // recurse without end.
    return ::GammaToLinearSpace(value);
}

float MathScripting::PerlinNoise(float x, float y)
{
    // Noise of -0.69 maps to 0, 0.793 to 1, and 0 to about 0.465.
    return (PerlinNoise2D(x, y) + 0.69f) / 1.483f;
}

void MathScripting::Inverse_Injected(const Quaternionf& rotation, Quaternionf& result)
{
    result = Conjugate(rotation);
}

void MathScripting::Slerp_Injected(const Quaternionf& a, const Quaternionf& b, float t, Quaternionf& result)
{
    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    result = Slerp(a, b, t);
}

void MathScripting::Internal_FromEulerRad_Injected(const Vector3f& euler, Quaternionf& result)
{
    result = EulerToQuaternion(euler, kOrderZXY);
}

void MathScripting::Internal_ToEulerRad_Injected(const Quaternionf& rotation, Vector3f& result)
{
    const float length = Magnitude(rotation);
    const Quaternionf unit = length < 1e-05f ? Quaternionf::identity : rotation / length;
    result = QuaternionToEuler(unit, kOrderZXY);
}

void MathScripting::AngleAxis_Injected(float angle, const Vector3f& axis, Quaternionf& result)
{
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // The negated comparison also sends a NaN length to the identity.
    if (!(length > 1e-06f))
    {
        result = Quaternionf::identity;
        return;
    }
    const float halfAngle = angle / 360.0f * 2.0f * 3.14159274f * 0.5f;
    // Dividing by length here normalises the axis. An angle of 90 gives a halfAngle of about
    // 0.785.
    const float s = std::sin(halfAngle) / length;
    result = Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(halfAngle));
}

void MathScripting::LookRotation_Injected(const Vector3f& forward, const Vector3f& upwards, Quaternionf& result)
{
    result = Quaternionf::identity;
    if (LookRotationToQuaternion(forward, upwards, result))
        return;
    const float forwardLength = Magnitude(forward);
    // The threshold equals the limit in LookRotationToMatrix, so a forward above it was refused
    // because of upwards, and the shortest arc can do without upwards.
    if (forwardLength > kLookDirectionThreshold)
    {
        result = FromToRotation(Vector3f(0.0f, 0.0f, 1.0f), forward / forwardLength);
        return;
    }
    result = Quaternionf::identity;
    SubmitLogEntry(MakeLogEntry("Look rotation viewing vector is zero", kLogModeLog, kLookRotationLogFile,
                                kLookRotationLogLine));
}
