// Clip set bindings: one target per distinct binding across the clips,
// constant transform values kept aside, and every clip's maps into its own values.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/kinora/AnimationSet.h"
#include "Modules/Animation/kinora/ClipMuscle.h"
#include "Modules/Animation/kinora/ClipValues.h"
#include "Modules/Animation/kinora/ValueArray.h"
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "tests/Modules/Animation/AnimationCurveFixtures.h"
#include "tests/Modules/Animation/AnimationScriptTestFixture.h"

namespace
{
using AnimationTests::MakeCurve;
using AnimationTests::MakeRamp;
using AnimationTests::NewClip;
using AnimationTests::V3;

// Tests build clips, join them into one set with Bind and read the resulting tables. The set stays
// in m_Bindings so that TearDown can release it even when a check ends the test early.
class AnimationSetBindingTest : public AnimationScriptTest
{
protected:
    // Replaces m_Bindings without releasing the old set, so a test that binds more than once must
    // destroy the previous one first. The order of the clips is the order of m_ClipConstant, and
    // null entries are allowed.
    AnimationSetBindings* Bind(std::vector<AnimationClip*> clips)
    {
        m_Bindings = CreateAnimationSetBindings(clips.data(), uint32_t(clips.size()), m_Heap);
        return m_Bindings;
    }
    void TearDown() override
    {
        // The pointer is null when a test has already released its set. This runs before the base
        // class takes down the clips.
        DestroyAnimationSetBindings(m_Bindings, m_Heap);
        AnimationScriptTest::TearDown();
    }
    // The curves must be in place before BuildMuscleClip, which compiles the clip from them; the
    // set is made from the compiled form.
    static AnimationClip* Built(const std::function<void(AnimationClip&)>& fill)
    {
        AnimationClip* clip = NewClip();
        fill(*clip);
        clip->BuildMuscleClip();
        return clip;
    }
    // Two flat keys of equal value, so the position stays at (0, y, 0) from 0 to 1 second.
    static AnimationClip* HoldingPosition(float y)
    {
        return Built([y](AnimationClip& clip) { clip.AddPositionCurve(MakeCurve<Vector3f>({{0, V3(0, y, 0)}, {1, V3(0, y, 0)}}), "Body"); });
    }

    // Sets and value arrays made from this heap must be given back to the same heap.
    kinora::memory::HeapAllocator m_Heap{kMemAnimation};
    AnimationSetBindings* m_Bindings = nullptr;
};
} // namespace

TEST_F(AnimationSetBindingTest, PositionsTheClipsHoldAlikeStayConstants)
{
    struct Case
    {
        float y;
        bool constant;
    };
    // The second clip differs from the first by nothing, by about 0.0000005 and by 0.00001. The
    // first two count as the same value; the last makes the position a target to evaluate.
    for (const Case& c : {Case{1.0f, true}, Case{1.0000005f, true}, Case{1.00001f, false}})
    {
        SCOPED_TRACE(c.y);
        AnimationSetBindings* set = Bind({HoldingPosition(1.0f), HoldingPosition(c.y)});
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->transformBindingCount, 1u);
        EXPECT_EQ(set->transformBindings[0].path, ComputeAnimationPathHash("Body"));
        EXPECT_EQ(set->m_TransformEvaluateCount, c.constant ? 0 : 1);
        if (c.constant)
        {
            // A position has three components, so index 1 is y. For the case 1.0000005 the exact
            // comparison with 1.0 shows that the first clip's value is kept rather than the
            // second's or a mean.
            ASSERT_EQ(set->constantValueCount, 3u);
            EXPECT_EQ(set->m_ConstantValues[1], 1.0f) << "the first clip's values";
        }
        else
        {
            EXPECT_EQ(set->constantValueCount, 0u);
        }
        const kinora::AnimationSet& animationSet = *set->animationSet;
        ASSERT_EQ(animationSet.m_ClipCount, 2u);
        // The second clip still maps the position to its own first value, whether or not the
        // position has become a constant.
        EXPECT_EQ(animationSet.m_ClipConstant[1].m_PositionMap[0], 0);
        EXPECT_EQ(animationSet.m_DynamicFullValuesConstant->m_Count, 1u);
        EXPECT_EQ(animationSet.m_DynamicFullValuesConstant->m_ValueArray[0].m_Type, 6u);
        // A constant needs no values from the clip; otherwise x, y and z are needed, which makes
        // 3.
        EXPECT_EQ(animationSet.m_ClipConstant[1].m_NeededValueCount, c.constant ? 0 : 3);
        // Released within the loop because the next Bind overwrites the pointer. Setting it to
        // null keeps TearDown from destroying the last set twice.
        DestroyAnimationSetBindings(m_Bindings, m_Heap);
        m_Bindings = nullptr;
    }
}

