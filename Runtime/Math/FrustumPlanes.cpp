/*
 * Reads the clip-space inequalities straight off the matrix rows: -w <= x becomes w + x >= 0, so a
 * plane is row 3 plus or minus the row of its axis.
 */
#include "Runtime/Math/FrustumPlanes.h"
#include <cmath>
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Row 3 plus or minus another row, scaled to a unit normal (a null normal stays as it is).
Plane CombineClipRows(const Matrix4x4f& m, int row, float sign)
{
    const Vector3f normal(m.Get(3, 0) + sign * m.Get(row, 0), m.Get(3, 1) + sign * m.Get(row, 1), m.Get(3, 2) + sign * m.Get(row, 2));
    const float distance = m.Get(3, 3) + sign * m.Get(row, 3);
    const float length = Magnitude(normal);
    // Written as a negation so that a NaN length skips the division too.
    if (!(length > 0.0f))
        return Plane(normal, distance);
    // The distance is scaled as well: normal length 2 and distance 4 give 2.
    return Plane(normal / length, distance / length);
}
} // namespace

void ExtractProjectionPlanes(const Matrix4x4f& worldToClip, Plane outPlanes[6])
{
    outPlanes[0] = CombineClipRows(worldToClip, 0, 1.0f);
    outPlanes[1] = CombineClipRows(worldToClip, 0, -1.0f);
    outPlanes[2] = CombineClipRows(worldToClip, 1, 1.0f);
    outPlanes[3] = CombineClipRows(worldToClip, 1, -1.0f);
    outPlanes[4] = CombineClipRows(worldToClip, 2, 1.0f);
    outPlanes[5] = CombineClipRows(worldToClip, 2, -1.0f);
}
