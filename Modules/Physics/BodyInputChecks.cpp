/*
 * Each Accept function returns true silently for a usable value; otherwise it logs one error with
 * the body's instance ID and returns false, and the caller must then skip its write.
 */
#include "Modules/Physics/BodyInputChecks.h"
#include <cmath>
#include <cstdio>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/LogAssert.h"

namespace BodyInputChecksDetail
{
const char kBodyInputChecksFile[] = "Modules/Physics/Rigidbody";

void LogBodyError(const char* message, const Object& body)
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, kBodyInputChecksFile, __LINE__);
    entry.instanceID = body.GetInstanceID();
    SubmitLogEntry(entry);
}

void LogNotFinite(const char* what, const Object& body)
{
    char text[256];
    // snprintf cuts the text to fit, so a long `what` cannot overrun the buffer.
    std::snprintf(text, sizeof(text), "%s is not finite; the body keeps its old value.", what);
    LogBodyError(text, body);
}
} // namespace BodyInputChecksDetail

using namespace BodyInputChecksDetail;

bool IsUnitQuaternion(const Quaternionf& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    // The tolerance lets rounding errors through: a length of 1.005 passes and 1.02 fails. An
    // all-zero quaternion has length 0 and is refused.
    return std::fabs(Magnitude(q) - 1.0f) < 0.01f;
}

bool AcceptFiniteBodyVector(const Vector3f& v, const char* what, const Object& body)
{
    if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))
        return true;
    LogNotFinite(what, body);
    return false;
}

bool AcceptFiniteBodyValue(float value, const char* what, const Object& body)
{
    if (std::isfinite(value))
        return true;
    LogNotFinite(what, body);
    return false;
}

bool AcceptBodyRotation(const Quaternionf& q, const Object& body)
{
    if (IsUnitQuaternion(q))
        return true;
    LogBodyError("Rotation quaternions must be unit length.", body);
    return false;
}
