// Look rotations and the rotation between two directions.
#include <cmath>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
void SetColumns(Matrix3x3f& m, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const Vector3f columns[3] = {x, y, z};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m.Get(r, c) = columns[c][r];
}
} // namespace

// z follows forward exactly and up only steers the roll about it. A forward that is too short, or
// an up that is too short or nearly parallel to it, gives the identity and false.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& out)
{
    const float forwardLength = Magnitude(forward);
    if (forwardLength < 1e-5f)
    {
        out = Matrix3x3f::identity;
        return false;
    }
    const Vector3f z = forward / forwardLength;
    const Vector3f side = Cross(up, z);
    const float sideLength = Magnitude(side);
    if (sideLength < 1e-5f)
    {
        out = Matrix3x3f::identity;
        return false;
    }
    const Vector3f x = side / sideLength;
    const Vector3f y = Cross(z, x);
    // y is the cross product of two perpendicular unit vectors, so its squared length should be 1.
    // If rounding has moved it further than this, out keeps what the caller had in it.
    if (std::fabs(Dot(y, y) - 1.0f) > 1e-6f)
        return false;
    SetColumns(out, x, y, z);
    return true;
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& out)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, m))
        return false;
    MatrixToQuaternion(m, out);
    return true;
}

void FromToRotationMatrix(const Vector3f& from, const Vector3f& to, Matrix3x3f& out)
{
    // Both vectors must have unit length, because e is used as the cosine of the angle between
    // them.
    const float e = Dot(from, to);
    if (static_cast<double>(e) > 0.999999)
    {
        out = Matrix3x3f::identity;
        return;
    }
    if (static_cast<double>(e) < -0.999999)
    {
        // Nearly opposite: a half turn about an axis perpendicular to from.
        Vector3f left(0.0f, from.z, -from.y);
        // The first choice of left vanishes when from runs along x, so another perpendicular is
        // taken before normalising.
        if (from.y * from.y + from.z * from.z < 1e-6f)
            left = Vector3f(-from.z, 0.0f, from.x);
        left = Normalize(left);
        // up is the axis of the half turn: from = (0, 0, 1) gives left = (0, 1, 0), up = (1, 0, 0)
        // and the diagonal 1, -1, -1.
        const Vector3f up = Cross(left, from);
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                out.Get(r, c) = up[r] * up[c] - from[r] * from[c] - left[r] * left[c];
        return;
    }
    const Vector3f v = Cross(from, to);
    // With unit vectors h equals 1 / (1 + e), which would blow up near e = -1. Turning x to y has
    // e = 0, v = (0, 0, 1) and h = 1, a quarter turn about z.
    const float h = (1.0f - e) / Dot(v, v);
    const float hvx = h * v.x, hvz = h * v.z;
    const float hvxy = hvx * v.y, hvxz = hvx * v.z, hvyz = hvz * v.y;
    out.Get(0, 0) = e + hvx * v.x;
    out.Get(1, 1) = e + h * v.y * v.y;
    out.Get(2, 2) = e + hvz * v.z;
    out.Get(1, 0) = hvxy + v.z;
    out.Get(0, 1) = hvxy - v.z;
    out.Get(2, 0) = hvxz - v.y;
    out.Get(0, 2) = hvxz + v.y;
    out.Get(2, 1) = hvyz + v.x;
    out.Get(1, 2) = hvyz - v.x;
}

Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    FromToRotationMatrix(from, to, m);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}
