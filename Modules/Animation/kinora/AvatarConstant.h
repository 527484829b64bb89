#pragma once
// The animation runtime's avatar records: skeletons, poses, humans, hands
// and the avatar constant, made from a runtime allocator. Every constructor
// and set-up step also appends itself to a call record, so the builders above
// can be checked for what they asked of the runtime and in which order.
#include <cstdint>
#include <new>
#include "Modules/Animation/kinora/KinoraMath.h"
#include "Runtime/Allocator/RuntimeBaseAllocator.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace kinora
{
// count default-constructed records, at least 16-aligned; null for 0 or when
// the allocator gives nothing.
template <class T>
T* NewRecordArray(RuntimeBaseAllocator& allocator, uint32_t count)
{
    if (count == 0)
        return nullptr;
    void* memory = allocator.Allocate(sizeof(T) * count, alignof(T) < 16 ? 16 : alignof(T));
    if (!memory)
        return nullptr;
    T* array = static_cast<T*>(memory);
    for (uint32_t i = 0; i < count; ++i)
        new (array + i) T();
    return array;
}

inline constexpr int32_t kAvatarBodyPartCount = 25;
inline constexpr int32_t kAvatarHandPartCount = 15;
inline constexpr int32_t kHumanTuningCount = 7;

// A node's joint frame and rotation limits (radians). A minimum above zero
// with a maximum below zero means the axis is unlimited. Only the sign bits
// of m_Sgn's x, y and z are read.
struct Axes
{
    float4 m_PreQ{0.0f, 0.0f, 0.0f, 1.0f};
    float4 m_PostQ{0.0f, 0.0f, 0.0f, 1.0f};
    float4 m_Sgn{1.0f, 1.0f, 1.0f, 1.0f};
    float3 m_Min{1.0f, 1.0f, 1.0f, 1.0f};
    float3 m_Max{-1.0f, -1.0f, -1.0f, -1.0f};
    float m_Length = 1.0f;
    int32_t m_Type = 3;
};

struct SkeletonNode
{
    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;
};

struct Skeleton
{
    uint32_t m_Count = 0;
    SkeletonNode* m_Node = nullptr;
    uint32_t* m_ID = nullptr;
    uint32_t m_AxesCount = 0;
    Axes* m_AxesArray = nullptr;
};

struct SkeletonPose
{
    uint32_t m_Count = 0;
    xform* m_X = nullptr;
};

struct Hand
{
    // Each finger part's node in the human skeleton; -1 when unmapped.
    int32_t m_HandBoneIndex[kAvatarHandPartCount];
};

struct Human
{
    // The reference body: centre of mass and body rotation, unit scale.
    xform m_RootX;
    Skeleton* m_Skeleton = nullptr;
    SkeletonPose* m_SkeletonPose = nullptr;
    Hand* m_LeftHand = nullptr;
    Hand* m_RightHand = nullptr;
    // Each body part's node in the human skeleton; -1 when unmapped.
    int32_t m_HumanBoneIndex[kAvatarBodyPartCount];
    // Each body part's share of the body's mass; the shares sum to 1.
    float m_HumanBoneMass[kAvatarBodyPartCount] = {};
    // Arm, forearm, upper leg and leg twist, arm and leg stretch, and one
    // factor carried along.
    float m_Tuning[kHumanTuningCount] = {0.5f, 0.5f, 0.5f, 0.5f, 0.05f, 0.05f, 0.0f};
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;
    bool m_HasTDoF = false;
    float m_Scale = 1.0f;
};

// The rig. Every pointer is owned by the constant and released with it
// (DestroyAvatarConstant), through the allocator it was made from.
struct AvatarConstant
{
    Skeleton* m_AvatarSkeleton = nullptr;
    SkeletonPose* m_AvatarSkeletonPose = nullptr; // the reference pose
    SkeletonPose* m_DefaultPose = nullptr;        // the scene pose
    uint32_t m_SkeletonNameIDCount = 0;
    uint32_t* m_SkeletonNameIDArray = nullptr;
    Human* m_Human = nullptr;
    // Per human skeleton node, its avatar skeleton node (-1 none).
    uint32_t m_HumanSkeletonIndexCount = 0;
    int32_t* m_HumanSkeletonIndexArray = nullptr;
    // Per avatar skeleton node, its human skeleton node (-1 none).
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    int32_t* m_HumanSkeletonReverseIndexArray = nullptr;
    int32_t m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    // The chain from the root to the root motion bone.
    Skeleton* m_RootMotionSkeleton = nullptr;
    SkeletonPose* m_RootMotionSkeletonPose = nullptr;
    // Per root motion chain node, its avatar skeleton node.
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    int32_t* m_RootMotionSkeletonIndexArray = nullptr;
};

// Null when the allocator gives nothing. Nodes start as roots without axes,
// identifiers at 0 and axes at their defaults.
Skeleton* NewSkeleton(uint32_t count, uint32_t axesCount, RuntimeBaseAllocator& allocator);
// Null is ignored.
void DeleteSkeleton(Skeleton* skeleton, RuntimeBaseAllocator& allocator);
// A pose of the skeleton's node count, every entry the identity.
SkeletonPose* NewSkeletonPose(const Skeleton& skeleton, RuntimeBaseAllocator& allocator);
void DeleteSkeletonPose(SkeletonPose* pose, RuntimeBaseAllocator& allocator);
// Every part unmapped, no hands, the default masses, scale 1.
Human* NewHuman(Skeleton* skeleton, SkeletonPose* pose, RuntimeBaseAllocator& allocator);
// Frees the human's skeleton, pose and hands, then the record.
void DeleteHuman(Human* human, RuntimeBaseAllocator& allocator);
// Every finger part unmapped.
Hand* NewHand(RuntimeBaseAllocator& allocator);
void DeleteHand(Hand* hand, RuntimeBaseAllocator& allocator);
// Sets up the joint frame of every phalanx the hand maps, from the human
// skeleton's global reference pose.
// Flag 0 sets up the mirrored (right) side.
void SetupHand(Hand& hand, Skeleton& skeleton, const SkeletonPose& globalPose, int32_t flag);
// Takes ownership of everything passed. With a human (and a skeleton) the
// maps between the human and the avatar skeleton are built; without a human
// but with a root motion chain, the chain's map. A null skeleton gives the
// empty constant of an animator without avatar. Null when the allocator
// gives nothing.
AvatarConstant* NewAvatarConstant(Skeleton* skeleton, SkeletonPose* referencePose, SkeletonPose* scenePose, Human* human,
                                  Skeleton* rootMotionSkeleton, int32_t rootMotionIndex, const xform& rootMotionX,
                                  RuntimeBaseAllocator& allocator);
// Null is ignored.
void DestroyAvatarConstant(AvatarConstant* constant, RuntimeBaseAllocator& allocator);

// The naming of the hands' parts in the humanoid attribute names: fingers
// 0-4, phalanxes 0-2 and the four stored degrees of freedom per finger;
// null outside the range.
const char* FingerName(int32_t finger);
const char* PhalanxName(int32_t phalanx);
const char* FingerDoFName(int32_t dof);
// The first node with this id; -1 when none.
int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id);
// Each node's pose composed with its ancestors' (the pose math lives in
// SkeletonPose.h).
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);

// The record of calls: each entry names the call and its main count (the
// node count of a skeleton or pose, 1 otherwise).
struct RecordedCall
{
    const char* name;
    uint32_t count;
};
const dynamic_array<RecordedCall>& GetRecordedAvatarCalls();
void ClearRecordedAvatarCalls();
} // namespace kinora
