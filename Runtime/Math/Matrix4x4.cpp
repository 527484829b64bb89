/*
 * Builds, combines and takes apart 4x4 transforms for column vectors, with translation in column
 * 3. The setters overwrite the matrix, while Scale and Translate multiply on the right, so their
 * effect comes before the existing transform. The projections look down -z and map near to -1 and
 * far to 1; AdjustDepthRange and ExtractFrustumExtents depend on that layout and tell the two
 * kinds of projection apart by the bottom row.
 */
#include "Runtime/Math/Matrix4x4.h"
#include <cmath>
#include <cstring>
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Simd/MatrixKernels.h"

namespace
{
Matrix4x4f& SetAll(Matrix4x4f& m, float value)
{
    for (float& element : m.m_Data)
        element = value;
    return m;
}

void SetColumn(Matrix4x4f& m, int column, const Vector3f& v, float w)
{
    m.Get(0, column) = v.x;
    m.Get(1, column) = v.y;
    m.Get(2, column) = v.z;
    m.Get(3, column) = w;
}
} // namespace

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& translation)
{
    *this = identity;
    SetColumn(*this, 3, translation, 1.0f);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& scale)
{
    SetAll(*this, 0.0f);
    Get(0, 0) = scale.x;
    Get(1, 1) = scale.y;
    Get(2, 2) = scale.z;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    return SetBasisAndPosition(Vector3f::zero, x, y, z);
}

