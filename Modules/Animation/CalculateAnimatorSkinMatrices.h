#pragma once
// Skin matrices of a mesh whose bones an Animator drives without bone
// transforms (an optimized hierarchy): taken straight from the Animator's
// skeleton pose, one matrix per bone. Runs wherever the skinned mesh
// renderer computes its matrices; it only reads the pose, which the
// Animator's update leaves alone while skinning runs.
#include <cstdint>
#include "Runtime/Transform/TransformHierarchy.h"

class Animator;
class SharedMeshData;
struct Matrix4x4f;
struct SkinPoseJobInput;
namespace kinora
{
struct Skeleton;
struct SkeletonPose;
} // namespace kinora

// What the job reads of an Animator's pose.
struct AnimatorSkinPose
{
    const kinora::Skeleton* skeleton = nullptr;
    // The evaluated local pose; null when the Animator has none.
    const kinora::SkeletonPose* localPose = nullptr;
    // The evaluation wrote the pose this frame; a culled Animator's mesh is
    // skinned in the default pose placed at the root transform instead.
    bool transformsWritten = false;
    const kinora::SkeletonPose* defaultPose = nullptr;
};

struct AnimatorSkinMatricesJobData
{
    AnimatorSkinPose pose;
    // One skeleton node per bone.
    const int32_t* boneIndices = nullptr;
    int32_t boneCount = 0;
    // The node the matrices are made relative to.
    int32_t rootIndex = 0;
    // Its bind poses, when present, follow the root-relative matrices.
    SharedMeshData* sharedMeshData = nullptr;
    // The nodes' global matrices as they are: no root correction, no bind pose.
    bool globalMatrices = false;
    // Where a culled Animator's default pose is placed.
    TransformAccess rootTransform{nullptr, 0};
    // Drop one reference of the shared mesh data when done.
    bool releaseSharedMeshData = false;
    // boneCount matrices, meant to be 16-byte aligned.
    Matrix4x4f* output = nullptr;
};

// What the Animator's evaluation holds, for a hook's input.
AnimatorSkinPose GetAnimatorSkinPose(const Animator& animator);
// The job for a skin pose hook's input; the matrices are global unless the
// input asks for root-relative ones.
AnimatorSkinMatricesJobData MakeAnimatorSkinMatricesJob(const SkinPoseJobInput& input);
// False when there was no pose: the matrices are then the identity.
bool CalculateAnimatorSkinMatrices(const AnimatorSkinMatricesJobData& job);
