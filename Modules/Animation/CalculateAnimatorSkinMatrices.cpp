/*
 * Turns an Animator's skeleton pose into one matrix per bone. MakeAnimatorSkinMatricesJob gathers
 * borrowed pointers into a job, and CalculateAnimatorSkinMatrices first chains the local node
 * poses into global ones, then writes each bone's matrix either as it is or relative to a root
 * node with the bind pose applied. Missing pose data is carried as null pointers up to the
 * calculation, which then writes identity matrices and returns false. A reference to the shared
 * mesh data that the job took over is released at the end in both outcomes.
 */
#include "Modules/Animation/CalculateAnimatorSkinMatrices.h"
#include <cstring>
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorEvaluationData.h"
#include "Modules/Animation/kinora/AvatarConstant.h"
#include "Modules/Animation/kinora/AvatarRecords.h"
#include "Modules/Animation/kinora/SkeletonPose.h"
#include "Runtime/Graphics/Mesh/RendererSkin.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformMath.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Modules/Animation/CalculateAnimatorSkinMatrices";

bool PoseCovers(const kinora::SkeletonPose* pose, const kinora::Skeleton& skeleton)
{
    // A pose may hold more nodes than the skeleton, but not fewer: the loops below index it by
    // skeleton node.
    return pose && pose->m_X && pose->m_Count >= skeleton.m_Count;
}

Matrix4x4f ToMatrix(const kinora::xform& x)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w), Vector3f(x.s.x, x.s.y, x.s.z));
    return m;
}

// Written bytewise: the output may be misaligned.
void WriteMatrix(Matrix4x4f* output, int32_t index, Matrix4x4f m)
{
    // Forces an affine bottom row, whatever the products before left there. The matrix is passed
    // by value, so the caller's copy keeps its own row.
    m.Get(3, 0) = 0.0f;
    m.Get(3, 1) = 0.0f;
    m.Get(3, 2) = 0.0f;
    m.Get(3, 3) = 1.0f;
    std::memcpy(reinterpret_cast<unsigned char*>(output) + size_t(index) * sizeof(Matrix4x4f), &m, sizeof(m));
}

// The pose to skin with, global per node, and the root's rotation; false
// when the Animator has no pose at all.
bool BuildGlobalPose(const AnimatorSkinMatricesJobData& job, dynamic_array<kinora::xform>& global, kinora::float4& rootRotation)
{
    const AnimatorSkinPose& source = job.pose;
    // The evaluated pose has to be present even when the default pose is the one used below.
    if (!source.skeleton || source.skeleton->m_Count == 0 || !PoseCovers(source.localPose, *source.skeleton))
        return false;
    const kinora::Skeleton& skeleton = *source.skeleton;
    const uint32_t count = skeleton.m_Count;
    dynamic_array<kinora::xform> local(kMemTempJobAlloc);
    // Copies just the count and the pointer, so pointing localPose elsewhere below leaves the
    // Animator's pose untouched. The array it may then point to, local, is declared outside the
    // branch to outlive it.
    kinora::SkeletonPose localPose = *source.localPose;
    if (!source.transformsWritten)
    {
        if (!PoseCovers(source.defaultPose, skeleton))
            return false;
        // Copied rather than used in place, because node 0 is about to be replaced and the default
        // pose belongs to the avatar constant.
        local.insert(local.end(), source.defaultPose->m_X, count);
        if (job.rootTransform.hierarchy)
        {
            Vector3f position;
            Quaternionf rotation;
            CalculateWorldPositionAndRotation(job.rootTransform, position, rotation);
            const Vector3f scale = CalculateWorldScaleLossy(job.rootTransform);
            // Node 0 takes the root transform's world placement. The nodes chained below it
            // inherit that, which puts the whole default pose into the world.
            local[0].t = kinora::float3{position.x, position.y, position.z, 0.0f};
            local[0].q = kinora::float4{rotation.x, rotation.y, rotation.z, rotation.w};
            local[0].s = kinora::float3{scale.x, scale.y, scale.z, 1.0f};
        }
        localPose = kinora::SkeletonPose{count, local.data()};
    }
    global.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t parent = skeleton.m_Node[i].m_ParentId;
        // One forward pass is enough because a parent's global pose is ready before its children
        // ask for it. With parents -1, 0 and 1, node 2 becomes global[1] times its own local pose.
        // A node whose parent index is not lower than its own is treated as a root.
        global[i] = parent >= 0 && uint32_t(parent) < i ? kinora::XFormMul(global[uint32_t(parent)], localPose.m_X[i]) : localPose.m_X[i];
    }
    // An index outside the skeleton gives the identity rotation; the caller likewise uses a zero
    // translation for it, so no root correction takes place.
    rootRotation = job.rootIndex >= 0 && uint32_t(job.rootIndex) < count
                       ? kinora::SkeletonNodeGlobalRotationSigned(skeleton, localPose, job.rootIndex)
                       : kinora::float4{0.0f, 0.0f, 0.0f, 1.0f};
    return true;
}
} // namespace

