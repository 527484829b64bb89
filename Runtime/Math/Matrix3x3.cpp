/*
 * Edits a matrix in place and returns it, so that calls can be chained.
 */
#include "Runtime/Math/Matrix3x3.h"
#include <utility>
#include "Runtime/Math/Matrix4x4.h"

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::FromMatrix4x4(const Matrix4x4f& matrix)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = matrix.Get(r, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::Scale(const Vector3f& scale)
{
    // Column c takes scale[c], as if multiplied on the right by a diagonal matrix, so the scale
    // acts on a vector before the old matrix does.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) *= scale[c];
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

Matrix3x3f& Matrix3x3f::Multiply(const Matrix3x3f& other)
{
    // Old elements of each row are still needed after column 0 is overwritten. other is not
    // copied, so it must be a different matrix.
    const Matrix3x3f lhs = *this;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = lhs.Get(r, 0) * other.Get(0, c) + lhs.Get(r, 1) * other.Get(1, c) + lhs.Get(r, 2) * other.Get(2, c);
    return *this;
}
