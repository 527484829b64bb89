// Euler angles in the six rotation orders.
#include <algorithm>
#include <cmath>
#include "Runtime/Math/EulerOrderTable.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// The unsigned cast turns a negative value into a very large one, so a single comparison rejects
// both ends.
bool IsValidOrder(RotationOrder order)
{
    return static_cast<unsigned>(order) < kRotationOrderCount;
}

// The angle is in radians and is halved because a quaternion applies its half angle twice: pi
// about x gives roughly (1, 0, 0, 0).
Quaternionf AxisQuaternion(int axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    const float c = std::cos(angle * 0.5f);
    return Quaternionf(axis == 0 ? s : 0.0f, axis == 1 ? s : 0.0f, axis == 2 ? s : 0.0f, c);
}

// Axes of the product q_a q_b q_c per order (the rightmost is applied first).
constexpr int kProductAxes[6][3] = {{2, 1, 0}, {1, 2, 0}, {0, 2, 1}, {2, 0, 1}, {1, 0, 2}, {0, 1, 2}};

void ComputeTerms(const Quaternionf& q, float terms[kEulerTermCount])
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, ww = q.w * q.w;
    terms[kTermSquaresX] = ww + xx - yy - zz;
    terms[kTermSquaresY] = ww - xx + yy - zz;
    terms[kTermSquaresZ] = ww - xx - yy + zz;
    terms[kTermS] = q.x * q.z + q.y * q.w;
    terms[kTermC] = q.x * q.z - q.y * q.w;
    terms[kTermA] = q.x * q.y + q.z * q.w;
    terms[kTermL] = q.x * q.y - q.z * q.w;
    terms[kTermK] = q.y * q.z + q.x * q.w;
    terms[kTermI] = q.y * q.z - q.x * q.w;
    terms[kTermH] = q.x * q.w - q.y * q.z;
    terms[kTermT] = q.y * q.w - q.x * q.z;
    terms[kTermB] = q.z * q.w - q.x * q.y;
}

float ClampedAsin(float s)
{
    // Rounding can push a sine slightly past 1 near a quarter turn, where asin would return NaN.
    return std::asin(std::clamp(s, -1.0f, 1.0f));
}

float EvaluateAngle(const EulerAngleFormula& f, const float terms[kEulerTermCount])
{
    // The terms hold half of a sine. A 30 degree turn about y has y * w = 0.25, which doubles to
    // 0.5, and asin gives 30 degrees back. The arcsine forms need a unit quaternion, while atan2
    // depends only on a ratio.
    const float n = 2.0f * terms[f.numerator];
    switch (f.kind)
    {
    case kAngleAtan2: return std::atan2(n, terms[f.denominator]);
    case kAngleAsin: return ClampedAsin(n);
    case kAngleNegatedAsin: return -ClampedAsin(n);
    }
    return 0.0f;
}
} // namespace

Quaternionf EulerToQuaternion(const Vector3f& angles, RotationOrder order)
{
    if (!IsValidOrder(order))
        return Quaternionf::identity;
    const int* axes = kProductAxes[order];
    // The angles are indexed by axis, not by position in the product: order 0 multiplies z, y, x,
    // yet still reads angles[0] for x.
    return AxisQuaternion(axes[0], angles[axes[0]]) * AxisQuaternion(axes[1], angles[axes[1]]) *
           AxisQuaternion(axes[2], angles[axes[2]]);
}

Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order)
{
    if (!IsValidOrder(order))
        return Vector3f::zero;
    const EulerOrderFormulas& formulas = kEulerOrderFormulas[order];
    float terms[kEulerTermCount];
    ComputeTerms(q, terms);

    Vector3f angles;
    // All three are computed before the lock check because the locked case keeps the middle angle
    // from here and replaces only the other two.
    for (int axis = 0; axis < 3; ++axis)
        angles[axis] = EvaluateAngle(formulas.angle[axis], terms);
    // The threshold is a sine of 0.999998, so the locked form takes over within about 0.11 degrees
    // of a quarter turn.
    if (std::fabs(terms[formulas.lock]) < kEulerLockThreshold)
        return angles;

    // Gimbal lock: the first-applied angle is 0 and the last-applied one takes the whole remaining turn.
    const EulerTerm* n = formulas.lockedNumerator;
    const EulerTerm* d = formulas.lockedDenominator;
    angles[formulas.firstAxis] = 0.0f;
    angles[formulas.lastAxis] = std::atan2(terms[n[0]] * terms[n[1]] + terms[n[2]] * terms[n[3]],
                                           terms[d[0]] * terms[d[1]] - terms[d[2]] * terms[d[3]]);
    return angles;
}
