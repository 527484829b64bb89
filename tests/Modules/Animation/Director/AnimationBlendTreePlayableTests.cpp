// The blend tree playable of a controller state: binding the tree's leaves
// to its clip inputs, applying the weighted leaves (with the state's mirror
// and cycle offset), timing the weighted clips and the fallback pose input.
#include "Modules/Animation/Director/AnimationBlendTreePlayable.h"
#include "Modules/Animation/Director/AnimationClipPlayable.h"
#include "Modules/Animation/Director/AnimationPosePlayable.h"
#include "Modules/Animation/kinora/BlendTree.h"
#include "tests/Modules/Animation/Director/AnimationPlayableTestRig.h"
#include "tests/Modules/Animation/kinora/ControllerConstantFixture.h"

using namespace AnimationPlayableRig;

namespace
{
// Feeds a blend tree playable by hand with what a state machine would give it and reads the
// results back from its inputs. Clips are put in the rig's table first, because BindStateMotions
// looks up the clip IDs of the leaves there. Binding fixes which leaf belongs to which clip input;
// after that ApplyBlendTree sets weights, speeds, mirroring and cycle offsets, and SetStateTimes
// moves the clips that carry weight.
class AnimationBlendTreePlayableTest : public Rig
{
protected:
    // clipInputs clip playables, then the pose playable.
    AnimationBlendTreePlayable* BlendTree(int32_t clipInputs)
    {
        AnimationBlendTreePlayable* tree = Graph().CreatePlayable<AnimationBlendTreePlayable>();
        for (int32_t i = 0; i < clipInputs; ++i)
            EXPECT_TRUE(AnimationPlayable::ConnectInternal(Graph().CreatePlayable<AnimationClipPlayable>(), tree, 0, -1));
        // The pose has to be connected last, because the playable takes its last input as the pose
        // and those before it as clips.
        EXPECT_TRUE(AnimationPlayable::ConnectInternal(Graph().CreatePlayable<AnimationPosePlayable>(), tree, 0, -1));
        // With all weights at 0 a test starts from a tree in which nothing plays, which the first
        // SetStateTimes check depends on.
        for (int32_t i = 0; i < tree->GetInputCount(); ++i)
            tree->SetInputWeight(i, 0.0f);
        return tree;
    }
    // A 1D node over two leaves naming clips 1 and 0, between them a node
    // naming no clip.
    const kinora::BlendTreeConstant& TwoLeafTree()
    {
        using namespace ControllerFixture;
        BlendTreeNodeConstant* root = New<BlendTreeNodeConstant>(a);
        SetArray<uint32_t>(a, root->m_ChildCount, root->m_ChildIndices, {1, 3});
        BlendTreeNodeConstant* empty = New<BlendTreeNodeConstant>(a);
        BlendTreeConstant* tree = New<BlendTreeConstant>(a);
        // The root's child indices 1 and 3 point into this array. Leaves bind in array order,
        // skipping the node at 2, so clip 1 goes to input 0 and clip 0 to input 1. The crossed
        // order shows up any code that takes the clip ID for the input index.
        SetPointers(a, tree->m_NodeCount, tree->m_NodeArray, {root, Leaf(a, 1), empty, Leaf(a, 0)});
        return *tree;
    }
    kinora::StateConstant& State()
    {
        kinora::StateConstant* state = ControllerFixture::New<kinora::StateConstant>(a);
        state->m_NameID = 11;
        state->m_PathID = 12;
        state->m_FullPathID = 13;
        state->m_TagID = 14;
        state->m_Loop = true;
        state->m_Speed = 2.0f;
        state->m_IKOnFeet = false;
        return *state;
    }

    kinora::memory::ChainedAllocator a{4096, kMemAnimation};
};
} // namespace

TEST_F(AnimationBlendTreePlayableTest, EachClipLeafBindsTheNextClipInputAndTheInputsAfterThemLoseTheirClips)
{
    AnimationClip* first = Clip(0, 1.0f);
    AnimationClip* second = Clip(1, 2.0f);
    AnimationBlendTreePlayable* tree = BlendTree(3);
    // Given a clip beforehand, so that the null found after binding proves the input was cleared
    // and not just left untouched.
    tree->GetClipInput(2)->SetClip(first);
    tree->BindStateMotions(&TwoLeafTree(), &State(), m_Table);
    EXPECT_EQ(tree->GetBoundLeafCount(), 2u);
    EXPECT_EQ(tree->GetClipInput(0)->GetClip(), second) << "leaves bind in node order";
    EXPECT_EQ(tree->GetClipInput(1)->GetClip(), first);
    EXPECT_EQ(tree->GetClipInput(2)->GetClip(), nullptr);
    const AnimatorStateInfo& info = tree->GetClipInput(0)->GetStateInfo();
    EXPECT_EQ(info.m_Name, 11);
    EXPECT_EQ(info.m_Path, 12);
    EXPECT_EQ(info.m_FullPath, 13);
    EXPECT_EQ(info.m_Tag, 14);
    EXPECT_EQ(info.m_Loop, 1);
    EXPECT_EQ(tree->GetClipInput(3), nullptr) << "the last input is the pose";

    tree->BindStateMotions(nullptr, &State(), m_Table);
    EXPECT_EQ(tree->GetBoundLeafCount(), 2u) << "no tree: nothing changes";
}