// The transpose of SetBasis: for perpendicular unit axes this is the inverse rotation, taking a
// vector to its coordinates along x, y and z.
Matrix4x4f& Matrix4x4f::SetBasisRows(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    *this = identity;
    for (int c = 0; c < 3; ++c)
    {
        Get(0, c) = x[c];
        Get(1, c) = y[c];
        Get(2, c) = z[c];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasisAndPosition(const Vector3f& position, const Vector3f& x, const Vector3f& y,
                                            const Vector3f& z)
{
    SetColumn(*this, 0, x, 0.0f);
    SetColumn(*this, 1, y, 0.0f);
    SetColumn(*this, 2, z, 0.0f);
    SetColumn(*this, 3, position, 1.0f);
    return *this;
}

Matrix4x4f& Matrix4x4f::FromMatrix3x3(const Matrix3x3f& matrix)
{
    for (int c = 0; c < 3; ++c)
        SetColumn(*this, c, matrix.GetColumn(c), 0.0f);
    SetColumn(*this, 3, Vector3f::zero, 1.0f);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    QuaternionToMatrix(rotation, *this);
    SetColumn(*this, 3, position, 1.0f);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    SetTR(position, rotation);
    // Scaling the columns after the rotation is set makes the scale act first, along the unrotated
    // axes. Column 3 is left out, so the position is not scaled.
    for (int r = 0; r < 4; ++r)
    {
        Get(r, 0) *= scale.x;
        Get(r, 1) *= scale.y;
        Get(r, 2) *= scale.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
{
    // The inverse of "rotate, then move" is "move back, then rotate back". Translate acts before
    // the rotation already stored, which gives that order. The conjugate is the inverse only for a
    // unit quaternion.
    QuaternionToMatrix(Conjugate(rotation), *this);
    return Translate(-position);
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar)
{
    const float halfAngle = fovYDegrees * 0.5f * kPi / 180.0f;
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    // This has to follow SetPerspectiveCotan, which clears the matrix and puts the same cotangent
    // on both axes. A field of 90 degrees with aspect 2 gives 1 for y and 0.5 for x.
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotanHalfFov, float zNear, float zFar)
{
    SetAll(*this, 0.0f);
    // Negative when zFar is beyond zNear. Near 1 and far 3 give -2 and -3 in row 2: z = -1 becomes
    // (2 - 3) / 1 = -1, and z = -3 becomes (6 - 3) / 3 = 1.
    const float depth = zNear - zFar;
    Get(0, 0) = cotanHalfFov;
    Get(1, 1) = cotanHalfFov;
    Get(2, 2) = (zNear + zFar) / depth;
    Get(2, 3) = 2.0f * zNear * zFar / depth;
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetAll(*this, 0.0f);
    Get(0, 0) = 2.0f / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    // Near 1 and far 3 give -1 here and -2 in column 3, so z = -1 lands on -1 and z = -3 on 1.
    Get(2, 2) = -2.0f / (zFar - zNear);
    Get(0, 3) = -(left + right) / (right - left);
    Get(1, 3) = -(bottom + top) / (top - bottom);
    Get(2, 3) = -(zFar + zNear) / (zFar - zNear);
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetAll(*this, 0.0f);
    Get(0, 0) = 2.0f * zNear / (right - left);
    Get(1, 1) = 2.0f * zNear / (top - bottom);
    // The sideways shift sits in column 2, not 3, because it must grow with depth to survive the
    // division by w = -z. It is 0 for a symmetric window.
    Get(0, 2) = (left + right) / (right - left);
    Get(1, 2) = (bottom + top) / (top - bottom);
    Get(2, 2) = -(zFar + zNear) / (zFar - zNear);
    Get(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& scale)
{
    for (int r = 0; r < 4; ++r)
    {
        Get(r, 0) *= scale.x;
        Get(r, 1) *= scale.y;
        Get(r, 2) *= scale.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& translation)
{
    // Column 3 becomes the old matrix times (translation, 1). Row 3 is included, so the result
    // also holds for a projection. Only the element being written changes, so no copy is needed.
    for (int r = 0; r < 4; ++r)
        Get(r, 3) = Get(r, 0) * translation.x + Get(r, 1) * translation.y + Get(r, 2) * translation.z + Get(r, 3);
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    TransposeMatrix4x4(this, this);
    return *this;
}

Matrix4x4f& Matrix4x4f::AdjustDepthRange(float zNear, float zFar)
{
    // A bottom row of exactly 0, 0, 0, 1 leaves w at 1, which marks an orthographic matrix. Only
    // two elements of row 2 are rewritten below, so the window and its offset stay as they were.
    const bool orthographic = Get(3, 0) == 0.0f && Get(3, 1) == 0.0f && Get(3, 2) == 0.0f && Get(3, 3) == 1.0f;
    const float depth = zFar - zNear;
    if (orthographic)
    {
        Get(2, 2) = -2.0f / depth;
        Get(2, 3) = -(zNear + zFar) / depth;
    }
    else
    {
        Get(2, 2) = -(zNear + zFar) / depth;
        Get(2, 3) = -2.0f * zNear * zFar / depth;
    }
    return *this;
}

float Matrix4x4f::GetXAxisLength() const
{
    return Magnitude(GetAxisX());
}

void MultiplyMatrices4x4(Matrix4x4f& lhs, const Matrix4x4f& rhs)
{
    // The kernel writes to a separate matrix, so lhs is not overwritten while it is read, and rhs
    // may be the same object as lhs.
    Matrix4x4f product;
    MultiplyMatrices4x4Kernel(&lhs, &rhs, &product);
    lhs = product;
}

// Treats the bottom rows of a and b as 0, 0, 0, 1 without reading them, so it does not suit
// projections. out is filled while a and b are still being read and must be a different matrix
// from both.
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
        {
            float sum = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
            // Only column 3 of b has the implied 1 in its last row, so only there does a's
            // translation come in.
            if (c == 3)
                sum += a.Get(r, 3);
            out.Get(r, c) = sum;
        }
        out.Get(3, c) = c == 3 ? 1.0f : 0.0f;
    }
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
    {
        // Equal values pass even when infinite; a NaN fails both tests.
        if (!(a[i] == b[i] || std::fabs(a[i] - b[i]) <= epsilon))
            return false;
    }
    return true;
}

namespace
{
Vector3f ReadVector3(const unsigned char* p)
{
    // Strides are in bytes and may put a vector at any address; copying the bytes avoids an
    // unaligned float access.
    Vector3f v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

void WriteVector3(unsigned char* p, const Vector3f& v)
{
    std::memcpy(p, &v, sizeof(v));
}
} // namespace

void TransformPoints(const Matrix4x4f& matrix, const void* in, int inStride, void* out, int outStride, int count)
{
    const unsigned char* source = static_cast<const unsigned char*>(in);
    unsigned char* destination = static_cast<unsigned char*>(out);
    // The local copy keeps the matrix fixed even if the output is written over it. Each point is
    // read whole before it is written, so out may equal in when the strides match.
    const Matrix4x4f m = matrix;
    for (int i = 0; i < count; ++i, source += inStride, destination += outStride)
        WriteVector3(destination, m.MultiplyPoint3(ReadVector3(source)));
}

void TransformDirections(const Matrix4x4f& matrix, const void* in, int inStride, void* out, int outStride, int count)
{
    const unsigned char* source = static_cast<const unsigned char*>(in);
    unsigned char* destination = static_cast<unsigned char*>(out);
    // Taking the upper-left block drops the translation. Results are not normalised, so a scale in
    // the matrix changes their length.
    Matrix3x3f block;
    block.FromMatrix4x4(matrix);
    for (int i = 0; i < count; ++i, source += inStride, destination += outStride)
        WriteVector3(destination, block.MultiplyVector3(ReadVector3(source)));
}

FrustumExtents ExtractFrustumExtents(const Matrix4x4f& p)
{
    FrustumExtents e;
    const bool orthographic = p.Get(3, 0) == 0.0f && p.Get(3, 1) == 0.0f && p.Get(3, 2) == 0.0f && p.Get(3, 3) == 1.0f;
    if (orthographic)
    {
        // Solves the SetOrtho mapping for the clip values -1 and 1. With -1 and -2 in row 2, near
        // is (-2 + 1) / -1 = 1 and far is (-2 - 1) / -1 = 3.
        e.zNear = (p.Get(2, 3) + 1.0f) / p.Get(2, 2);
        e.zFar = (p.Get(2, 3) - 1.0f) / p.Get(2, 2);
        e.left = (-1.0f - p.Get(0, 3)) / p.Get(0, 0);
        e.right = (1.0f - p.Get(0, 3)) / p.Get(0, 0);
        e.bottom = (-1.0f - p.Get(1, 3)) / p.Get(1, 1);
        e.top = (1.0f - p.Get(1, 3)) / p.Get(1, 1);
        return e;
    }
    // Undoes the perspective depth terms: -2 and -3 in row 2 give near = -3 / -3 = 1 and far = -3
    // / -1 = 3. zNear has to come first, because the four sides below are measured on the near
    // plane and scale with it.
    e.zNear = p.Get(2, 3) / (p.Get(2, 2) - 1.0f);
    e.zFar = p.Get(2, 3) / (p.Get(2, 2) + 1.0f);
    e.left = (p.Get(0, 2) - 1.0f) * e.zNear / p.Get(0, 0);
    e.right = (p.Get(0, 2) + 1.0f) * e.zNear / p.Get(0, 0);
    e.bottom = (p.Get(1, 2) - 1.0f) * e.zNear / p.Get(1, 1);
    e.top = (p.Get(1, 2) + 1.0f) * e.zNear / p.Get(1, 1);
    return e;
}
