// The layer mixer over fixed poses: the single-layer shortcut and its layer
// mask, additive and weightless layers, skeleton masks turned into value
// masks, ints of light layers, and which layers move the root.
#include "Modules/Animation/Director/AnimationLayerMixerPlayable.h"
#include "tests/Modules/Animation/Director/AnimationPlayableTestRig.h"

using namespace AnimationPlayableRig;

namespace
{
// Adds to the rig a shorthand for a layer mixer and one reusable skeleton mask.
class AnimationLayerMixerPlayableTest : public Rig
{
protected:
    AnimationLayerMixerPlayable* Layers(std::initializer_list<std::pair<AnimationPlayable*, float>> inputs) { return Connected<AnimationLayerMixerPlayable>(inputs); }
    // A skeleton mask of the given {path, weight} elements.
    const kinora::SkeletonMask& Mask(std::initializer_list<kinora::SkeletonMaskElement> elements)
    {
        // The mask points into m_Elements, so the elements must be in place before their address
        // is taken, and both are members so that they outlive this call. A second call rewrites
        // the same mask, so a test can have just one mask in use at a time.
        m_Elements.assign(elements.begin(), elements.end());
        m_Mask.m_Count = uint32_t(m_Elements.size());
        m_Mask.m_Data.Set(m_Elements.data());
        return m_Mask;
    }

    std::vector<kinora::SkeletonMaskElement> m_Elements;
    kinora::SkeletonMask m_Mask;
};
} // namespace

TEST_F(AnimationLayerMixerPlayableTest, OneOverrideLayerIsItsInputWithinLayerZerosMaskWhateverItsWeight)
{
    FixedPosePlayable* pose = Pose(3.0f, 5.0f, 7);
    AnimationLayerMixerPlayable* mixer = Layers({{pose, 0.25f}});
    // The mask lists the root at weight 0 and names neither the floats nor the int. The checks
    // below expect the float kept and the position and the int masked out.
    mixer->SetLayerMask(0, kinora::FullHumanPoseMask(), &Mask({{kRootID, 0.0f}}));
    EXPECT_EQ(mixer->m_NeedsReallocation, 1) << "the value masks follow the skeleton mask";
    PosePass(*mixer);
    // Blending with the default of 10 at weight 0.25 would give 0.25 * 5 + 0.75 * 10 = 8.75, so a
    // plain 5 shows that the weight was not used.
    EXPECT_FLOAT_EQ(FloatA(), 5.0f) << "not blended by the layer weight";
    EXPECT_EQ(m_Node->m_ValuesMask->m_FloatValues[0], 1);
    EXPECT_EQ(m_Node->m_ValuesMask->m_PositionValues[0], 0);
    EXPECT_EQ(m_Node->m_ValuesMask->m_IntValues[0], 0);
    const kinora::AnimationNodeOutput& result = *mixer->GetLayerResult(0);
    EXPECT_FLOAT_EQ(result.m_Values->m_FloatValues[0], 5.0f) << "the layer keeps its result";
    EXPECT_EQ(result.m_ValuesMask->m_FloatValues[0], 1);
    EXPECT_FALSE(pose->m_LastInputAdditive);
}

TEST_F(AnimationLayerMixerPlayableTest, AnAdditiveLayerGoesOnTopOfTheDefaults)
{
    FixedPosePlayable* pose = Pose(3.0f, 4.0f, 7);
    AnimationLayerMixerPlayable* mixer = Layers({{pose, 0.5f}});
    mixer->SetLayerAdditive(0, true);
    PosePass(*mixer);
    // The test leaves m_Input alone, so the flag the pose saw comes from the layer's own setting.
    EXPECT_TRUE(pose->m_LastInputAdditive);
    // The sum is 10 + 0.5 * 4 = 12. An override blend with the default would give 0.5 * 4 + 0.5 *
    // 10 = 7 instead.
    EXPECT_FLOAT_EQ(FloatA(), 10.0f + 0.5f * 4.0f);
    EXPECT_FLOAT_EQ(RootX(), 1.0f + 0.5f * 3.0f);
}

TEST_F(AnimationLayerMixerPlayableTest, AWeightlessLayerIsNotEvaluatedAndFiresNoEvents)
{
    FixedPosePlayable* base = Pose(3.0f, 5.0f, 7);
    FixedPosePlayable* top = Pose(30.0f, 50.0f, 70);
    AnimationLayerMixerPlayable* mixer = Layers({{base, 1.0f}, {top, 0.0f}});
    PosePass(*mixer);
    EXPECT_EQ(top->m_Passes, 0);
    EXPECT_FLOAT_EQ(FloatA(), 5.0f);
    EXPECT_FLOAT_EQ(mixer->GetLayerResult(1)->m_Values->m_FloatValues[0], 10.0f) << "its result stays at the defaults";
    dynamic_array<AnimationClipEventInfo> ranges(kMemTempAlloc);
    mixer->GatherEventRanges(ranges, 0.5f);
    // FixedPosePlayable adds a range for whatever weight it is given, even 0, so a single range
    // means the mixer never asked the top layer. The 0.5 passed in reaches the base layer
    // multiplied by its weight of 1.
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_FLOAT_EQ(ranges[0].m_ClipInfo.m_Weight, 0.5f);
}

