// The mixer over fixed poses: the pass-through of one full input, filling
// from the defaults below weight 1, additive passes, ints from the
// heaviest input, delayed and missing inputs, and the root-motion pass.
#include "Modules/Animation/Director/AnimationMixerPlayable.h"
#include "Modules/Animation/Director/AnimationClipPlayable.h"
#include "tests/Modules/Animation/Director/AnimationPlayableTestRig.h"

using namespace AnimationPlayableRig;

namespace
{
// Adds only a shorthand for a mixer over weighted inputs; all state is the rig's.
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

    // The missing 0.001 comes from the defaults: the root goes to 2.997 + 0.001 = 2.998, float A
    // to 4.995 + 0.01 = 5.005 and float B to 5.994 + 0.02 = 6.014.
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
    // The flag sits in the input record that both passes of this test share, so it has to be reset
    // before the second one.
    m_Input.m_Additive = true;
    PosePass(*mixer);
    EXPECT_FLOAT_EQ(RootX(), 0.25f * 2.0f + 0.25f * 6.0f);
    EXPECT_FLOAT_EQ(FloatA(), 0.25f * 4.0f + 0.25f * 8.0f);

    m_Input.m_Additive = false;
    PosePass(*mixer);
    // The weights add up to 0.5, so the other half is filled with the default of 10: 1 + 2 + 5 =
    // 8, where the additive pass stopped at 3.
    EXPECT_FLOAT_EQ(FloatA(), 0.25f * 4.0f + 0.25f * 8.0f + 0.5f * 10.0f);
}

TEST_F(AnimationMixerPlayableTest, IntsComeFromTheHeaviestInputAndTheFirstOnATie)
{
    struct Case
    {
        float first, second;
        int32_t expected;
    };
    // The weights of each case add up to 1, so only the choice between the two inputs is tested.
    // The last case is the tie, where the first input's 5 wins.
    for (const Case& c : {Case{0.3f, 0.7f, 9}, Case{0.7f, 0.3f, 5}, Case{0.5f, 0.5f, 5}})
    {
        AnimationMixerPlayable* mixer = Mixer({{Pose(0.0f, 0.0f, 5), c.first}, {Pose(0.0f, 0.0f, 9), c.second}});
        PosePass(*mixer);
        EXPECT_EQ(Int(), c.expected) << c.first << " " << c.second;
    }
}

TEST_F(AnimationMixerPlayableTest, DelayedMissingAndUnweightedInputsDoNotTakePart)
{
    // The delayed input has full weight and large values, so it would show at once if it took
    // part: the root would be at 103, not 3.
    FixedPosePlayable* delayed = Pose(100.0f, 100.0f, 100);
    delayed->m_Delay = 0.5;
    FixedPosePlayable* unweighted = Pose(50.0f, 50.0f, 50);
    FixedPosePlayable* playing = Pose(3.0f, 5.0f, 7);
    AnimationMixerPlayable* mixer = Mixer({{delayed, 1.0f}, {unweighted, 0.0f}, {playing, 1.0f}});
    // This adds a fourth input slot without a playable. Its weight of 1 must not count either, or
    // the playing input would no longer be the only one.
    mixer->SetInputCount(4);
    mixer->SetInputWeight(3, 1.0f); // connected to nothing
    PosePass(*mixer);
    EXPECT_EQ(delayed->m_Passes, 0);
    EXPECT_EQ(unweighted->m_Passes, 0);
    EXPECT_FLOAT_EQ(RootX(), 3.0f) << "the one playing input at weight 1 passes through";
    EXPECT_EQ(Int(), 7);

    // With the delay gone, only the weight of 0 keeps this input out. The empty slot still has
    // weight 1, so the mixer now has weight but nothing to play.
    delayed->m_Delay = 0.0;
    mixer->SetInputWeight(2, 0.0f);
    mixer->SetInputWeight(0, 0.0f);
    kinora::ValueArrayMaskFill(*m_Node->m_ValuesMask, 1);
    // The pass is called directly because PosePass clears the mask first and would hide whether
    // the mixer does so. The subtree is still bound from the PosePass above.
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
    // In the root-motion pass FixedPosePlayable writes its floats only when this is set.
    m_Input.m_PartialFloats = true;
    RootMotionPass(*mixer);
    // The weights add up to 0.75 and the defaults supply the last 0.25: the root is 1 + 1.5 + 0.25
    // = 2.75 and float A is 2 + 2 + 2.5 = 6.5.
    EXPECT_FLOAT_EQ(RootX(), 0.5f * 2.0f + 0.25f * 6.0f + 0.25f * 1.0f);
    EXPECT_FLOAT_EQ(FloatA(), 0.5f * 4.0f + 0.25f * 8.0f + 0.25f * 10.0f);
    EXPECT_TRUE(m_Node->m_HasMotion);
    // Motion has no default to fill from, so the missing 0.25 adds nothing: 0.5 + 0.75 = 1.25.
    EXPECT_NEAR(m_Node->m_MotionSample.m_DeltaX.t.x, 0.5f * 1.0f + 0.25f * 3.0f, 1e-5f);
    // RootMotionPass clears the mask beforehand, so a 0 means that no input wrote the int.
    EXPECT_EQ(m_Node->m_ValuesMask->m_IntValues[0], 0) << "the root-motion pass leaves the pose's values alone";
}

