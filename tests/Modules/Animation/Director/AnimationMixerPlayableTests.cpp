// The mixer over fixed poses: the pass-through of one full input, filling
// from the defaults below weight 1, additive passes, ints from the
// heaviest input, delayed and missing inputs, and the root-motion pass.
#include "Modules/Animation/Director/AnimationMixerPlayable.h"
#include "tests/Modules/Animation/Director/AnimationPlayableTestRig.h"

using namespace AnimationPlayableRig;

namespace
{
class AnimationMixerPlayableTest : public Rig
{
protected:
    AnimationMixerPlayable* Mixer(std::initializer_list<std::pair<AnimationPlayable*, float>> inputs) { return Connected<AnimationMixerPlayable>(inputs); }
};
} // namespace

TEST_F(AnimationMixerPlayableTest, OneInputAtWeightOnePassesThroughAndJustBelowItFillsFromTheDefaults)
{
    FixedPosePlayable* pose = Pose(3.0f, 5.0f, 7);
    AnimationMixerPlayable* mixer = Mixer({{pose, 1.0f}});
    PosePass(*mixer);
    EXPECT_FLOAT_EQ(RootX(), 3.0f);
    EXPECT_FLOAT_EQ(FloatA(), 5.0f);
    EXPECT_EQ(Int(), 7);

    mixer->SetInputWeight(0, 0.999f);
    PosePass(*mixer);
    EXPECT_FLOAT_EQ(RootX(), 0.999f * 3.0f + 0.001f * 1.0f);
    EXPECT_FLOAT_EQ(FloatA(), 0.999f * 5.0f + 0.001f * 10.0f);
    EXPECT_FLOAT_EQ(m_Node->m_Values->m_FloatValues[1], 0.999f * 6.0f + 0.001f * 20.0f);
    EXPECT_EQ(Int(), 7) << "ints come from the input, never from the defaults";
    EXPECT_EQ(m_Node->m_ValuesMask->m_IntValues[0], 1);
    // The identity rotation of the pose and of the defaults stays a unit quaternion.
    EXPECT_NEAR(m_Node->m_Values->m_QuaternionValues[0].w, 1.0f, 1e-5f);
}

TEST_F(AnimationMixerPlayableTest, AnAdditivePassLeavesTheMissingWeightUnfilled)
{
    AnimationMixerPlayable* mixer = Mixer({{Pose(2.0f, 4.0f, 0), 0.25f}, {Pose(6.0f, 8.0f, 0), 0.25f}});
    m_Input.m_Additive = true;
    PosePass(*mixer);
    EXPECT_FLOAT_EQ(RootX(), 0.25f * 2.0f + 0.25f * 6.0f);
    EXPECT_FLOAT_EQ(FloatA(), 0.25f * 4.0f + 0.25f * 8.0f);

    m_Input.m_Additive = false;
    PosePass(*mixer);
    EXPECT_FLOAT_EQ(FloatA(), 0.25f * 4.0f + 0.25f * 8.0f + 0.5f * 10.0f);
}

TEST_F(AnimationMixerPlayableTest, IntsComeFromTheHeaviestInputAndTheFirstOnATie)
{
    struct Case
    {
        float first, second;
        int32_t expected;
    };
    for (const Case& c : {Case{0.3f, 0.7f, 9}, Case{0.7f, 0.3f, 5}, Case{0.5f, 0.5f, 5}})
    {
        AnimationMixerPlayable* mixer = Mixer({{Pose(0.0f, 0.0f, 5), c.first}, {Pose(0.0f, 0.0f, 9), c.second}});
        PosePass(*mixer);
        EXPECT_EQ(Int(), c.expected) << c.first << " " << c.second;
    }
}

TEST_F(AnimationMixerPlayableTest, DelayedMissingAndUnweightedInputsDoNotTakePart)
{
    FixedPosePlayable* delayed = Pose(100.0f, 100.0f, 100);
    delayed->m_Delay = 0.5;
    FixedPosePlayable* unweighted = Pose(50.0f, 50.0f, 50);
    FixedPosePlayable* playing = Pose(3.0f, 5.0f, 7);
    AnimationMixerPlayable* mixer = Mixer({{delayed, 1.0f}, {unweighted, 0.0f}, {playing, 1.0f}});
    mixer->SetInputCount(4);
    mixer->SetInputWeight(3, 1.0f); // connected to nothing
    PosePass(*mixer);
    EXPECT_EQ(delayed->m_Passes, 0);
    EXPECT_EQ(unweighted->m_Passes, 0);
    EXPECT_FLOAT_EQ(RootX(), 3.0f) << "the one playing input at weight 1 passes through";
    EXPECT_EQ(Int(), 7);

    delayed->m_Delay = 0.0;
    mixer->SetInputWeight(2, 0.0f);
    mixer->SetInputWeight(0, 0.0f);
    kinora::ValueArrayMaskFill(*m_Node->m_ValuesMask, 1);
    mixer->EvaluatePosePass(m_Constant, m_Input, m_Output);
    EXPECT_EQ(m_Node->m_ValuesMask->m_FloatValues[0], 0) << "nothing playing clears the whole mask";
    EXPECT_EQ(m_Node->m_ValuesMask->m_PositionValues[0], 0);
}

TEST_F(AnimationMixerPlayableTest, TheRootMotionPassMixesTheRootTheMotionAndWithPartialFloatsTheFloats)
{
    FixedPosePlayable* a = Pose(2.0f, 4.0f, 0);
    FixedPosePlayable* b = Pose(6.0f, 8.0f, 0);
    a->m_Delta = kinora::float3{1.0f, 0.0f, 0.0f, 0.0f};
    b->m_Delta = kinora::float3{3.0f, 0.0f, 0.0f, 0.0f};
    AnimationMixerPlayable* mixer = Mixer({{a, 0.5f}, {b, 0.25f}});
    m_Input.m_EvaluateMotion = true;
    m_Input.m_PartialFloats = true;
    RootMotionPass(*mixer);
    EXPECT_FLOAT_EQ(RootX(), 0.5f * 2.0f + 0.25f * 6.0f + 0.25f * 1.0f);
    EXPECT_FLOAT_EQ(FloatA(), 0.5f * 4.0f + 0.25f * 8.0f + 0.25f * 10.0f);
    EXPECT_TRUE(m_Node->m_HasMotion);
    EXPECT_NEAR(m_Node->m_MotionSample.m_DeltaX.t.x, 0.5f * 1.0f + 0.25f * 3.0f, 1e-5f);
    EXPECT_EQ(m_Node->m_ValuesMask->m_IntValues[0], 0) << "the root-motion pass leaves the pose's values alone";
}
