/*
 * Creates, clones, copies, resets and frees the records an animator and its playable nodes work
 * with. Which parts a record gets depends on the rig, with AvatarIsHuman deciding whether human
 * poses are made. Creation with several parts follows one pattern: the record comes first with
 * null pointers, the parts are added, and if one fails the matching destroy function releases what
 * was made. That works because the destroy functions skip null parts. An output's values are made
 * separately, by CreateAvatarOutputValues, and can be released while the output lives on.
 */
#include "Modules/Animation/kinora/AvatarRecords.h"
#include "Modules/Animation/kinora/HumanPoseOps.h"
#include "Modules/Animation/kinora/SkeletonPose.h"
#include "Runtime/Allocator/RuntimeBaseAllocator.h"

namespace kinora
{
namespace
{
// The counterpart of NewRecordArray with a count of 1: it destroys a single object before
// returning the memory, so it must not be given a longer array.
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

// The assignment overwrites the defaults of the new record, including the first-frame flag, so the
// clone carries on from the state of the source.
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

// A human whose skeleton has no nodes counts as no human. Callers may therefore read
// m_Human->m_Skeleton without further tests once this returns true.
bool AvatarIsHuman(const AvatarConstant& constant)
{
    return constant.m_Human && constant.m_Human->m_Skeleton && constant.m_Human->m_Skeleton->m_Count > 0;
}

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& constant, RuntimeBaseAllocator& allocator)
{
    AvatarWorkspace* workspace = NewRecordArray<AvatarWorkspace>(allocator, 1);
    // One exit for two outcomes: null when the allocation failed, or a valid workspace whose three
    // pose pointers stay null because the rig has no use for them.
    if (!workspace || !AvatarIsHuman(constant) || !constant.m_AvatarSkeleton)
        return workspace;
    // The count comes from the human's skeleton, not the avatar's, which may have a different
    // number of nodes.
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
// With a 60-node rig and skeletonOnly set, a humanoid gets a 60-entry skeleton pose and the human
// poses, while a rig that isn't human gets a bare record. With skeletonOnly clear, both get the
// skeleton and affine poses.
AvatarOutput* CreateAvatarOutput(const AvatarConstant& constant, bool skeletonOnly, RuntimeBaseAllocator& allocator)
{
    AvatarOutput* output = NewRecordArray<AvatarOutput>(allocator, 1);
    if (!output)
        return nullptr;
    const bool human = AvatarIsHuman(constant);
    const uint32_t nodes = constant.m_AvatarSkeleton ? constant.m_AvatarSkeleton->m_Count : 0;
    // Once this turns false, the && in each later step skips its allocation. The remaining
    // pointers stay null, and the cleanup below relies on that.
    bool complete = true;
    if (nodes && (human || !skeletonOnly))
        complete = (output->m_SkeletonPose = NewSkeletonPose(nodes, allocator)) != nullptr;
    if (nodes && !skeletonOnly)
        complete = complete && (output->m_SkeletonPoseAffine = NewSkeletonPoseAffine(nodes, allocator)) != nullptr;
    // Walks the addresses of the fields, so that each new pose is stored in the output itself.
    // This doesn't depend on nodes: a humanoid without an avatar skeleton still gets its poses.
    if (human)
        for (HumanPose** pose : {&output->m_HumanPoseBase, &output->m_HumanPose, &output->m_HumanPoseIK})
            complete = complete && (*pose = NewRecordArray<HumanPose>(allocator, 1)) != nullptr;
    if (!complete)
    {
        DestroyAvatarOutput(output, allocator);
        return nullptr;
    }
    return output;
}

// Overwrites the three pointers without freeing what they held, so an output that already has
// values must go through DestroyAvatarOutputValues first.
bool CreateAvatarOutputValues(AvatarOutput& output, const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator)
{
    output.m_Values = CreateValueArray(constant, allocator);
    output.m_ValuesMask = CreateValueArrayMask(constant, allocator);
    output.m_MotionSample = NewRecordArray<MotionSample>(allocator, 1);
    if (output.m_Values && output.m_ValuesMask && output.m_MotionSample)
        return true;
    // Frees whichever of the three were made and leaves the output without values, still valid for
    // its owner to keep or destroy.
    DestroyAvatarOutputValues(output, allocator);
    return false;
}

void DestroyAvatarOutputValues(AvatarOutput& output, RuntimeBaseAllocator& allocator)
{
    if (output.m_Values)
        DestroyValueArray(output.m_Values, allocator);
    if (output.m_ValuesMask)
        DestroyValueArrayMask(output.m_ValuesMask, allocator);
    DeleteRecord(output.m_MotionSample, allocator);
    // The output outlives its values, so the pointers must be cleared; otherwise
    // DestroyAvatarOutput, which calls this function again, would free them a second time.
    output.m_Values = nullptr;
    output.m_ValuesMask = nullptr;
    output.m_MotionSample = nullptr;
}

void DestroyAvatarOutput(AvatarOutput* output, RuntimeBaseAllocator& allocator)
{
    if (!output)
        return;
    DestroyAvatarOutputValues(*output, allocator);
    DeleteSkeletonPose(output->m_SkeletonPose, allocator);
    DeleteSkeletonPoseAffine(output->m_SkeletonPoseAffine, allocator);
    for (HumanPose* pose : {output->m_HumanPoseBase, output->m_HumanPose, output->m_HumanPoseIK})
        DeleteRecord(pose, allocator);
    DeleteRecord(output, allocator);
}

namespace
{
// A null source is a success that leaves the target untouched, so the target must already be null,
// as it is in a new record. False means only that the allocation failed.
template <class T>
bool CloneRecord(const T* from, T*& to, RuntimeBaseAllocator& allocator)
{
    if (!from)
        return true;
    to = NewRecordArray<T>(allocator, 1);
    if (to)
        *to = *from;
    return to != nullptr;
}

// Takes its size from the source pose and not from a skeleton, so cloning an output needs no
// AvatarConstant.
bool ClonePose(const SkeletonPose* from, SkeletonPose*& to, RuntimeBaseAllocator& allocator)
{
    if (!from)
        return true;
    to = NewSkeletonPose(from->m_Count, allocator);
    if (to)
        CopyPose(*from, *to);
    return to != nullptr;
}
} // namespace

// Parts absent from the source stay null in the copy, so a clone of an output without values has
// none either.
AvatarOutput* CloneAvatarOutput(const AvatarOutput& output, RuntimeBaseAllocator& allocator)
{
    AvatarOutput* copy = NewRecordArray<AvatarOutput>(allocator, 1);
    if (!copy)
        return nullptr;
    bool complete = true;
    if (output.m_Values)
        complete = (copy->m_Values = CloneValueArray(*output.m_Values, allocator)) != nullptr;
    if (output.m_ValuesMask)
        complete = complete && (copy->m_ValuesMask = CloneValueArrayMask(*output.m_ValuesMask, allocator)) != nullptr;
    complete = complete && ClonePose(output.m_SkeletonPose, copy->m_SkeletonPose, allocator);
    if (output.m_SkeletonPoseAffine && complete)
    {
        copy->m_SkeletonPoseAffine = NewSkeletonPoseAffine(output.m_SkeletonPoseAffine->m_Count, allocator);
        complete = copy->m_SkeletonPoseAffine != nullptr;
        // complete is part of the loop condition because the new pose is null when its allocation
        // failed.
        for (uint32_t i = 0; complete && i < output.m_SkeletonPoseAffine->m_Count; ++i)
            copy->m_SkeletonPoseAffine->m_X[i] = output.m_SkeletonPoseAffine->m_X[i];
    }
    // The chain stops at the first failure, and the parts not reached are still null when the copy
    // is destroyed.
    complete = complete && CloneRecord(output.m_MotionSample, copy->m_MotionSample, allocator) &&
               CloneRecord(output.m_HumanPoseBase, copy->m_HumanPoseBase, allocator) &&
               CloneRecord(output.m_HumanPose, copy->m_HumanPose, allocator) && CloneRecord(output.m_HumanPoseIK, copy->m_HumanPoseIK, allocator);
    if (!complete)
    {
        DestroyAvatarOutput(copy, allocator);
        return nullptr;
    }
    return copy;
}
// Values and mask are made for every node. excludeSecondPose matters only when human is set, since
// a node that isn't human gets no human pose at all. The motion sample is a member here, not a
// pointer as in AvatarOutput, so it needs no allocation.
AnimationNodeOutput* CreateAnimationNodeOutput(const ValueArrayConstant& constant, bool human, bool excludeSecondPose,
                                               RuntimeBaseAllocator& allocator)
{
    AnimationNodeOutput* output = NewRecordArray<AnimationNodeOutput>(allocator, 1);
    if (!output)
        return nullptr;
    output->m_Values = CreateValueArray(constant, allocator);
    output->m_ValuesMask = CreateValueArrayMask(constant, allocator);
    bool complete = output->m_Values && output->m_ValuesMask;
    if (human)
        complete = complete && (output->m_HumanPose = NewRecordArray<HumanPose>(allocator, 1)) != nullptr;
    if (human && !excludeSecondPose)
        complete = complete && (output->m_SecondHumanPose = NewRecordArray<HumanPose>(allocator, 1)) != nullptr;
    if (!complete)
    {
        DestroyAnimationNodeOutput(output, allocator);
        return nullptr;
    }
    return output;
}

void DestroyAnimationNodeOutput(AnimationNodeOutput* output, RuntimeBaseAllocator& allocator)
{
    if (!output)
        return;
    if (output->m_Values)
        DestroyValueArray(output->m_Values, allocator);
    if (output->m_ValuesMask)
        DestroyValueArrayMask(output->m_ValuesMask, allocator);
    DeleteRecord(output->m_HumanPose, allocator);
    DeleteRecord(output->m_SecondHumanPose, allocator);
    DeleteRecord(output, allocator);
}

// Copies the sample only; dst keeps its own m_HasMotion.
void CopyAnimationNodeMotion(AnimationNodeOutput& dst, const AnimationNodeOutput& src, bool human, const HumanPoseMask& mask)
{
    CopyMotionSample(dst.m_MotionSample, src.m_MotionSample, human, mask);
}

// Copies what mask selects and allocates nothing: a pose that dst or src lacks is passed over.
void CopyAnimationNodeHumanPoses(AnimationNodeOutput& dst, const AnimationNodeOutput& src, const HumanPoseMask& mask)
{
    if (dst.m_HumanPose && src.m_HumanPose)
        HumanPoseCopyMasked(*dst.m_HumanPose, *src.m_HumanPose, mask);
    if (dst.m_SecondHumanPose && src.m_SecondHumanPose)
        HumanPoseCopyMasked(*dst.m_SecondHumanPose, *src.m_SecondHumanPose, mask);
}

// The human mask limits the motion and human pose copies only; the values and their own mask are
// copied without it. With humanPoses false, the human poses of dst stay as they were.
void CopyAnimationNodeOutput(AnimationNodeOutput& dst, const AnimationNodeOutput& src, bool human, const HumanPoseMask& mask, bool humanPoses)
{
    // The value functions take the source first, whereas CopyMotionSample and HumanPoseCopyMasked
    // take the destination first.
    if (dst.m_Values && src.m_Values)
        ValueArrayCopy(*src.m_Values, *dst.m_Values);
    if (dst.m_ValuesMask && src.m_ValuesMask)
        ValueArrayMaskCopy(*src.m_ValuesMask, *dst.m_ValuesMask);
    CopyAnimationNodeMotion(dst, src, human, mask);
    if (humanPoses)
        CopyAnimationNodeHumanPoses(dst, src, mask);
}

void ResetAnimationNodeMotion(AnimationNodeOutput& output)
{
    InitMotionSample(output.m_MotionSample);
    output.m_HasMotion = false;
}

// Nodes made without a human, or without the second pose, hold null here, hence the test in the
// loop.
void ResetAnimationNodeHumanPoses(AnimationNodeOutput& output)
{
    for (HumanPose* pose : {output.m_HumanPose, output.m_SecondHumanPose})
        if (pose)
            HumanPoseReset(*pose);
    output.m_Reserved = 0;
}

// Assigns a freshly constructed pose, so the reset state is whatever the member defaults of
// HandPose say, and a field added there is reset too.
void ResetHandPose(HandPose& pose)
{
    pose = HandPose();
}

// Copies only the degrees of freedom; the grab transform and the other fields of dst keep their
// values.
void CopyHandPoseDoF(HandPose& dst, const HandPose& src)
{
    for (uint32_t i = 0; i < HandPose::kDoFCount; ++i)
        dst.m_DoFArray[i] = src.m_DoFArray[i];
}
} // namespace kinora
