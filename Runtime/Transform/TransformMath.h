#pragma once
// World-space values of a transform slot, computed by walking parent slots;
// nothing world-space is stored.
#include <cmath>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/TransformHierarchy.h"

Vector3f RotateVector(const Quaternionf& q, const Vector3f& v);
// q / |q| when |q|^2 > 1e-30, else the identity. Inline: the setters chain
// two of them, and a call per normalisation returned the quaternion through
// memory, where the next load waited on the stores. A length of exactly 1
// divides nothing (x / 1 is x), and most rotations given are of that length.
inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float sq = Dot(q, q);
    if (!(sq > 1e-30f))
        return Quaternionf::identity;
    const float length = std::sqrt(sq);
    if (length == 1.0f)
        return q;
    return q / length;
}

// NormalizeSafe(NormalizeSafe(q)) bit for bit: a quaternion the first one
// leaves as it is, the second leaves too, so its length is taken once.
inline Quaternionf NormalizeSafeTwice(const Quaternionf& q)
{
    const float sq = Dot(q, q);
    if (!(sq > 1e-30f))
        return Quaternionf::identity;
    const float length = std::sqrt(sq);
    if (length == 1.0f)
        return q;
    return NormalizeSafe(q / length);
}
// 0 below 1e-9 in magnitude, else the reciprocal, per component.
Vector3f InverseScaleSafe(const Vector3f& s);

Vector3f CalculateWorldPosition(const TransformAccess& access);
Quaternionf CalculateWorldRotation(const TransformAccess& access);
void CalculateWorldPositionAndRotation(const TransformAccess& access, Vector3f& position, Quaternionf& rotation);
Matrix3x3f CalculateWorldScale(const TransformAccess& access);
Vector3f CalculateWorldScaleLossy(const TransformAccess& access);
Matrix4x4f CalculateLocalToWorldMatrix(const TransformAccess& access);
Matrix4x4f CalculateWorldToLocalMatrix(const TransformAccess& access);
// The matrices of many transforms at once. Entries that follow their parent
// (the depth-first order gathers deliver) reuse the parent's result.
void CalculateLocalToWorldMatrices(const TransformAccess* accesses, uint64_t count, Matrix4x4f* out);
Matrix4x4f CalculateLocalToWorldMatrixNoScale(const TransformAccess& access);
Matrix4x4f CalculateWorldToLocalMatrixNoScale(const TransformAccess& access);

Vector3f TransformPointWorld(const TransformAccess& access, const Vector3f& point);
Vector3f InverseTransformPointWorld(const TransformAccess& access, const Vector3f& point);
Vector3f TransformDirectionWorld(const TransformAccess& access, const Vector3f& direction);
Vector3f InverseTransformDirectionWorld(const TransformAccess& access, const Vector3f& direction);

// Into the space below slot (as a child of slot sees it).
Vector3f WorldToLocalPosition(const TransformHierarchy& block, int32_t slot, const Vector3f& point);
Quaternionf WorldToLocalRotation(const TransformHierarchy& block, int32_t slot, const Quaternionf& rotation);
void WorldToLocalPositionAndRotation(const TransformAccess& access, Vector3f& position, Quaternionf& rotation);

// Rewrites the slot's local values so that its world pose is the given one;
// true when anything changed. Marks like the setters; does not queue.
bool SetWorldTRS(TransformHierarchy& block, int32_t slot, const Vector3f& position, const Quaternionf& rotation, const Matrix3x3f& worldScale);

// Marks the slot with mask and-ed with its interest, the rest of its subtree
// with descendantMask and-ed with theirs.
void MarkSubtree(TransformHierarchy& block, int32_t slot, uint64_t selfMask, uint64_t descendantMask);
