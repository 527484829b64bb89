// The state machine mixer's layouts: capturing the interruption pose,
// releasing it from either layout, and the sides the state machine drives.
#include "Modules/Animation/Director/AnimationBlendTreePlayable.h"
#include "Modules/Animation/Director/AnimationClipPlayable.h"
#include "Modules/Animation/Director/AnimationPosePlayable.h"
#include "Modules/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "tests/Modules/Animation/Director/AnimationPlayableTestRig.h"

using namespace AnimationPlayableRig;

namespace
{
// Builds a mixer in its normal layout: input 0 is the current state, input 1 the next state, input
// 2 the interruption pose. Each state is a blend tree with a clip at input 0 and a pose at input
// 1.
class AnimationStateMachineMixerPlayableTest : public Rig
{
protected:
    void SetUp() override
    {
        Rig::SetUp();
        m_Mixer = Graph().CreatePlayable<AnimationStateMachineMixerPlayable>();
        // The braced list would copy plain pointers, so std::ref is used to make the assignment in
        // the loop reach the two members.
        for (AnimationBlendTreePlayable*& tree : {std::ref(m_Current), std::ref(m_Next)})
        {
            tree = Graph().CreatePlayable<AnimationBlendTreePlayable>();
            AnimationPlayable::ConnectInternal(Graph().CreatePlayable<AnimationClipPlayable>(), tree, 0, -1);
            AnimationPlayable::ConnectInternal(Graph().CreatePlayable<AnimationPosePlayable>(), tree, 0, -1);
        }
        m_Pose = Graph().CreatePlayable<AnimationPosePlayable>();
        // Appending with -1 makes the order of this list the mixer's layout, so reordering it
        // breaks the expected indices. The casts give the list one element type.
        for (AnimationPlayable* input : {static_cast<AnimationPlayable*>(m_Current), static_cast<AnimationPlayable*>(m_Next),
                                         static_cast<AnimationPlayable*>(m_Pose)})
            AnimationPlayable::ConnectInternal(input, m_Mixer, 0, -1);
        // No input starts at weight 0, so a zero found later was written by the call under test.
        m_Mixer->SetInputWeight(0, 1.0f);
        m_Mixer->SetInputWeight(1, 0.5f);
        m_Mixer->SetInputWeight(2, 0.5f);
    }
    void ExpectLayout(const AnimationPlayable* a, const AnimationPlayable* b, const AnimationPlayable* c)
    {
        EXPECT_EQ(m_Mixer->GetInput(0), a);
        EXPECT_EQ(m_Mixer->GetInput(1), b);
        EXPECT_EQ(m_Mixer->GetInput(2), c);
        EXPECT_FALSE(AnimationPlayable::SubtreeHasInputsChanged(*m_Mixer)) << "internal connections need no rebind";
    }

    AnimationStateMachineMixerPlayable* m_Mixer = nullptr;
    AnimationBlendTreePlayable* m_Current = nullptr;
    AnimationBlendTreePlayable* m_Next = nullptr;
    AnimationPosePlayable* m_Pose = nullptr;
};
} // namespace

TEST_F(AnimationStateMachineMixerPlayableTest, CaptureMovesThePoseInFrontAndReleaseGivesNextOldCurrentPose)
{
    using Which = kinora::StateMachineMixer::Which;
    // The two lookups number things differently: the current state sits at mixer input 0, yet side
    // 0 means the next state.
    EXPECT_EQ(m_Mixer->GetStateInput(Which::kCurrentState), m_Current);
    EXPECT_EQ(m_Mixer->GetSideInput(0), m_Next) << "side 0 is the next state";
    // Capture swaps inputs 0 and 2: current, next, pose becomes pose, next, current. The next
    // state keeps its place.
    m_Mixer->CaptureInterruptionPose(true, true);
    ExpectLayout(m_Pose, m_Next, m_Current);
    EXPECT_EQ(m_Mixer->GetPoseInputIndex(), 0);
    // The old current state now sits at input 2, and its weight drops from 0.5 to 0 so that it no
    // longer adds to the blend.
    EXPECT_FLOAT_EQ(m_Mixer->GetInputWeight(2), 0.0f);
    EXPECT_TRUE(m_Pose->GetFootIK());
    EXPECT_TRUE(m_Mixer->CapturedEmptyCurrentState());
    EXPECT_EQ(m_Mixer->GetStateInput(Which::kCurrentState), nullptr) << "the pose stands in for the current state";
    EXPECT_EQ(m_Mixer->CountActiveInputs(Which::kCurrentState), 0u);
    // The request goes to the pose at its new place, input 0, and stays pending until a snapshot
    // takes it.
    m_Mixer->MarkInterruptionInput();
    EXPECT_TRUE(m_Pose->IsCaptureRequested());

    // From pose, next, current the release rotates to next, current, pose. The next state becomes
    // the current one and the pose returns to input 2 with its foot IK flag cleared.
    m_Mixer->ReleaseInterruptionPose();
    ExpectLayout(m_Next, m_Current, m_Pose);
    EXPECT_EQ(m_Mixer->GetPoseInputIndex(), 2);
    EXPECT_FALSE(m_Pose->GetFootIK());
    // Both the old current state and the pose end at weight 0, so neither blends into the new
    // current state.
    EXPECT_FLOAT_EQ(m_Mixer->GetInputWeight(1), 0.0f);
    EXPECT_FLOAT_EQ(m_Mixer->GetInputWeight(2), 0.0f);
}

