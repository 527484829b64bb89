/*
 * Turns a quaternion into three angles with one four-lane arc tangent. The component products go
 * into a table of terms, from which the formulas of the rotation order pick a numerator and
 * denominator per axis; arcsines are rewritten as arc tangents to share that call. Near gimbal
 * lock two axes get replacement pairs first. A unit q is needed, because its scale cancels in the
 * ratios but not in the arcsines or the lock test.
 */
#include "Runtime/Math/Simd/QuaternionToEulerSimd.h"
#include "Runtime/Math/EulerOrderTable.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Simd/Float4Approx.h"

using namespace math4;

namespace
{
constexpr float kHalfPi = 1.57079632679489661923f;
// (2 x 0.499999)^2 with the margin of the four-lane products.
constexpr float kLockSquare = 0.99999595f;
constexpr float kTiny = 1e-30f;

float4 Sqrt(float4 a)
{
    // The floor keeps Rsqrt finite at zero, so Sqrt(0) is 0 times about 1e15, not 0 times
    // infinity.
    return a * Rsqrt(Max(a, Splat(kTiny)));
}
} // namespace

// The ratio stays in [0, 1]; the fold must precede the mirroring for negative x, and y's sign
// comes last. For y = 2, x = -1: atan(0.5) = 0.4636, folded 1.1071, mirrored 2.0345. Both zero
// give 0.
float4 Atan2SIMD(float4 y, float4 x)
{
    const float4 ax = Abs(x), ay = Abs(y);
    const float4 smaller = Min(ax, ay), larger = Max(ax, ay);
    // |r| > 1 is folded to pi/2 - atan(1/r).
    float4 angle = AtanPolynomial(smaller * Rcp(Max(larger, Splat(kTiny))));
    angle = Select(Less(ax, ay), Splat(kHalfPi) - angle, angle);
    angle = Select(Less(x, Zero()), Splat(kPi) - angle, angle);
    return Xor(angle, SignBits(y));
}

float4 QuaternionToEulerSIMD(float4 q, RotationOrder order)
{
    // As unsigned, a negative order becomes huge, so one comparison guards both ends of the table.
    if (static_cast<unsigned>(order) >= kRotationOrderCount)
        return Zero();
    const EulerOrderFormulas& formulas = kEulerOrderFormulas[order];

    // The products of the components, three lanes at a time, in the order of EulerTerm.
    const float4 squares = q * q;
    const float4 all = Shuffle<3, 3, 3, 3>(squares) - Shuffle<0, 0, 0, 0>(squares) - Shuffle<1, 1, 1, 1>(squares) -
                       Shuffle<2, 2, 2, 2>(squares);
    // Lane 0 becomes ww + xx - yy - zz; lanes 1 and 2 likewise keep yy and zz positive.
    const float4 wxyz = all + squares * Splat(2.0f); // (a, b, c, -)
    const float4 pairs = Shuffle<0, 0, 1, 3>(q) * Shuffle<2, 1, 2, 3>(q);   // (xz, xy, yz, -)
    const float4 withW = Shuffle<1, 2, 0, 3>(q) * Shuffle<3, 3, 3, 3>(q);   // (yw, zw, xw, -)
    const float4 sums = pairs + withW;                                       // (S, A, K, -)
    const float4 differences = pairs - withW;                                // (C, L, I, -)
    float terms[16];
    Store(terms + kTermSquaresX, wxyz);
    Store(terms + kTermS, sums);
    Store(terms + kTermC, differences);
    Store(terms + kTermT, -differences); // (T, B, H, -)

    float numerator[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float denominator[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float arcsine[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int axis = 0; axis < 3; ++axis)
    {
        const EulerAngleFormula& f = formulas.angle[axis];
        const float doubled = 2.0f * terms[f.numerator];
        numerator[axis] = f.kind == kAngleNegatedAsin ? -doubled : doubled;
        if (f.kind == kAngleAtan2)
            denominator[axis] = terms[f.denominator];
        else
            arcsine[axis] = 1.0f;
    }

    const float lock = 2.0f * terms[formulas.lock];
    // Squaring catches both signs: 0.999999 and -0.999999 both enter the branch.
    if (lock * lock >= kLockSquare)
    {
        const float4 n = Set(terms[formulas.lockedNumerator[0]], terms[formulas.lockedNumerator[2]],
                             terms[formulas.lockedDenominator[0]], terms[formulas.lockedDenominator[2]]) *
                         Set(terms[formulas.lockedNumerator[1]], terms[formulas.lockedNumerator[3]],
                             terms[formulas.lockedDenominator[1]], terms[formulas.lockedDenominator[3]]);
        // The pair (0, 1) makes the first angle 0, and the last axis takes up the combined turn.
        numerator[formulas.firstAxis] = 0.0f;
        denominator[formulas.firstAxis] = 1.0f;
        numerator[formulas.lastAxis] = GetLane<0>(n) + GetLane<1>(n);
        denominator[formulas.lastAxis] = GetLane<2>(n) - GetLane<3>(n);
    }

    // asin(s) = atan2(s, sqrt(1 - s^2)) with s clamped to [-1, 1].
    const float4 isArcsine = Less(Zero(), Load(arcsine));
    float4 y = Load(numerator);
    // Without the clamp, rounding to s = 1.0000001 would make 1 - s * s negative, and Sqrt would
    // return a huge negative x, giving an angle near pi instead of pi/2.
    const float4 s = Max(Splat(-1.0f), Min(Splat(1.0f), y));
    y = Select(isArcsine, s, y);
    const float4 x = Select(isArcsine, Sqrt(Splat(1.0f) - s * s), Load(denominator));
    const float4 angles = Atan2SIMD(y, x);
    return Select(Less(Zero(), Set(1.0f, 1.0f, 1.0f, 0.0f)), angles, Zero());
}
