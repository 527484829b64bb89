// Scale held in a matrix: lossy per-axis scale and the scale classification.
#include <algorithm>
#include <cmath>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

Vector3f Matrix4x4f::GetLossyScale() const
{
    Vector3f scale(Magnitude(GetAxisX()), Magnitude(GetAxisY()), Magnitude(GetAxisZ()));
    Matrix3x3f block;
    block.FromMatrix4x4(*this);
    // Lengths cannot show which axis was flipped, so the sign goes to x: a scale of (1, -2, 3)
    // reads back as (-1, 2, 3).
    if (block.Determinant() < 0.0f)
        scale.x = -scale.x;
    return scale;
}

TransformScaleKind ClassifyMatrixScale(const Matrix4x4f& matrix, float epsilon)
{
    const float l0 = SqrMagnitude(matrix.GetAxisX());
    const float l1 = SqrMagnitude(matrix.GetAxisY());
    const float l2 = SqrMagnitude(matrix.GetAxisZ());
    const float smallest = std::min({l0, l1, l2});
    const float largest = std::max({l0, l1, l2});
    // The squared lengths are tested against the tolerance here, by design.
    if (smallest >= 1.0f - epsilon && largest <= 1.0f + epsilon)
        return kNoScaleTransform;
    if (smallest == 0.0f)
        return kNonUniformScaleTransform;
    // Only the ratio of longest to shortest axis counts here. With epsilon 0.02, three axes of
    // length 1.01 square to 1.0201, miss the test for no scale and end up uniform.
    if (std::sqrt(largest) / std::sqrt(smallest) < 1.0f + epsilon)
        return kUniformScaleTransform;
    return kNonUniformScaleTransform;
}

uint32_t ComputeTransformType(const Matrix4x4f& matrix, float epsilon)
{
    // The kinds 0 to 2 leave bit 2 free: a scale of (-1, 1, 1) gives 0 | 4 = 4.
    uint32_t type = static_cast<uint32_t>(ClassifyMatrixScale(matrix, epsilon));
    Matrix3x3f block;
    block.FromMatrix4x4(matrix);
    if (block.Determinant() < 0.0f)
        type |= 1u << 2;
    return type;
}