AnimatorSkinPose GetAnimatorSkinPose(const Animator& animator)
{
    AnimatorSkinPose pose;
    const AnimatorEvaluationData* data = animator.GetEvaluationData();
    // Returns the null defaults, which BuildGlobalPose later reports as having no pose.
    if (!data || !data->m_AvatarConstant)
        return pose;
    pose.skeleton = data->m_AvatarConstant->m_AvatarSkeleton;
    pose.defaultPose = data->m_AvatarConstant->m_DefaultPose;
    pose.localPose = data->m_AvatarOutput ? data->m_AvatarOutput->m_SkeletonPose : nullptr;
    // Counts as written only if there is a pose to read; otherwise the flag in the avatar memory
    // is ignored.
    pose.transformsWritten = pose.localPose && data->m_AvatarMemory && data->m_AvatarMemory->m_TransformsWritten;
    return pose;
}

AnimatorSkinMatricesJobData MakeAnimatorSkinMatricesJob(const SkinPoseJobInput& input)
{
    AnimatorSkinMatricesJobData job;
    // The type test must come before the cast. For any other component the pose stays empty.
    if (input.animator && input.animator->Is<Animator>())
        job.pose = GetAnimatorSkinPose(static_cast<const Animator&>(*input.animator));
    job.boneIndices = input.skeletonIndices;
    job.boneCount = input.boneCount;
    job.rootIndex = input.rootSkeletonIndex;
    job.sharedMeshData = input.sharedMeshData;
    // The job gives back a reference only if the input asked for the mesh data and received it.
    job.releaseSharedMeshData = input.sharedMeshData && input.wantsSharedMeshData;
    // The renderer places the bones itself unless it asks for root-relative matrices.
    job.globalMatrices = !input.updateRoot;
    if (input.animatorTransform)
        job.rootTransform = input.animatorTransform->GetTransformAccess();
    job.output = input.outMatrices;
    return job;
}

bool CalculateAnimatorSkinMatrices(const AnimatorSkinMatricesJobData& job)
{
    // Without an output the count is 0 rather than an early return, so the release at the end
    // still happens.
    const int32_t count = job.output && job.boneCount > 0 ? job.boneCount : 0;
    dynamic_array<kinora::xform> global(kMemTempJobAlloc);
    kinora::float4 rootRotation;
    const bool posed = BuildGlobalPose(job, global, rootRotation);
    if (!posed)
    {
        SubmitLogEntry(MakeLogEntry("no animated pose. thread failure.", kLogModeError, kSourceFile, __LINE__));
        for (int32_t i = 0; i < count; ++i)
            WriteMatrix(job.output, i, Matrix4x4f::identity);
    }
    else
    {
        // Misalignment is only logged; the matrices are still written.
        if (reinterpret_cast<uintptr_t>(job.output) % 16 != 0)
            SubmitLogEntry(MakeLogEntry("Skin matrices must be 16-byte aligned", kLogModeError, kSourceFile, __LINE__));
        Matrix4x4f toRoot;
        // The conjugate of a unit quaternion is its inverse, so toRoot undoes the root's rotation.
        // The root's scale is not taken out.
        QuaternionToMatrix(Conjugate(Quaternionf(rootRotation.x, rootRotation.y, rootRotation.z, rootRotation.w)), toRoot);
        const bool hasRoot = job.rootIndex >= 0 && uint64_t(job.rootIndex) < global.size();
        const Vector3f rootTranslation = hasRoot ? Vector3f(global[uint32_t(job.rootIndex)].t.x, global[uint32_t(job.rootIndex)].t.y,
                                                            global[uint32_t(job.rootIndex)].t.z)
                                                 : Vector3f(0.0f, 0.0f, 0.0f);
        // The root's position in its own axes. Subtracting it after the rotation equals moving the
        // root to the origin first: with an unrotated root at (1, 2, 3), a node at (1, 5, 3) ends
        // at (0, 3, 0).
        const Vector3f offset = toRoot.MultiplyVector3(rootTranslation);
        const Matrix4x4f* bindPoses = job.sharedMeshData ? job.sharedMeshData->GetBindPoses().data() : nullptr;
        const int32_t bindPoseCount = job.sharedMeshData ? int32_t(job.sharedMeshData->GetBindPoses().size()) : 0;
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t node = job.boneIndices ? job.boneIndices[i] : -1;
            // A bone without a node of this skeleton stays at the root.
            const Matrix4x4f nodeMatrix = node >= 0 && uint64_t(node) < global.size() ? ToMatrix(global[uint32_t(node)]) : Matrix4x4f::identity;
            if (job.globalMatrices)
            {
                WriteMatrix(job.output, i, nodeMatrix);
                continue;
            }
            Matrix4x4f m = toRoot;
            MultiplyMatrices4x4(m, nodeMatrix);
            m.Get(0, 3) -= offset.x;
            m.Get(1, 3) -= offset.y;
            m.Get(2, 3) -= offset.z;
            // Bones beyond the last bind pose keep their plain root-relative matrix.
            if (bindPoses && i < bindPoseCount)
                MultiplyMatrices4x4(m, bindPoses[i]);
            WriteMatrix(job.output, i, m);
        }
    }
    // Has to stay behind the loop, which reads the bind poses out of this data.
    if (job.releaseSharedMeshData && job.sharedMeshData)
        job.sharedMeshData->Release();
    return posed;
}