TEST_F(AnimationSetBindingTest, QuaternionAndEulerCurvesOfOnePathAreOneRotation)
{
    AnimationClip* quaternion = Built([](AnimationClip& clip) {
        clip.AddPositionCurve(MakeCurve<Vector3f>({{0, V3(0, 0, 0)}, {1, V3(1, 0, 0)}}), "Arm");
        clip.AddRotationCurve(MakeCurve<Quaternionf>({{0, Quaternionf(0, 0, 0, 1)}, {1, Quaternionf(0, 1, 0, 0)}}), "Arm");
    });
    AnimationClip* euler = Built([](AnimationClip& clip) {
        // The record is filled in directly so that the curve can carry a rotation order. The 2 set
        // here must come out again in m_EulerOrderMap.
        Vector3Curve& record = clip.GetEulerCurves().emplace_back();
        record.path = "Arm";
        record.curve = MakeCurve<Vector3f>({{0, V3(0, 0, 0)}, {1, V3(0, 90, 0)}});
        record.curve.SetRotationOrder(2);
    });
    AnimationSetBindings* set = Bind({quaternion, euler});
    // Three curves go in, a position, a quaternion and an Euler rotation, but both rotations turn
    // the same path and share one binding.
    ASSERT_EQ(set->transformBindingCount, 2u) << "a position and one rotation";
    EXPECT_EQ(set->transformBindings[0].attribute, uint32_t(kTargetTransformPosition));
    // The maps give the place of a curve's first value among the clip's own samples, or -1 when
    // the clip has no such curve.
    const kinora::AnimationSetClip& a = set->animationSet->m_ClipConstant[0];
    const kinora::AnimationSetClip& b = set->animationSet->m_ClipConstant[1];
    EXPECT_EQ(a.m_PositionMap[0], 0);
    // The position takes samples 0 to 2, so the quaternion begins at 3.
    EXPECT_EQ(a.m_RotationMap[0], 3);
    EXPECT_EQ(a.m_EulerMap[0], -1);
    EXPECT_EQ(b.m_PositionMap[0], -1);
    EXPECT_EQ(b.m_RotationMap[0], -1);
    // The Euler curve is the only one in its clip and so starts at 0. The shared rotation is
    // reached through the Euler map here and through the rotation map in the other clip.
    EXPECT_EQ(b.m_EulerMap[0], 0);
    EXPECT_EQ(b.m_EulerOrderMap[0], 2);
    EXPECT_EQ(set->m_TransformEvaluateCount, 2);
}

