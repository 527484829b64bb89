#include "Modules/Animation/kinora/AvatarConstant.h"
#include "Modules/Animation/kinora/Human.h"
#include <new>
#include "Runtime/Allocator/RuntimeBaseAllocator.h"

namespace kinora
{
namespace
{
dynamic_array<RecordedCall>& Calls()
{
    static dynamic_array<RecordedCall> calls(kMemAnimation);
    return calls;
}

void Record(const char* name, uint32_t count)
{
    Calls().push_back(RecordedCall{name, count});
}

} // namespace

Skeleton* NewSkeleton(uint32_t count, uint32_t axesCount, RuntimeBaseAllocator& allocator)
{
    Record("NewSkeleton", count);
    Skeleton* skeleton = NewRecordArray<Skeleton>(allocator, 1);
    if (!skeleton)
        return nullptr;
    skeleton->m_Count = count;
    skeleton->m_Node = NewRecordArray<SkeletonNode>(allocator, count);
    skeleton->m_ID = NewRecordArray<uint32_t>(allocator, count);
    skeleton->m_AxesCount = axesCount;
    skeleton->m_AxesArray = NewRecordArray<Axes>(allocator, axesCount);
    return skeleton;
}

void DeleteSkeleton(Skeleton* skeleton, RuntimeBaseAllocator& allocator)
{
    if (!skeleton)
        return;
    if (skeleton->m_Node)
        allocator.Deallocate(skeleton->m_Node);
    if (skeleton->m_ID)
        allocator.Deallocate(skeleton->m_ID);
    if (skeleton->m_AxesArray)
        allocator.Deallocate(skeleton->m_AxesArray);
    allocator.Deallocate(skeleton);
}

SkeletonPose* NewSkeletonPose(const Skeleton& skeleton, RuntimeBaseAllocator& allocator)
{
    Record("NewSkeletonPose", skeleton.m_Count);
    SkeletonPose* pose = NewRecordArray<SkeletonPose>(allocator, 1);
    if (!pose)
        return nullptr;
    pose->m_Count = skeleton.m_Count;
    pose->m_X = NewRecordArray<xform>(allocator, skeleton.m_Count);
    return pose;
}

void DeleteSkeletonPose(SkeletonPose* pose, RuntimeBaseAllocator& allocator)
{
    if (!pose)
        return;
    allocator.Deallocate(pose->m_X);
    allocator.Deallocate(pose);
}

Human* NewHuman(Skeleton* skeleton, SkeletonPose* pose, RuntimeBaseAllocator& allocator)
{
    Record("NewHuman", skeleton ? skeleton->m_Count : 0);
    Human* human = NewRecordArray<Human>(allocator, 1);
    if (!human)
        return nullptr;
    human->m_Skeleton = skeleton;
    human->m_SkeletonPose = pose;
    for (int32_t& index : human->m_HumanBoneIndex)
        index = -1;
    SetDefaultHumanBoneMasses(*human);
    return human;
}

Hand* NewHand(RuntimeBaseAllocator& allocator)
{
    Record("NewHand", 1);
    Hand* hand = NewRecordArray<Hand>(allocator, 1);
    if (hand)
        for (int32_t& index : hand->m_HandBoneIndex)
            index = -1;
    return hand;
}

void SetupHand(Hand&, const Skeleton&, const SkeletonPose& pose)
{
    Record("SetupHand", pose.m_Count);
}

AvatarConstant* NewAvatarConstant(Skeleton* skeleton, SkeletonPose* referencePose, SkeletonPose* scenePose, Human* human,
                                  Skeleton* rootMotionSkeleton, int32_t rootMotionIndex, const xform& rootMotionX,
                                  RuntimeBaseAllocator& allocator)
{
    Record("NewAvatarConstant", skeleton ? skeleton->m_Count : 0);
    AvatarConstant* constant = NewRecordArray<AvatarConstant>(allocator, 1);
    if (!constant)
        return nullptr;
    constant->m_AvatarSkeleton = skeleton;
    constant->m_AvatarSkeletonPose = referencePose;
    constant->m_DefaultPose = scenePose;
    constant->m_Human = human;
    constant->m_RootMotionSkeleton = rootMotionSkeleton;
    constant->m_RootMotionBoneIndex = rootMotionIndex;
    constant->m_RootMotionBoneX = rootMotionX;
    return constant;
}

int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        if (skeleton.m_ID[i] == id)
            return int32_t(i);
    return -1;
}

const dynamic_array<RecordedCall>& GetRecordedAvatarCalls()
{
    return Calls();
}

void ClearRecordedAvatarCalls()
{
    Calls().clear_dealloc();
}
} // namespace kinora