TEST_F(AnimationLayerMixerPlayableTest, AnAllZeroSkeletonMaskKeepsOnlyTheLayersFloats)
{
    AnimationLayerMixerPlayable* mixer = Layers({{Pose(3.0f, 5.0f, 7), 1.0f}, {Pose(30.0f, 50.0f, 70), 1.0f}});
    // Only layer 1 is masked. At full weight it would replace everything, so the root at 3 and the
    // int at 7 must come from the base layer, and the float at 50 from the top.
    mixer->SetLayerMask(1, kinora::FullHumanPoseMask(), &Mask({{kRootID, 0.0f}, {kIntID, 0.0f}}));
    PosePass(*mixer);
    EXPECT_FLOAT_EQ(FloatA(), 50.0f);
    EXPECT_FLOAT_EQ(RootX(), 3.0f);
    EXPECT_EQ(Int(), 7);
}

TEST_F(AnimationLayerMixerPlayableTest, IntsOfALayerAtHalfWeightOrLessDoNotReachTheOutput)
{
    // The limit itself is covered: at exactly 0.5 the int is still the base layer's 7, and at 0.6
    // it is 70. The float has no such limit and blends at every weight, for example 5 + 0.25 * 45
    // = 16.25.
    for (const auto& [weight, expected] : {std::pair{0.5f, 7}, std::pair{0.25f, 7}, std::pair{0.6f, 70}})
    {
        AnimationLayerMixerPlayable* mixer = Layers({{Pose(3.0f, 5.0f, 7), 1.0f}, {Pose(30.0f, 50.0f, 70), weight}});
        PosePass(*mixer);
        EXPECT_EQ(Int(), expected) << weight;
        EXPECT_FLOAT_EQ(FloatA(), 5.0f + weight * 45.0f) << weight;
    }
}

TEST_F(AnimationLayerMixerPlayableTest, OnAHumanoidAMaskedLayerMovesNeitherTheRootNorTheRootMotion)
{
    // The skeleton, human and avatar are locals that m_Constant points to, so each pass that uses
    // this constant has to run inside this test.
    kinora::Skeleton humanSkeleton;
    humanSkeleton.m_Count = 1;
    kinora::Human human;
    human.m_Skeleton = &humanSkeleton;
    kinora::AvatarConstant avatar;
    avatar.m_Human = &human;
    m_Constant.m_AvatarConstant = &avatar;
    FixedPosePlayable* base = Pose(3.0f, 5.0f, 7);
    FixedPosePlayable* top = Pose(30.0f, 50.0f, 70);
    base->m_Delta = kinora::float3{1.0f, 0.0f, 0.0f, 0.0f};
    top->m_Delta = kinora::float3{5.0f, 0.0f, 0.0f, 0.0f};
    AnimationLayerMixerPlayable* mixer = Layers({{base, 1.0f}, {top, 1.0f}});
    // The root is listed at full weight here, so what keeps the layer off the root is that it has
    // a mask at all, not a weight of 0.
    mixer->SetLayerMask(1, kinora::FullHumanPoseMask(), &Mask({{kRootID, 1.0f}}));
    m_Input.m_EvaluateMotion = true;
    m_Input.m_EvaluateHuman = true;
    RootMotionPass(*mixer);
    EXPECT_TRUE(mixer->LayerAffectsRoot(0));
    EXPECT_FALSE(mixer->LayerAffectsRoot(1));
    EXPECT_FLOAT_EQ(RootX(), 3.0f);
    // The two layers move by 1 and 5, so a delta of 1 shows that only the base layer's motion got
    // through.
    EXPECT_NEAR(m_Node->m_MotionSample.m_DeltaX.t.x, 1.0f, 1e-5f);

    // Without the mask the layer replaces both.
    mixer->SetLayerMask(1, kinora::FullHumanPoseMask(), nullptr);
    // The pass helper binds the subtree again, so the removed mask is taken into account before
    // the layers are evaluated.
    RootMotionPass(*mixer);
    EXPECT_TRUE(mixer->LayerAffectsRoot(1));
    EXPECT_FLOAT_EQ(RootX(), 30.0f);
    EXPECT_NEAR(m_Node->m_MotionSample.m_DeltaX.t.x, 5.0f, 1e-5f);
}
