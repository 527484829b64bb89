#include "Modules/Animation/kinora/AvatarRecords.h"
#include "Modules/Animation/kinora/SkeletonPose.h"
#include "Runtime/Allocator/RuntimeBaseAllocator.h"

namespace kinora
{
namespace
{
template <class T>
void DeleteRecord(T* record, RuntimeBaseAllocator& allocator)
{
    if (record)
    {
        record->~T();
        allocator.Deallocate(record);
    }
}
} // namespace

AvatarInput* CreateAvatarInput(RuntimeBaseAllocator& allocator)
{
    return NewRecordArray<AvatarInput>(allocator, 1);
}

void DestroyAvatarInput(AvatarInput* input, RuntimeBaseAllocator& allocator)
{
    DeleteRecord(input, allocator);
}

AvatarMemory* CreateAvatarMemory(RuntimeBaseAllocator& allocator)
{
    return NewRecordArray<AvatarMemory>(allocator, 1);
}

AvatarMemory* CloneAvatarMemory(const AvatarMemory& memory, RuntimeBaseAllocator& allocator)
{
    AvatarMemory* copy = CreateAvatarMemory(allocator);
    if (copy)
        *copy = memory;
    return copy;
}

void DestroyAvatarMemory(AvatarMemory* memory, RuntimeBaseAllocator& allocator)
{
    DeleteRecord(memory, allocator);
}

bool AvatarIsHuman(const AvatarConstant& constant)
{
    return constant.m_Human && constant.m_Human->m_Skeleton && constant.m_Human->m_Skeleton->m_Count > 0;
}

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& constant, RuntimeBaseAllocator& allocator)
{
    AvatarWorkspace* workspace = NewRecordArray<AvatarWorkspace>(allocator, 1);
    if (!workspace || !AvatarIsHuman(constant) || !constant.m_AvatarSkeleton)
        return workspace;
    const uint32_t count = constant.m_Human->m_Skeleton->m_Count;
    workspace->m_HumanLocalPose = NewSkeletonPose(count, allocator);
    workspace->m_HumanGlobalPose = NewSkeletonPose(count, allocator);
    workspace->m_HumanScratchPose = NewSkeletonPose(count, allocator);
    if (!workspace->m_HumanLocalPose || !workspace->m_HumanGlobalPose || !workspace->m_HumanScratchPose)
    {
        DestroyAvatarWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, RuntimeBaseAllocator& allocator)
{
    if (!workspace)
        return;
    DeleteSkeletonPose(workspace->m_HumanLocalPose, allocator);
    DeleteSkeletonPose(workspace->m_HumanGlobalPose, allocator);
    DeleteSkeletonPose(workspace->m_HumanScratchPose, allocator);
    DeleteRecord(workspace, allocator);
}
} // namespace kinora