TEST_F(AnimationStateMachineMixerPlayableTest, ReleaseFromTheNormalLayoutMakesTheNextStateCurrentAndEmptiesTheOldOne)
{
    AnimationClip* clip = Clip(0, 1.0f);
    // A clip and a full weight are given to the old state first, otherwise the check that it is
    // emptied would pass without any work done.
    m_Current->GetClipInput(0)->SetClip(clip);
    m_Current->SetInputWeight(0, 1.0f);
    // Without a capture the layout is current, next, pose, so the release exchanges inputs 0 and 1
    // and leaves the pose where it is.
    m_Mixer->ReleaseInterruptionPose();
    ExpectLayout(m_Next, m_Current, m_Pose);
    EXPECT_EQ(m_Current->GetClipInput(0)->GetClip(), nullptr);
    EXPECT_FLOAT_EQ(m_Current->GetInputWeight(0), 0.0f);
    EXPECT_FLOAT_EQ(m_Mixer->GetInputWeight(1), 0.0f);
    EXPECT_EQ(m_Mixer->GetPoseInputIndex(), 2);
    // An index outside the three inputs is ignored and the previous index is kept.
    m_Mixer->SetPoseInputIndex(5);
    EXPECT_EQ(m_Mixer->GetPoseInputIndex(), 2);
}

TEST_F(AnimationStateMachineMixerPlayableTest, APoseTakesTheBufferAtTheSnapshotAfterARequestAndPlaysItBackWithoutTheRoot)
{
    Bind(*m_Mixer);
    kinora::AnimationNodeOutput* buffer = kinora::CreateAnimationNodeOutput(*m_Layout, false, true, m_Allocator);
    // Float 0 is the single value enabled in the buffer. The root position gets a value of 9 with
    // its mask left at 0, which the root check at the end depends on.
    kinora::ValueArrayMaskFill(*buffer->m_ValuesMask, 0);
    buffer->m_ValuesMask->m_FloatValues[0] = 1;
    buffer->m_Values->m_FloatValues[0] = 42.0f;
    buffer->m_Values->m_PositionValues[0].x = 9.0f;

    m_Pose->SnapshotPass(m_Constant, buffer);
    EXPECT_EQ(m_Pose->GetPose()->m_ValuesMask->m_FloatValues[0], 0) << "no capture without a request";
    m_Pose->RequestCapture();
    // The snapshot after a request copies the buffer and consumes the request, so a later snapshot
    // does not overwrite the pose unless asked again.
    m_Pose->SnapshotPass(m_Constant, buffer);
    EXPECT_FALSE(m_Pose->IsCaptureRequested());
    // The source is changed after the capture, so reading 42 below proves that the pose plays back
    // its own copy.
    buffer->m_Values->m_FloatValues[0] = 0.0f;

    PosePass(*m_Pose);
    EXPECT_FLOAT_EQ(FloatA(), 42.0f);
    EXPECT_EQ(m_Node->m_ValuesMask->m_FloatValues[0], 1);
    // Float 1 was masked out in the buffer and stays masked out in the output: the mask is
    // captured along with the values.
    EXPECT_EQ(m_Node->m_ValuesMask->m_FloatValues[1], 0);
    EXPECT_EQ(m_Node->m_ValuesMask->m_PositionValues[0], 0) << "the pose pass leaves the root to the root-motion pass";
    RootMotionPass(*m_Pose);
    EXPECT_EQ(m_Node->m_ValuesMask->m_PositionValues[0], 1) << "the root is held whatever the buffer's mask said";
    EXPECT_FLOAT_EQ(RootX(), 9.0f);
    kinora::DestroyAnimationNodeOutput(buffer, m_Allocator);
}