TEST_F(AnimationMixerPlayableTest, ClipInputsAddTheirSamplesInInputOrderAroundOtherInputsAndBeyondSixteenClips)
{
    AnimationClip* clip = Clip(0, 2.0f);
    // The clip animates no rotation, scale or int; the table frees none of these maps.
    struct NoneMaps
    {
        explicit NoneMaps(kinora::AnimationSetClip& clipBinding) : binding(clipBinding)
        {
            binding.m_RotationMap = binding.m_EulerMap = binding.m_ScaleMap = binding.m_DiscreteMap = none;
        }
        // The maps point to an array inside this local object, so they are set back to null at the
        // end of the test, before TearDown destroys the table.
        ~NoneMaps() { binding.m_RotationMap = binding.m_EulerMap = binding.m_ScaleMap = binding.m_DiscreteMap = nullptr; }
        kinora::AnimationSetClip& binding;
        int16_t none[1] = {-1};
    } maps(m_Table->m_ClipConstant[0]);
    // Each call makes a new node over the same clip, so nodes at the same time give the same
    // sample.
    auto clipAt = [&](double time) {
        AnimationClipPlayable* node = Graph().CreatePlayable<AnimationClipPlayable>();
        node->SetClip(clip);
        node->SetTime(time);
        return node;
    };
    // What one clip input at weight 1 gives float A.
    PosePass(*Mixer({{clipAt(1.0), 1.0f}}));
    // The sample is measured, not written down as 1, because the checks below compare floats
    // exactly.
    const float sample = FloatA();

    // Float sums show the order: 1e8, 1, -1e8 (the pose), 1 adds up to 1,
    // with the pose first to 2 and with the pose last to 0.
    const float terms[] = {1e8f * sample, 1.0f * sample, -1e8f, 1.0f * sample};
    // Adds one term at a time from 0, so that rounding happens at the same steps as in a mix done
    // in that order.
    auto sum = [](std::initializer_list<float> values) {
        float total = 0.0f;
        for (float value : values)
            total += value;
        return total;
    };
    const float expected = sum({terms[0], terms[1], terms[2], terms[3]});
    // These two checks make sure that the other orders really give other sums; without them the
    // exact comparison below could pass in any order.
    ASSERT_NE(expected, sum({terms[2], terms[0], terms[1], terms[3]}));
    ASSERT_NE(expected, sum({terms[0], terms[1], terms[3], terms[2]}));
    PosePass(*Mixer({{clipAt(1.0), 1e8f}, {clipAt(1.0), 1.0f}, {Pose(0.0f, -1e8f, 0), 1.0f}, {clipAt(1.0), 1.0f}}));
    EXPECT_EQ(FloatA(), expected);

    // Eighteen clips of weights 1 to 18: none left out.
    AnimationMixerPlayable* mixer = Mixer({});
    float total = 0.0f;
    for (int i = 1; i <= 18; ++i)
    {
        ASSERT_TRUE(Playable::Connect(clipAt(1.0), 0, mixer, -1));
        mixer->SetInputWeight(i - 1, float(i));
        // The total grows in input order, which lets the result be compared exactly. The weights
        // add up to 171; stopping after sixteen clips would give only 136 samples.
        total += float(i) * sample;
    }
    PosePass(*mixer);
    EXPECT_EQ(FloatA(), total);
}