TEST_F(AnimationSetBindingTest, FloatBindingsOfScriptsOfOneClassAreOneTarget)
{
    // Two script objects for one class: their curves differ in nothing but the script they refer
    // to, and must still meet in one target.
    KavexScript* first = Script("AnimatedFields");
    KavexScript* second = Script("AnimatedFields");
    KavexScript* other = Script("EventReceiver");
    // Path, type and attribute are the same for the three scripts, so a separate target for
    // EventReceiver can come only from its class.
    auto onScript = [](KavexScript* script) {
        return Built([script](AnimationClip& clip) {
            clip.AddFloatCurve(MakeRamp(2, 0.0f, 1.0f), "", KavexBehaviour::GetClassType(), "m_Speed", PPtr<KavexScript>(script));
        });
    };
    AnimationClip* gravity = Built([](AnimationClip& clip) {
        clip.AddFloatCurve(MakeRamp(2, 0.0f, 1.0f), "", Animator::GetClassType(), "GravityWeight", PPtr<KavexScript>());
        clip.AddFloatCurve(MakeRamp(2, 0.0f, 1.0f), "", Animator::GetClassType(), "RootT.x", PPtr<KavexScript>());
    });
    // The places are 0 and 2 for the scripts of one class, 1 for no clip, 3 for the other class, 4
    // for gravity and root motion, and 5 for a clip that was not compiled.
    AnimationSetBindings* set = Bind({onScript(first), nullptr, onScript(second), onScript(other), gravity, NewClip(true)});
    // Of the five float curves, two share a target and RootT.x gets none, which leaves three.
    ASSERT_EQ(set->floatBindingCount, 3u) << "one per script class, and the gravity weight";
    EXPECT_EQ(set->animationSet->m_ClipCount, 6u);
    const kinora::AnimationSetClip* clips = set->animationSet->m_ClipConstant;
    EXPECT_EQ(clips[1].m_Clip, nullptr);
    EXPECT_EQ(clips[1].m_FloatMap, nullptr) << "a missing clip keeps its place";
    EXPECT_EQ(clips[5].m_FloatMap, nullptr) << "so does a clip without a compiled clip";
    // The order of the targets is not assumed: the largest entry of the map finds the one the clip
    // feeds. A result of 0 is the clip's first and only sample, while -1 would mean that no target
    // was mapped.
    int16_t mapped = -1;
    for (uint32_t i = 0; i < set->floatBindingCount; ++i)
        mapped = std::max(mapped, clips[2].m_FloatMap[i]);
    EXPECT_EQ(mapped, 0) << "the second script's curve maps to the shared target";
    EXPECT_EQ(set->animationSet->m_HasRootMotionCurves, 1u);
    const kinora::ValueArrayConstant& values = *set->animationSet->m_DynamicFullValuesConstant;
    // Must hold before the comparison below, as -1 is the value for a set without a gravity
    // weight.
    ASSERT_GE(set->animationSet->m_GravityWeightIndex, 0);
    // Yields the entry's place in the layout, while the gravity index refers to the value itself;
    // hence the comparison goes through m_Index.
    const int32_t gravityEntry = kinora::FindValueIndex(values, ComputeAnimationPathHash("GravityWeight"));
    EXPECT_EQ(int32_t(values.m_ValueArray[gravityEntry].m_Index), set->animationSet->m_GravityWeightIndex);
    EXPECT_EQ(values.m_Count, 3u) << "the root curve is the Animator's own";
    // Both curves of the clip have to be sampled, including the root curve that has no entry in
    // the layout.
    EXPECT_EQ(clips[4].m_NeededValueCount, 2);
}

