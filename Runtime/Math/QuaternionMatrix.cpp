// Conversions between quaternions and rotation matrices, and spherical interpolation.
#include <cmath>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// Writes the nine rotation elements through set(row, column, value).
template <class Setter>
void WriteRotation(const Quaternionf& q, Setter set)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    set(0, 0, 1.0f - (q.y * y2 + q.z * z2));
    set(1, 0, q.x * y2 + q.w * z2);
    set(2, 0, q.x * z2 - q.w * y2);
    set(0, 1, q.x * y2 - q.w * z2);
    set(1, 1, 1.0f - (q.x * x2 + q.z * z2));
    set(2, 1, q.y * z2 + q.w * x2);
    set(0, 2, q.x * z2 + q.w * y2);
    set(1, 2, q.y * z2 - q.w * x2);
    set(2, 2, 1.0f - (q.x * x2 + q.y * y2));
}

// Shoemake's method on a 3x3 block read through get(row, column).
template <class Getter>
Quaternionf BlockToQuaternion(Getter m)
{
    float q[4]; // x, y, z, w
    // For a unit quaternion the trace is 4w² - 1, so a positive trace means |w| > 0.5 and the
    // division by r below stays well conditioned.
    const float trace = m(0, 0) + m(1, 1) + m(2, 2);
    if (trace > 0.0f)
    {
        const float r = std::sqrt(trace + 1.0f);
        const float s = 0.5f / r;
        q[3] = r * 0.5f;
        q[0] = (m(2, 1) - m(1, 2)) * s;
        q[1] = (m(0, 2) - m(2, 0)) * s;
        q[2] = (m(1, 0) - m(0, 1)) * s;
    }
    else
    {
        constexpr int kNext[3] = {1, 2, 0};
        // Picks the largest diagonal element, whose component is then the largest of x, y and z.
        // With trace <= 0 that component is at least 0.5 in size for a true rotation, so r is at
        // least about 1. A half turn about x has diagonal (1, -1, -1): i = 0, r = 2, q[0] = 1.
        int i = m(0, 0) < m(1, 1) ? 1 : 0;
        if (m(2, 2) > m(i, i))
            i = 2;
        const int j = kNext[i];
        const int k = kNext[j];
        const float r = std::sqrt(m(i, i) - m(j, j) - m(k, k) + 1.0f);
        const float s = 0.5f / r;
        q[i] = r * 0.5f;
        q[3] = (m(k, j) - m(j, k)) * s;
        q[j] = (m(j, i) + m(i, j)) * s;
        q[k] = (m(k, i) + m(i, k)) * s;
    }
    // Takes out the length error left by rounding or a slightly non-orthogonal matrix.
    return Normalize(Quaternionf(q[0], q[1], q[2], q[3]));
}
} // namespace

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out)
{
    // WriteRotation fills just the nine rotation elements, so the fourth row and column must come
    // from here.
    out = Matrix4x4f::identity;
    WriteRotation(q, [&out](int r, int c, float v) { out.Get(r, c) = v; });
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out)
{
    WriteRotation(q, [&out](int r, int c, float v) { out.Get(r, c) = v; });
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& out)
{
    out = BlockToQuaternion([&m](int r, int c) { return m.Get(r, c); });
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& out)
{
    out = BlockToQuaternion([&m](int r, int c) { return m.Get(r, c); });
}

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    float d = Dot(q1, q2);
    Quaternionf target = q2;
    // q and -q are the same rotation; flipping one end when the dot product is negative selects
    // the shorter arc.
    if (d < 0.0f)
    {
        target = -q2;
        d = -d;
    }
    // Near d = 1 the sine of the angle goes to 0 and the division would blow up, so closer pairs
    // use a normalised linear blend.
    if (d < 0.95f)
    {
        const float angle = std::acos(d);
        return (q1 * std::sin((1.0f - t) * angle) + target * std::sin(t * angle)) / std::sin(angle);
    }
    return Normalize(q1 + (target - q1) * t);
}
