#pragma once
// A humanoid in a T-pose facing +z, about 1.7 high: node 0 is the root, node
// b + 1 is body bone b under its parent bone's node, each with its own axes.
// Bones listed as absent keep their nodes (the chain runs through them) but
// are unmapped. The arms hang 20° down so that their local rotations are not
// the identity.
#include <cmath>
#include <initializer_list>
#include "Modules/Animation/kinora/Human.h"
#include "Modules/Animation/kinora/HumanConstants.h"
#include "Modules/Animation/kinora/SkeletonPose.h"
#include "Modules/Animation/kinora/memory/Allocator.h"

namespace kinora_test
{
using namespace kinora;

struct HumanSkeleton
{
    memory::ChainedAllocator allocator{1 << 17, kMemAnimation};
    Skeleton* skeleton = NewSkeleton(kAvatarBodyPartCount + 1, kAvatarBodyPartCount, allocator);
    SkeletonPose* defaultPose = NewSkeletonPose(*skeleton, allocator);
    SkeletonPose* reference = NewSkeletonPose(*skeleton, allocator);
    SkeletonPose* local = NewSkeletonPose(*skeleton, allocator);
    SkeletonPose* global = NewSkeletonPose(*skeleton, allocator);
    SkeletonPose* scratch = NewSkeletonPose(*skeleton, allocator);
    Human* human = NewHuman(skeleton, defaultPose, allocator);

    static int32_t Node(int32_t bone) { return bone + 1; }

    explicit HumanSkeleton(std::initializer_list<int32_t> absent = {})
    {
        static const float kPlaces[kAvatarBodyPartCount][3] = {
            {0, 1, 0},         {-0.1f, 1, 0},      {0.1f, 1, 0},       {-0.1f, 0.55f, 0.01f}, {0.1f, 0.55f, 0.01f},
            {-0.1f, 0.1f, 0},  {0.1f, 0.1f, 0},    {0, 1.1f, 0},       {0, 1.25f, 0},         {0, 1.4f, 0},
            {0, 1.55f, 0},     {0, 1.65f, 0},      {-0.05f, 1.5f, 0},  {0.05f, 1.5f, 0},      {-0.2f, 1.5f, 0},
            {0.2f, 1.5f, 0},   {-0.435f, 1.415f, 0}, {0.435f, 1.415f, 0}, {-0.67f, 1.33f, 0}, {0.67f, 1.33f, 0},
            {-0.1f, 0, 0.15f}, {0.1f, 0, 0.15f},   {-0.03f, 1.7f, 0.08f}, {0.03f, 1.7f, 0.08f}, {0, 1.62f, 0.05f}};
        for (int32_t bone = 0; bone < kAvatarBodyPartCount; ++bone)
        {
            const int32_t parent = GetHumanBoneParent(bone);
            skeleton->m_Node[Node(bone)] = SkeletonNode{parent < 0 ? 0 : Node(parent), bone};
            skeleton->m_ID[Node(bone)] = uint32_t(100 + bone);
            human->m_HumanBoneIndex[bone] = Node(bone);
            reference->m_X[Node(bone)].t = float3{kPlaces[bone][0], kPlaces[bone][1], kPlaces[bone][2], 0.0f};
        }
        // The arms (and what hangs from them) turned 20° down about z.
        const float s = std::sin(0.1745329f), c = std::cos(0.1745329f);
        for (int32_t bone : {kLeftUpperArm, kLeftLowerArm, kLeftHand})
            reference->m_X[Node(bone)].q = float4{0.0f, 0.0f, s, c};
        for (int32_t bone : {kRightUpperArm, kRightLowerArm, kRightHand})
            reference->m_X[Node(bone)].q = float4{0.0f, 0.0f, -s, c};
        for (int32_t bone : absent)
            human->m_HumanBoneIndex[bone] = -1;
        HumanFoldMissingBoneMasses(*human);
        InitHuman(*human, *reference);
        CopyPose(*defaultPose, *local);
        SkeletonPoseComputeGlobal(*skeleton, *local, *global);
    }

    const Axes& AxesOf(int32_t bone) const { return skeleton->m_AxesArray[skeleton->m_Node[Node(bone)].m_AxesId]; }
    float3 Position(int32_t bone) const { return global->m_X[Node(bone)].t; }
    void Refresh() { SkeletonPoseComputeGlobal(*skeleton, *local, *global); }
};

inline float Distance(const float3& a, const float3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The angle between two unit quaternions, either sign (from the vector part
// of their quotient, which keeps small angles precise).
inline float RotationDifference(const float4& a, const float4& b)
{
    const float4 d = QuaternionMultiply(a, QuaternionConjugate(b));
    const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return 2.0f * std::asin(n > 1.0f ? 1.0f : n);
}
} // namespace kinora_test