TEST_F(AnimationSetBindingTest, NoClipsGiveAnEmptySet)
{
    // No clips still give a real set with an animation set and an empty layout, so a caller can
    // read the counts without a special case.
    AnimationSetBindings* set = Bind({});
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->floatBindingCount + set->intBindingCount + set->pptrBindingCount + set->transformBindingCount + set->constantValueCount, 0u);
    EXPECT_EQ(set->floatBindings, nullptr);
    EXPECT_EQ(set->animationSet->m_ClipCount, 0u);
    EXPECT_EQ(set->animationSet->m_DynamicFullValuesConstant->m_Count, 0u);
    EXPECT_EQ(set->animationSet->m_GravityWeightIndex, -1);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.push_back(HoldingPosition(1.0f)->GetInstanceID());
    // An id without a clip behind it. It keeps its place in the set with a null clip, like the
    // null pointer in the test above.
    ids.push_back(123456);
    // Held apart from m_Bindings, which still owns the empty set, so this one is destroyed by
    // hand.
    AnimationSetBindings* byID = CreateAnimationSetBindingsFromClipIDs(ids, m_Heap);
    EXPECT_EQ(byID->transformBindingCount, 1u);
    EXPECT_EQ(byID->animationSet->m_ClipConstant[1].m_Clip, nullptr) << "a dead id";
    DestroyAnimationSetBindings(byID, m_Heap);
    EXPECT_EQ(GetTransformBindingComponentCount(kTargetTransformRotation), 4);
    EXPECT_EQ(GetTransformBindingComponentCount(kTargetTransformEuler), 3);
    // An attribute that is no transform target counts as a single value.
    EXPECT_EQ(GetTransformBindingComponentCount(17), 1);
}

