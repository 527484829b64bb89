/*
 * Stateless arithmetic that turns collider settings and a scale into shape sizes, raising values
 * that are too small to a minimum.
 */
#include "Modules/Physics/PrimitiveColliderSizes.h"
#include <algorithm>
#include <cmath>

namespace PrimitiveColliderSizesDetail
{
constexpr float kMinimumBoxHalfExtent = 1.1920929e-7f;
constexpr float kMinimumRoundSize = 1e-5f;

float LargestAbsolute(float a, float b)
{
    return std::max(std::fabs(a), std::fabs(b));
}
} // namespace PrimitiveColliderSizesDetail

using namespace PrimitiveColliderSizesDetail;

Vector3f ComputeBoxHalfExtents(const Vector3f& size, const Vector3f& scale, bool& negative)
{
    const Vector3f product(scale.x * size.x, scale.y * size.y, scale.z * size.z);
    // The signs are read before the absolute values remove them: size (2, 2, 2) with scale (-1, 1,
    // 1) gives half extents of 1 and `negative` true.
    negative = product.x < 0.0f || product.y < 0.0f || product.z < 0.0f;
    return Vector3f(std::max(std::fabs(product.x * 0.5f), kMinimumBoxHalfExtent), std::max(std::fabs(product.y * 0.5f), kMinimumBoxHalfExtent),
                    std::max(std::fabs(product.z * 0.5f), kMinimumBoxHalfExtent));
}

float ComputeSphereRadius(float radius, const Vector3f& scale)
{
    const float largest = LargestAbsolute(LargestAbsolute(scale.x, scale.y), scale.z);
    return std::max(std::fabs(radius * largest), kMinimumRoundSize);
}

CapsuleShapeSize ComputeCapsuleSize(float radius, float height, int32_t direction, const Vector3f& scale)
{
    const int32_t axis = direction >= 0 && direction <= 2 ? direction : 0;
    const float axes[3] = {scale.x, scale.y, scale.z};
    // A radius setting below zero ends at the minimum. Radius 0.5, height 2, direction 1 and scale
    // (1, 2, 3) give r = 0.5 × 3 = 1.5.
    const float r = std::max(radius * LargestAbsolute(axes[(axis + 1) % 3], axes[(axis + 2) % 3]), kMinimumRoundSize);
    const float full = std::max(std::fabs(height * axes[axis]), kMinimumRoundSize);
    // In the same example the full height is 4, the cylinder 4 - 3 = 1 and the half height 0.5. A
    // height below the diameter leaves almost a sphere.
    const float cylinder = std::max(full - 2.0f * r, kMinimumRoundSize);
    return CapsuleShapeSize{r, cylinder * 0.5f};
}
