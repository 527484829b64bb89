/*
 * Converts between interface orientations 1 to 4 and rotations, and uses this to turn a view along
 * with its bounds. Orientation 1, like any unknown value, has no rotation.
 */
#include "Classes/OrientationSupport.h"
#include <cmath>
#include <cstdio>
#include "Classes/QuarnViewController.h"
#include "Platform/Shell/ShellAssert.h"
#include "Platform/Shell/ShellView.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 57.29577951308232;

// The orientations after a turn, indexed by orientation - 1.
constexpr int kAfterQuarterTurn[4] = {3, 4, 2, 1};
constexpr int kAfterQuarterTurnBack[4] = {4, 3, 1, 2};
constexpr int kAfterHalfTurn[4] = {2, 1, 4, 3};
} // namespace

ShellAffineTransform TransformForOrientation(int orientation)
{
    switch (orientation)
    {
        case 2: return ShellAffineTransform::Rotation(kPi);
        case 3: return ShellAffineTransform::Rotation(kPi / 2.0);
        case 4: return ShellAffineTransform::Rotation(-kPi / 2.0);
        default: return ShellAffineTransform::Identity();
    }
}

ShellAffineTransform TransformBetweenOrientations(int from, int to)
{
    // Undoes the first rotation, then applies the second: from 3 to 4 is -90 and again -90, a half
    // turn.
    return TransformForOrientation(from).Inverted().Concat(TransformForOrientation(to));
}

int OrientationAfterTransform(int orientation, const ShellAffineTransform& transform)
{
    // Rounding absorbs floating-point error, so that the exact comparisons below work. A half turn
    // may come out as 180 or -180.
    const int rotDeg = static_cast<int>(std::round(std::atan2(transform.b, transform.a) * kDegreesPerRadian));
    if (rotDeg == 0)
        return orientation;
    ShellAssert(rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180,
                "OrientationAfterTransform: rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
    if (orientation < 1 || orientation > 4)
    {
        std::printf("rotation unhandled: %d\n", rotDeg);
        return orientation;
    }
    if (rotDeg == 90)
        return kAfterQuarterTurn[orientation - 1];
    if (rotDeg == -90)
        return kAfterQuarterTurnBack[orientation - 1];
    return kAfterHalfTurn[orientation - 1];
}

void ApplyOrientationTransform(const ShellViewController& controller, ShellView& view, int64_t orientation)
{
    const ShellAffineTransform turn =
        TransformBetweenOrientations(static_cast<int>(ClampedInterfaceOrientation(controller)), static_cast<int>(orientation));
    // The change from the old transform to the new one, so it must be computed before
    // SetTransform. For a quarter turn a and d are about 0, and bounds of 320 by 480 become 480 by
    // 320; fabs drops the sign the rotation brings.
    const ShellAffineTransform m = view.GetTransform().Inverted().Concat(turn);
    const double w = view.GetBoundsWidth();
    const double h = view.GetBoundsHeight();
    view.SetTransform(turn);
    view.SetBounds(std::fabs(w * m.a + h * m.c), std::fabs(w * m.b + h * m.d));
}