// The same clips are blended twice: one at a time through a scratch record that is then
// accumulated, and in a single call straight from the samples. The results must match in every
// compared byte, so even a change in the order of additions can show up.
TEST_F(AnimationSetBindingTest, CompiledClipsSamplesAddToSumsAsWrittenAndAccumulatedInTurnBitForBit)
{
    using AnimationTests::KeySpec;
    // The game's incident image clips (a scale held, a scale that grows),
    // beside clips that move, turn and scale other transforms of the set.
    AnimationClip* idle = Built([](AnimationClip& clip) {
        clip.AddScaleCurve(MakeCurve<Vector3f>({{0, V3(1, 1, 1)}, {1, V3(1, 1, 1)}}), "IncidentImage");
    });
    AnimationClip* incident = Built([](AnimationClip& clip) {
        clip.AddScaleCurve(MakeCurve<Vector3f>({{0, V3(1, 1, 1)}, {0.5f, V3(3, 3, 1)}, {2, V3(3, 3, 1)}}), "IncidentImage");
    });
    AnimationClip* moving = Built([](AnimationClip& clip) {
        clip.AddPositionCurve(MakeCurve<Vector3f>({{0, V3(0, 1, 2)}, {0.7f, V3(-3, 0.25f, 1e-3f)}, {2, V3(5, -1, 0)}}), "Arm");
        clip.AddRotationCurve(MakeCurve<Quaternionf>({KeySpec<Quaternionf>{0.0f, Quaternionf(0, 0, 0, -1)},
                                                      KeySpec<Quaternionf>{2.0f, Quaternionf(0, 0.6f, 0, -0.8f)}}),
                              "Arm");
        // Ends on a negative zero, which equals zero as a float but differs from it in its bytes.
        clip.AddScaleCurve(MakeCurve<Vector3f>({{0, V3(2, 2, 2)}, {2, V3(0.5f, -0.0f, 4)}}), "IncidentImage");
    });
    AnimationClip* turning = Built([](AnimationClip& clip) {
        clip.AddRotationCurve(MakeCurve<Quaternionf>({KeySpec<Quaternionf>{0.0f, Quaternionf(0.5f, 0.5f, 0.5f, 0.5f)},
                                                      KeySpec<Quaternionf>{1.0f, Quaternionf(-0.5f, -0.5f, -0.5f, -0.5f)}}),
                              "Arm");
        // Values as large as 1e8 swallow small addends in float arithmetic, so a different order
        // of summing is likely to change the result.
        clip.AddPositionCurve(MakeCurve<Vector3f>({{0, V3(1e8f, 0, 0)}, {1, V3(-1e8f, 1, 0)}}), "Leg");
    });
    // The order ties the clips to their samplers, to their weights and to m_ClipConstant: index k
    // means the same clip in all of them.
    const std::vector<AnimationClip*> clips = {idle, incident, moving, turning};
    AnimationSetBindings* set = Bind(clips);
    ASSERT_NE(set, nullptr);
    const kinora::AnimationSet& animationSet = *set->animationSet;
    ASSERT_NE(animationSet.m_DynamicFullValuesConstant, nullptr);
    const kinora::ValueArrayConstant& layout = *animationSet.m_DynamicFullValuesConstant;
    ASSERT_GT(layout.m_Count, 2u);
    // Arm and Leg positions, the Arm's rotation and the image's scale.
    ASSERT_EQ(animationSet.m_DynamicFullValuesConstant->m_Count, 4u);

    // The defaults stand in for what a clip does not animate. Varying them by index makes a value
    // taken from the wrong place visible.
    kinora::ValueArray* defaults = kinora::CreateValueArray(layout, m_Heap);
    // Defaults that differ from value to value and from the samples.
    for (uint32_t i = 0; i < defaults->m_PositionCount; ++i)
        defaults->m_PositionValues[i] = kinora::float3{0.5f + float(i), -2, 7, 0};
    for (uint32_t i = 0; i < defaults->m_ScaleCount; ++i)
        defaults->m_ScaleValues[i] = kinora::float3{1.5f, float(i), -3, 0};
    // Alternates two unit quaternions, for example 0.8 squared plus 0.6 squared makes 1, with the
    // first having a negative component.
    for (uint32_t i = 0; i < defaults->m_QuaternionCount; ++i)
        defaults->m_QuaternionValues[i] = i % 2 ? kinora::float4{0, 0, 0.6f, 0.8f} : kinora::float4{-0.8f, 0, 0, 0.6f};
    // Scratch space for the step-by-step way, reused for each clip and each case.
    kinora::ValueArray* record = kinora::CreateValueArray(layout, m_Heap);
    kinora::ValueArrayMask* recordMask = kinora::CreateValueArrayMask(layout, m_Heap);
    struct Sums
    {
        kinora::ValueArray* values;
        kinora::ValueArrayMask* mask;
        kinora::ValueArrayWeight* weight;
    };
    // Both ways start from equal sums: values cloned from the defaults, with a new mask and new
    // weights. The caller has to destroy the three arrays.
    auto makeSums = [&] { return Sums{kinora::CloneValueArray(*defaults, m_Heap), kinora::CreateValueArrayMask(layout, m_Heap),
                                      kinora::CreateValueArrayWeight(layout, m_Heap)}; };
    // Joins values, masks and weights in a fixed order into one byte string. Comparing bytes tells
    // 0.0 from -0.0, which comparing floats would not.
    auto bytes = [](const Sums& sums) {
        std::vector<uint8_t> out;
        auto append = [&out](const void* data, size_t size) {
            const uint8_t* p = static_cast<const uint8_t*>(data);
            out.insert(out.end(), p, p + size);
        };
        const kinora::ValueArray& v = *sums.values;
        append(v.m_PositionValues.Get(), v.m_PositionCount * sizeof(kinora::float3));
        append(v.m_QuaternionValues.Get(), v.m_QuaternionCount * sizeof(kinora::float4));
        append(v.m_ScaleValues.Get(), v.m_ScaleCount * sizeof(kinora::float3));
        append(v.m_FloatValues.Get(), v.m_FloatCount * sizeof(float));
        const kinora::ValueArrayMask& m = *sums.mask;
        // Mask entries take one byte each, so the count is also the size.
        append(m.m_PositionValues.Get(), m.m_PositionCount);
        append(m.m_QuaternionValues.Get(), m.m_QuaternionCount);
        append(m.m_ScaleValues.Get(), m.m_ScaleCount);
        const kinora::ValueArrayWeight& w = *sums.weight;
        append(w.m_PositionValues.Get(), w.m_PositionCount * sizeof(float));
        append(w.m_QuaternionValues.Get(), w.m_QuaternionCount * sizeof(float));
        append(w.m_ScaleValues.Get(), w.m_ScaleCount * sizeof(float));
        return out;
    };

    // One sampler per clip, kept for the whole table. The times go back and forth, from 1.37 to
    // 0.61 for instance, so samplers are also asked for earlier times than before.
    std::vector<std::unique_ptr<kinora::ClipSampler>> samplers;
    for (AnimationClip* clip : clips)
        samplers.push_back(std::make_unique<kinora::ClipSampler>(*clip->GetMuscleClipIfBuilt()));
    struct Case
    {
        float time;
        float weights[4];
        // Handed to both ways alike, so the table covers blends with either setting.
        uint8_t defaultMask;
    };
    // A transition from idle to incident, a blend of all four, a lone input,
    // and weights above 1 and of zero.
    const Case cases[] = {{0.3f, {0.75f, 0.25f, 0, 0}, 0},
                          {1.37f, {0.1f, 0.2f, 0.3f, 0.4f}, 0},
                          {0.61f, {0.1f, 0.2f, 0.3f, 0.4f}, 1},
                          {1.99f, {0, 0, 1, 0}, 0},
                          {0.05f, {3, 0, 1e-7f, 2.5f}, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        Sums expected = makeSums(), actual = makeSums();
        kinora::ClipSampleSource sources[4];
        // Counts the sources filled, not the clips: weights of 3, 0, 1e-7 and 2.5 give three
        // sources, from clips 0, 2 and 3.
        uint32_t count = 0;
        for (uint32_t k = 0; k < clips.size(); ++k)
        {
            // A clip without weight is left out of both ways; the tiny 1e-7 still takes part.
            if (c.weights[k] == 0.0f)
                continue;
            // The pointer is also stored in a source and read after the loop. Separate samplers,
            // each asked once per case, keep one clip's samples from being replaced by another's.
            const float* samples = samplers[k]->Sample(c.time);
            ASSERT_NE(samples, nullptr);
            const uint32_t sampleCount = kinora::GetClipCurveCount(*clips[k]->GetMuscleClipIfBuilt());
            const kinora::AnimationSetClip& binding = animationSet.m_ClipConstant[k];
            // Without clearing the mask, values marked by the previous clip would be added again
            // under this clip's weight.
            kinora::ValueArrayMaskFill(*recordMask, 0);
            kinora::ClipSamplesToValues(*defaults, samples, sampleCount, binding, {}, *record, *recordMask, c.defaultMask);
            // The reference result: this clip's record is added before the next clip overwrites
            // it.
            kinora::ValueArrayAccumulate(*record, *recordMask, *expected.values, *expected.mask, *expected.weight, c.weights[k]);
            // Describes the same input for the single call, with the defaults, samples, binding,
            // default mask and weight used just above.
            sources[count++] = kinora::ClipSampleSource{defaults, samples, sampleCount, &binding, {}, c.defaultMask, c.weights[k]};
        }
        kinora::ClipSamplesAccumulate(sources, count, nullptr, *actual.values, *actual.mask, *actual.weight);
        EXPECT_EQ(bytes(actual), bytes(expected));
        // Guards against an empty agreement: two results that had both left out the scale would
        // have equal bytes as well.
        EXPECT_EQ(actual.mask->m_ScaleValues[0], 1) << "the incident image's scale is among the sums";
        // Each case makes new sums, so they are given back before the next one.
        for (Sums* sums : {&expected, &actual})
        {
            kinora::DestroyValueArray(sums->values, m_Heap);
            kinora::DestroyValueArrayMask(sums->mask, m_Heap);
            kinora::DestroyValueArrayWeight(sums->weight, m_Heap);
        }
    }
    kinora::DestroyValueArray(defaults, m_Heap);
    kinora::DestroyValueArray(record, m_Heap);
    kinora::DestroyValueArrayMask(recordMask, m_Heap);
}
