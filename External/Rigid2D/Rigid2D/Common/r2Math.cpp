/*
 * Solves and inverts the small matrices by determinants and moves sweeps through a step. Each
 * solver and inverse takes the reciprocal of the determinant only when it is not exactly zero, so
 * a singular matrix yields zeros and not a division by zero.
 */
#include "External/Rigid2D/Rigid2D/Common/r2Math.h"

r2Mat22 r2Mat22::GetInverse() const
{
    const float a = ex.x, b = ey.x, c = ex.y, d = ey.y;
    float det = a * d - b * c;
    if (det != 0.0f)
        det = 1.0f / det;
    r2Mat22 out;
    out.ex.x = det * d;
    out.ey.x = -det * b;
    out.ex.y = -det * c;
    out.ey.y = det * a;
    return out;
}

r2Vec2 r2Mat22::Solve(const r2Vec2& b) const
{
    const float a11 = ex.x, a12 = ey.x, a21 = ex.y, a22 = ey.y;
    float det = a11 * a22 - a12 * a21;
    if (det != 0.0f)
        det = 1.0f / det;
    return {det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x)};
}

r2Vec3 r2Mat33::Solve33(const r2Vec3& b) const
{
    float det = r2Dot(ex, r2Cross(ey, ez));
    if (det != 0.0f)
        det = 1.0f / det;
    // Cramer's rule: each component is the determinant with b in place of one column.
    return {det * r2Dot(b, r2Cross(ey, ez)), det * r2Dot(ex, r2Cross(b, ez)), det * r2Dot(ex, r2Cross(ey, b))};
}

r2Vec2 r2Mat33::Solve22(const r2Vec2& b) const
{
    const float a11 = ex.x, a12 = ey.x, a21 = ex.y, a22 = ey.y;
    float det = a11 * a22 - a12 * a21;
    if (det != 0.0f)
        det = 1.0f / det;
    return {det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x)};
}

void r2Mat33::GetInverse22(r2Mat33* out) const
{
    const float a = ex.x, b = ey.x, c = ex.y, d = ey.y;
    float det = a * d - b * c;
    if (det != 0.0f)
        det = 1.0f / det;
    out->ex = r2Vec3(det * d, -det * c, 0.0f);
    out->ey = r2Vec3(-det * b, det * a, 0.0f);
    out->ez = r2Vec3(0.0f, 0.0f, 0.0f);
}

void r2Mat33::GetSymInverse33(r2Mat33* out) const
{
    float det = r2Dot(ex, r2Cross(ey, ez));
    if (det != 0.0f)
        det = 1.0f / det;
    // Only the diagonal and the entries above it are read here, so the matrix must be symmetric.
    // The copies also allow out to be this matrix.
    const float a11 = ex.x, a12 = ey.x, a13 = ez.x;
    const float a22 = ey.y, a23 = ez.y;
    const float a33 = ez.z;
    out->ex.x = det * (a22 * a33 - a23 * a23);
    out->ex.y = det * (a13 * a23 - a12 * a33);
    out->ex.z = det * (a12 * a23 - a13 * a22);
    out->ey.x = out->ex.y;
    out->ey.y = det * (a11 * a33 - a13 * a13);
    out->ey.z = det * (a13 * a12 - a11 * a23);
    out->ez.x = out->ex.z;
    out->ez.y = out->ey.z;
    out->ez.z = det * (a11 * a22 - a12 * a12);
}

void r2Sweep::GetTransform(r2Transform* xf, float beta) const
{
    xf->p = (1.0f - beta) * c0 + beta * c;
    xf->q.Set((1.0f - beta) * a0 + beta * a);
    // Until here p is the centre of mass; the offset to the origin needs the rotation set above.
    xf->p -= r2Mul(xf->q, localCenter);
}

void r2Sweep::Advance(float alpha)
{
    // Rescales alpha to the sweep still left: going from 0.5 to 0.75 gives beta 0.5. alpha0 must
    // be below 1.
    const float beta = (alpha - alpha0) / (1.0f - alpha0);
    c0 += beta * (c - c0);
    a0 += beta * (a - a0);
    alpha0 = alpha;
}

void r2Sweep::Normalize()
{
    constexpr float kTwoPi = 2.0f * r2::kPi;
    // Both angles lose the same whole turns, which keeps the rotation between them. An a0 of 7
    // becomes about 0.717, while a may end outside the range.
    const float d = kTwoPi * std::floor(a0 / kTwoPi);
    a0 -= d;
    a -= d;
}
