/*
 * Converts vectors, rotations, poses and boxes between the engine's types and the kit's, one
 * component at a time, so neither side relies on the other's memory layout.
 */
#pragma once
// The engine's vectors, rotations and transforms as the kit's values and back.
#include "Platform/Physics/PhysicsKitTypes.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

inline PhysicsKit::Vec3 KitVector(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}

inline PhysicsKit::Quat KitRotation(const Quaternionf& q)
{
    return {q.x, q.y, q.z, q.w};
}

inline PhysicsKit::Pose KitPose(const Vector3f& position, const Quaternionf& rotation)
{
    // The kit's pose lists its rotation before its position, the reverse of the parameters here.
    return {KitRotation(rotation), KitVector(position)};
}

inline Vector3f EngineVector(const PhysicsKit::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

inline Quaternionf EngineRotation(const PhysicsKit::Quat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// Corners become centre and half size: (0,0,0) and (2,4,6) give centre (1,2,3) and extent (1,2,3).
inline AABB EngineBounds(const PhysicsKit::Bounds& bounds)
{
    const Vector3f minimum = EngineVector(bounds.minimum);
    const Vector3f maximum = EngineVector(bounds.maximum);
    return AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}
