#pragma once
// One Animator's share of a batched update pass: the sources of every
// output bound to it (its own controller playable first), the change
// systems its transform writes add and the frame's event ranges; and the
// job passes over items and over their hierarchy groups. Internal to the
// batched update.
#include <cstdint>
#include <vector>
#include "Modules/Animation/AnimatorGraphEvaluation.h"
#include "Modules/Animation/kinora/AnimationClipEventInfo.h"
#include "Runtime/Transform/TransformHierarchy.h"

class Animator;
class PlayableOutput;

struct AnimatorWorkItem
{
    // Held by id: a script callback between steps may destroy the Animator
    // or its object, so the pointer is looked up again after each one.
    int32_t m_AnimatorID = 0;
    // Null once the Animator is gone or lost its evaluation data.
    Animator* m_Animator = nullptr;
    // The Animator's transform; items of one hierarchy are written by one job.
    TransformAccess m_Access{nullptr, 0};
    uint64_t m_ExtraChangeMask = 0;
    AnimatorJobRecord m_Job;
    // The job's evaluation target: the Animator's pose output.
    AnimationEvalOutput m_PoseTarget;
    // What the item's job step does; decided on the main thread before it.
    bool m_RunRootMotion = false;
    bool m_RunPose = false;
    bool m_GatherEvents = false;
    // The prepare pass: its motions have events, its controllers behaviours.
    bool m_FireEvents = false;
    bool m_HasBehaviours = false;
    // The evaluate pass: the transforms still wait for this frame's pose.
    bool m_NeedsWrite = false;
    // The evaluate pass of a human Animator: the human pass writes the
    // evaluated pose straight into the retargeted one.
    bool m_HumanDirectWrite = false;
    // The event ranges of the frame, gathered by the prepare job.
    dynamic_array<AnimationClipEventInfo> m_Events{kMemTempJobAlloc};
};

// Items of one TransformHierarchy.
using AnimatorWorkItemGroup = std::vector<AnimatorWorkItem*>;
using AnimatorWorkItemStep = void (*)(AnimatorWorkItem& item);
using AnimatorWorkItemList = std::vector<AnimatorWorkItem*>;

// One item per Animator, outputs in order; an output without source or
// target, a disabled Animator (unless forced) and an unbound one are
// skipped. The prepare pass takes culled Animators unless completely
// culled; the evaluate pass only visible ones.
void BuildAnimatorWorkItems(PlayableOutput* const* outputs, uint32_t count, bool prepare, bool force, std::vector<AnimatorWorkItem>& items);
// Looks the Animator up again; false (and the pointer cleared) when it is
// gone or has no avatar data or bindings left to evaluate.
bool RevalidateAnimatorWorkItem(AnimatorWorkItem& item);
// The time step of an Animator's evaluation: the unscaled delta for update
// mode 2 while the world plays, the graph's delta otherwise.
float AnimatorStepDeltaTime(int32_t updateMode, bool worldPlaying, float deltaTime, float unscaledDeltaTime);
// The items by hierarchy, ascending by its address; the order within a
// group is not kept.
void GroupWorkItemsByHierarchy(std::vector<AnimatorWorkItem>& items, std::vector<AnimatorWorkItemGroup>& groups);
void GroupWorkItemsByHierarchy(const AnimatorWorkItemList& items, std::vector<AnimatorWorkItemGroup>& groups);

// The evaluate pass's write job for one item: with its needs-write flag
// set (cleared here), a human's skeleton and the bound transforms take
// the pose. Items that lost their Animator are skipped.
void WriteAnimatorTransforms(AnimatorWorkItem& item);
// The evaluate pass between the pose job and the last write: one IK pass
// per layer of the largest controller (one when only a playable asked for
// IK), each sending "OnAnimatorIK" to the human Animators whose layer has
// its IK pass on, then solving and writing their poses again.
void RunAnimatorHumanPasses(std::vector<AnimatorWorkItem>& items);
// Some item evaluated a pose for a human Animator: the human passes have
// work between the pose job and the writes.
bool HasHumanWorkItem(std::vector<AnimatorWorkItem>& items);

// At least ceil(sqrt(n)) items a block.
uint32_t AnimatorMinimumItemsPerBlock(uint32_t itemCount);
// The passes' block count for that many items: 1 without workers, else the
// least of 2 x workers + 2, ceil(n / minimum) and 16.
int32_t AnimatorJobPassBlockCount(uint32_t itemCount, int32_t workerCount);
// The worker count the passes split for; -1 (the default) takes the job
// queue's. 0 runs every pass on the calling thread. Setting a count drops
// the calling-thread passes a slow pass left.
void SetAnimatorJobPassWorkerCount(int32_t workerCount);
// Passes on the job queue's workers that run on the calling thread after
// one whose wall time passed what the calling thread alone would have taken.
constexpr int32_t kAnimatorCallingThreadPassesAfterSlowPass = 64;
// A pass on the job queue's workers took wallTicks; the calling thread
// alone would have taken aloneTicks.
void NoteAnimatorJobPassTicks(uint64_t wallTicks, uint64_t aloneTicks);
int32_t GetAnimatorCallingThreadPassesLeft();
// A parallel-for over the items or the groups; the caller waits for it.
void RunAnimatorJobPass(AnimatorWorkItemStep step, std::vector<AnimatorWorkItem>& items);
void RunAnimatorGroupJobPass(AnimatorWorkItemStep step, std::vector<AnimatorWorkItemGroup>& groups);
void RunAnimatorJobPass(AnimatorWorkItemStep step, AnimatorWorkItemList& items);
