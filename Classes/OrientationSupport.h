#pragma once
// Conversions between interface orientations (1 portrait, 2 upside down,
// 3 landscape right, 4 landscape left), the rotations that carry the content
// between them, and screen orientations.
#include <cstdint>
#include "Platform/Shell/ShellAffineTransform.h"

class ShellView;
class ShellViewController;

// Identity for 1 and anything outside 1 to 4; a half turn for 2, a quarter
// turn for 3, a quarter turn back for 4.
ShellAffineTransform TransformForOrientation(int orientation);
// The rotation of `from` undone, then the rotation of `to`.
ShellAffineTransform TransformBetweenOrientations(int from, int to);
// The orientation the content has after the transform's rotation (a multiple
// of 90 degrees; anything else is a programming error). An orientation
// outside 1 to 4 is printed ("rotation unhandled") and kept.
int OrientationAfterTransform(int orientation, const ShellAffineTransform& transform);
// Turns a view the kit does not rotate into the orientation from the
// controller's: its transform and bounds follow.
void ApplyOrientationTransform(const ShellViewController& controller, ShellView& view, int64_t orientation);
