#pragma once
// How the primitive colliders turn their settings and the transform's lossy
// world scale into shape sizes. Every size comes out positive and at least a
// small minimum, whatever the signs and zeros of the settings and the scale.
#include <cstdint>
#include "Runtime/Math/Vector3.h"

// The box's half extents: |scale × size × 0.5| per axis, at least 2^-23.
// `negative` tells whether any of the products was negative.
Vector3f ComputeBoxHalfExtents(const Vector3f& size, const Vector3f& scale, bool& negative);
// The sphere's radius: |radius × the largest absolute scale|, at least 1e-5.
float ComputeSphereRadius(float radius, const Vector3f& scale);

struct CapsuleShapeSize
{
    float radius;
    // Half the length of the part between the caps.
    float halfHeight;
};
// The capsule along axis `direction` (0 x, 1 y, 2 z; others count as x):
// the radius scales with the larger of the two other axes, the full height
// with its own axis; the caps come off the full height.
CapsuleShapeSize ComputeCapsuleSize(float radius, float height, int32_t direction, const Vector3f& scale);
