#include "Modules/Animation/kinora/AvatarConstant.h"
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

template <class T>
T* NewArray(RuntimeBaseAllocator& allocator, uint32_t count)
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

} // namespace

Skeleton* NewSkeleton(uint32_t count, uint32_t axesCount, RuntimeBaseAllocator& allocator)
{
    Record("NewSkeleton", count);
    Skeleton* skeleton = NewArray<Skeleton>(allocator, 1);
    if (!skeleton)
        return nullptr;
    skeleton->m_Count = count;
    skeleton->m_Node = NewArray<SkeletonNode>(allocator, count);
    skeleton->m_ID = NewArray<uint32_t>(allocator, count);
    skeleton->m_AxesCount = axesCount;
    skeleton->m_AxesArray = NewArray<Axes>(allocator, axesCount);
    return skeleton;
}

SkeletonPose* NewSkeletonPose(const Skeleton& skeleton, RuntimeBaseAllocator& allocator)
{
    Record("NewSkeletonPose", skeleton.m_Count);
    SkeletonPose* pose = NewArray<SkeletonPose>(allocator, 1);
    if (!pose)
        return nullptr;
    pose->m_Count = skeleton.m_Count;
    pose->m_X = NewArray<xform>(allocator, skeleton.m_Count);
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
    Human* human = NewArray<Human>(allocator, 1);
    if (!human)
        return nullptr;
    human->m_Skeleton = skeleton;
    human->m_SkeletonPose = pose;
    for (int32_t& index : human->m_HumanBoneIndex)
        index = -1;
    return human;
}

Hand* NewHand(RuntimeBaseAllocator& allocator)
{
    Record("NewHand", 1);
    Hand* hand = NewArray<Hand>(allocator, 1);
    if (hand)
        for (int32_t& index : hand->m_HandBoneIndex)
            index = -1;
    return hand;
}

void SetupAxes(Human&, const SkeletonPose& pose)
{
    Record("SetupAxes", pose.m_Count);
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
    AvatarConstant* constant = NewArray<AvatarConstant>(allocator, 1);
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

void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    // Parents precede their children in every skeleton the builders make.
    for (uint32_t i = 0; i < skeleton.m_Count && i < local.m_Count && i < global.m_Count; ++i)
    {
        const int32_t parent = skeleton.m_Node[i].m_ParentId;
        const xform& x = local.m_X[i];
        if (parent < 0 || uint32_t(parent) >= i)
        {
            global.m_X[i] = x;
            continue;
        }
        const xform& p = global.m_X[parent];
        xform& out = global.m_X[i];
        const float3 scaled{p.s.x * x.t.x, p.s.y * x.t.y, p.s.z * x.t.z, 0.0f};
        const float3 moved = QuaternionRotate(p.q, scaled);
        out.t = float3{p.t.x + moved.x, p.t.y + moved.y, p.t.z + moved.z, 0.0f};
        out.q = QuaternionMultiply(p.q, x.q);
        out.s = float3{p.s.x * x.s.x, p.s.y * x.s.y, p.s.z * x.s.z, 0.0f};
    }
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
