#pragma once
// Skeleton pose math: copies and remaps between skeletons, local-to-global
// and global-to-local conversion of whole poses, of single nodes and of node
// chains, rotation-only forms and affine poses. Every operation works in
// place on caller memory; nothing allocates but the New/Delete pairs.
//
// The whole-pose conversions are single forward passes that rely on every
// parent preceding its children; IsValidSkeleton checks that of a skeleton
// read from outside before any of them runs on it.
#include <cstdint>
#include "Modules/Animation/kinora/AvatarConstant.h"

namespace kinora
{
// Rotation-scale columns (each the rotation matrix column times the scale
// component, w 0) and the translation column.
struct alignas(16) affineX
{
    float4 c0{1.0f, 0.0f, 0.0f, 0.0f};
    float4 c1{0.0f, 1.0f, 0.0f, 0.0f};
    float4 c2{0.0f, 0.0f, 1.0f, 0.0f};
    float4 t;
};

struct SkeletonPoseAffine
{
    uint32_t m_Count = 0;
    affineX* m_X = nullptr;
};

// Node 0 is a root, every parent is -1 or below its node and every axes
// index is -1 or below the axes count. A skeleton that fails must not be
// posed: the conversions would read out of bounds or never end.
bool IsValidSkeleton(const Skeleton& skeleton);

// A pose of count identity entries; null when the allocator gives nothing.
SkeletonPose* NewSkeletonPose(uint32_t count, RuntimeBaseAllocator& allocator);
SkeletonPoseAffine* NewSkeletonPoseAffine(uint32_t count, RuntimeBaseAllocator& allocator);
void DeleteSkeletonPoseAffine(SkeletonPoseAffine* pose, RuntimeBaseAllocator& allocator);

// out[i] = the node of `to` with node i of `from`'s identifier, or -1; out
// holds from's node count entries.
void SkeletonBuildIndexArray(int32_t* out, const Skeleton& from, const Skeleton& to);
// out[0 .. to's node count) = -1, then out[indexArray[i]] = i for every
// mapped i (a later i wins). Indices outside `to` are skipped.
void SkeletonBuildReverseIndexArray(int32_t* out, const int32_t* indexArray, uint32_t indexCount, const Skeleton& to);

// The first min(from, to) entries.
void CopyPose(const SkeletonPose& from, SkeletonPose& to);
// to[indexArray[i]] = from[i] for i below count where the index is mapped
// and inside `to`.
void SkeletonPoseScatter(const SkeletonPose& from, SkeletonPose& to, uint32_t count, const int32_t* indexArray);
// Each node of fromSkeleton to the first node of toSkeleton with its
// identifier; nodes without a match are skipped.
void CopyPoseByNodeId(const Skeleton& fromSkeleton, const SkeletonPose& fromPose, const Skeleton& toSkeleton, SkeletonPose& toPose);

// parent ∘ child: the child's transform in its parent's space carried into
// the parent's space. The rotation is not renormalised.
xform XFormMul(const xform& parent, const xform& child);
// parent⁻¹ ∘ global; a parent scale component below 1e-9 in magnitude gives
// 0 on that axis of the result's translation and scale.
xform XFormInvMul(const xform& parent, const xform& global);

void SkeletonPoseComputeGlobalAffine(const Skeleton& skeleton, const SkeletonPoseAffine& local, SkeletonPoseAffine& global);
// Recomputes global[node] and its ancestors' globals from stopNode down; the
// global of stopNode's parent is taken as valid. A chain that reaches the
// root first restarts from the root's local value.
void SkeletonPoseComputeGlobalNode(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t stopNode);
void SkeletonPoseComputeLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local);
// Recomputes local entries from node up to stopNode (or the root).
void SkeletonPoseComputeLocalNode(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t stopNode);
// The two node walks on rotations alone, normalised.
void SkeletonPoseComputeGlobalRotationNode(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t stopNode);
void SkeletonPoseComputeLocalRotationNode(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t stopNode);
// The rotations from top down to node composed under an unturned parent of
// top: the parent's global rotation is set to the identity first.
void SkeletonPoseComputeGlobalRotationBelow(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t top);
// The node's axes record; null for a node without axes or out of range.
const Axes* SkeletonNodeAxes(const Skeleton& skeleton, int32_t node);
// The node's rotation composed with its ancestors' from a local pose, each
// step corrected for the ancestor's negative scale components; not
// renormalised.
float4 SkeletonNodeGlobalRotationSigned(const Skeleton& skeleton, const SkeletonPose& pose, int32_t node);
void SkeletonPoseToAffine(const SkeletonPose& from, SkeletonPoseAffine& to);
} // namespace kinora