TEST_F(AnimationBlendTreePlayableTest, WeightedLeavesSetTheirInputsAndAMirroredStateFlipsEachLeafAndShiftsItsCycle)
{
    Clip(0, 1.0f);
    Clip(1, 1.0f);
    AnimationBlendTreePlayable* tree = BlendTree(2);
    tree->BindStateMotions(&TwoLeafTree(), &State(), m_Table);
    kinora::BlendTreeLeaf leaves[3];
    leaves[0] = kinora::BlendTreeLeaf{0.25f, 1, 2.0f, true, 0.1f, 0};
    leaves[1] = kinora::BlendTreeLeaf{0.75f, 0, 1.0f, false, 0.0f, 1};
    // A leaf that names no clip, and for which there is no clip input; it must not disturb the two
    // before it.
    leaves[2].m_ClipID = -1;
    const kinora::BlendTreeOutput output{leaves, 3, 1.0f};

    // The state's mirror flag flips the leaf's: true with true gives false, false with true gives
    // true. A mirrored state also adds half a cycle, so the offsets are 0.1 + 0.2 + 0.5 = 0.8 and
    // 0 + 0.2 + 0.5 = 0.7.
    tree->ApplyBlendTree(output, true, 0.2f);
    EXPECT_FLOAT_EQ(tree->GetInputWeight(0), 0.25f);
    EXPECT_FLOAT_EQ(tree->GetInputWeight(1), 0.75f);
    const AnimationClipPlayable& a0 = *tree->GetClipInput(0);
    const AnimationClipPlayable& a1 = *tree->GetClipInput(1);
    EXPECT_FLOAT_EQ(a0.GetSpeed(), 4.0f) << "state speed times the leaf's time scale";
    EXPECT_FALSE(a0.GetMirror());
    EXPECT_TRUE(a1.GetMirror());
    EXPECT_FLOAT_EQ(a0.GetCycleOffset(), 0.1f + 0.2f + 0.5f);
    EXPECT_FLOAT_EQ(a1.GetCycleOffset(), 0.2f + 0.5f);

    // The same leaves again without mirroring. The offset of input 1 must fall back to 0.2, which
    // shows that a call replaces the earlier values and does not add to them.
    tree->ApplyBlendTree(output, false, 0.2f);
    EXPECT_TRUE(a0.GetMirror());
    EXPECT_FALSE(a1.GetMirror());
    EXPECT_FLOAT_EQ(a1.GetCycleOffset(), 0.2f);
}

TEST_F(AnimationBlendTreePlayableTest, StateTimesReachOnlyTheWeightedClipsAndReportWhetherAnyWeighs)
{
    Clip(0, 1.0f);
    Clip(1, 2.0f);
    AnimationBlendTreePlayable* tree = BlendTree(2);
    tree->BindStateMotions(&TwoLeafTree(), &State(), m_Table);
    EXPECT_FALSE(tree->SetStateTimes(3.0f, 1.5f, false, 0.5f, 0.5f, 0.25f)) << "every weight 0";
    // The clip of input 0 is 2 s long, the one of input 1 is 1 s long.
    tree->SetInputWeight(0, 1.0f);
    // Normalized times are scaled by the clip's own 2 s: 0.5 gives 1.0 s now and 0.25 gives 0.5 s
    // before. The state's length of 3 is passed on in the state info and has no part in that.
    EXPECT_TRUE(tree->SetStateTimes(3.0f, 1.5f, false, 0.5f, 0.5f, 0.25f));
    const AnimationClipPlayable& timed = *tree->GetClipInput(0);
    EXPECT_DOUBLE_EQ(timed.m_LocalTime, 1.0);
    EXPECT_FLOAT_EQ(timed.GetPreviousTime(), 0.5f);
    EXPECT_FLOAT_EQ(timed.GetStateInfo().m_NormalizedTime, 0.5f);
    EXPECT_FLOAT_EQ(timed.GetStateInfo().m_Length, 3.0f);
    EXPECT_FLOAT_EQ(timed.GetStateInfo().m_Speed, 2.0f);
    EXPECT_FLOAT_EQ(timed.GetStateInfo().m_SpeedMultiplier, 1.5f);
    EXPECT_FALSE(timed.GetMemory().m_CompiledClip) << "unbound until the next evaluation";
    EXPECT_DOUBLE_EQ(tree->GetClipInput(1)->m_LocalTime, 0.0) << "weight 0: skipped";

    // The time parameter 0.75 now differs from the state time 0.5, so 0.75 * 2 s = 1.5 s can only
    // come from the parameter.
    EXPECT_TRUE(tree->SetStateTimes(3.0f, 1.5f, true, 0.75f, 0.5f, 0.25f));
    EXPECT_DOUBLE_EQ(timed.m_LocalTime, 1.5) << "a time parameter gives the clip time";
    EXPECT_FLOAT_EQ(timed.GetTimeParameterCurrent(), 0.75f);
}

TEST_F(AnimationBlendTreePlayableTest, TheFallbackInputWeighsOneAndAsksItsPoseToCapture)
{
    AnimationBlendTreePlayable* tree = BlendTree(2);
    tree->SetFallbackInput(true);
    // Input 2 is the pose, since it follows the two clip inputs.
    EXPECT_FLOAT_EQ(tree->GetInputWeight(2), 1.0f);
    EXPECT_TRUE(tree->GetFallbackInput()->IsCaptureRequested());
    EXPECT_EQ(tree->CountActiveClipInputs(), 0u) << "the pose is not a clip input";
    tree->SetFallbackInput(false);
    EXPECT_FLOAT_EQ(tree->GetInputWeight(2), 0.0f);
}
