// The clip builder: how curves are classified, how values and bindings are
// numbered across the three parts, and what the parts hold once built.
#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Modules/Animation/KinoraClipBuilder.h"
#include "Modules/Animation/kinora/AnimatorAttributes.h"
#include "Modules/Animation/kinora/ClipMuscleConstant.h"
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Animation/AnimationCurveFixtures.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
using AnimationTests::MakeCurve;
using AnimationTests::MakeRamp;
using AnimationTests::NewClip;
using AnimationTests::V3;

// One curve's cubic segment from a key onwards, highest power first: coefficient 3 is the value at
// the key and coefficient 2 the slope there. The index is the curve's value number within the
// streamed part.
struct StreamedKey
{
    uint32_t index;
    float coefficients[4];
};
// All the keys that take effect at one time. A curve whose segment does not change at that time
// has no key in the frame.
struct StreamedFrame
{
    float time;
    std::vector<StreamedKey> keys;
};

// The frames of a streamed part's words, the terminating frame last.
std::vector<StreamedFrame> DecodeStreamed(const kinora::StreamedClip& part)
{
    std::vector<StreamedFrame> frames;
    // The words are packed without padding: two for a frame's header, time and key count, then
    // five for each key, its index and four coefficients. A frame with one key therefore takes 7
    // words, or 28 bytes.
    const uint32_t* words = part.data.Get();
    uint32_t at = 0;
    // A header needs two words, so a single leftover word ends the loop instead of being read as
    // half a header.
    while (at + 2 <= part.dataCount)
    {
        StreamedFrame frame;
        // The time is stored as the bits of a float, so it is copied bytewise; converting the
        // integer would give a different number.
        std::memcpy(&frame.time, &words[at], 4);
        const uint32_t count = words[at + 1];
        at += 2;
        // The data size bounds the loop as well as the stored count, so a count that is too large
        // yields fewer keys, not a read past the end.
        for (uint32_t k = 0; k < count && at + 5 <= part.dataCount; ++k, at += 5)
        {
            StreamedKey key;
            key.index = words[at];
            std::memcpy(key.coefficients, &words[at + 1], 16);
            frame.keys.push_back(key);
        }
        frames.push_back(frame);
    }
    return frames;
}

// Leaves the path at its default and stores the attribute as the hash of its name, the form used
// for ordinary component properties.
GenericBinding FloatBinding(const Type* type, const char* attribute)
{
    GenericBinding binding;
    binding.attribute = ComputeAnimationPathHash(attribute);
    binding.typeID = type->GetPersistentTypeID();
    return binding;
}

// Animator curves are marked by their custom type, and their attribute is the number found for the
// name, not the name's hash. That number is also the index under which the built clip's index
// array finds the curve.
GenericBinding AnimatorBinding(const char* attribute)
{
    GenericBinding binding = FloatBinding(Animator::GetClassType(), attribute);
    binding.attribute = uint32_t(kinora::FindAnimatorAttribute(ComputeAnimationPathHash(attribute)));
    binding.customType = kCustomBindingAnimatorMuscle;
    return binding;
}

class KinoraClipBuilderTest : public ObjectModelTest
{
protected:
    // Build takes the memory for the clip from this allocator. The tests read the result through
    // raw pointers and never free it themselves, so the allocator has to live as long as the test.
    kinora::memory::ChainedAllocator m_Allocator{4096, kMemAnimation};
    AnimationClipBindingConstant m_Bindings;
};
} // namespace

TEST(KinoraClipBuilderClassification, EachCurveGoesWhereItIsSmallestAndLosesNothing)
{
    const Quaternionf q(0.0f, 0.0f, 0.7071068f, 0.7071068f);
    // Negating all four components gives the same rotation, so keys that alternate between the two
    // describe no movement and should count as constant.
    const Quaternionf minusQ(-q.x, -q.y, -q.z, -q.w);
    // Ten keys span nine steps: a step of 1/9 covers 1 s, and 1/60 covers 0.15 s.
    auto keysApart = [](float step) { return MakeRamp(10, 0.0f, step); };
    struct Case
    {
        const char* name;
        // Held as a function so that each curve is built and classified only when the loop reaches
        // its row.
        std::function<CurveClassification()> classify;
        CurveClassification expected;
    };
    // At 30 fps a float curve of 1 s takes 30 samples of 4 bytes, 120 in all. Two streamed keys
    // take 2 x 28 = 56, so streaming wins; ten take 280, so dense wins. Size does not decide
    // alone: keys 1/60 s apart fall between samples and an infinite slope is a step, so both are
    // streamed. A single sloped key is not flat, so it is not constant. Missing keys or a time
    // that is not finite drop the curve.
    const Case cases[] = {
        {"two equal position keys, flat", [] { return ClassifyVector3Curve(MakeCurve<Vector3f>({{0, V3(1, 2, 3)}, {1, V3(1, 2, 3)}}), 30, false); },
         kCurveConstant},
        {"a third key 1e-5 off in x",
         [] { return ClassifyVector3Curve(MakeCurve<Vector3f>({{0, V3(1, 2, 3)}, {0.5f, V3(1, 2, 3)}, {1, V3(1.00001f, 2, 3)}}), 30, false); },
         kCurveStreamed},
        {"rotation keys alternating q and -q", [&] { return ClassifyRotationCurve(MakeCurve<Quaternionf>({{0, q}, {0.5f, minusQ}, {1, q}}), 30, false); },
         kCurveConstant},
        {"high quality streams a dense curve", [&] { return ClassifyFloatCurve(keysApart(1.0f / 9.0f), 30, true); }, kCurveStreamed},
        {"1 s, 2 keys at 30 fps: 120 > 56", [] { return ClassifyFloatCurve(MakeRamp(2, 0.0f, 1.0f), 30, false); }, kCurveStreamed},
        {"1 s, 10 keys a ninth apart", [&] { return ClassifyFloatCurve(keysApart(1.0f / 9.0f), 30, false); }, kCurveDense},
        {"10 keys 1/60 s apart at 30 fps", [&] { return ClassifyFloatCurve(keysApart(1.0f / 60.0f), 30, false); }, kCurveStreamed},
        {"one sloped key", [] { return ClassifyFloatCurve(MakeCurve<float>({{0, 1, 2}}), 30, false); }, kCurveDense},
        {"an infinite first slope", [] { return ClassifyFloatCurve(MakeCurve<float>({{0, 1, INFINITY}, {0.1f, 2}}), 30, false); }, kCurveStreamed},
        {"no keys", [] { return ClassifyFloatCurve(AnimationCurve(), 30, false); }, kCurveDropped},
        {"a key at infinity", [] { return ClassifyFloatCurve(MakeCurve<float>({{0, 1, 1}, {INFINITY, 2}}), 30, false); }, kCurveDropped},
        {"a key at NaN", [] { return ClassifyVector3Curve(MakeCurve<Vector3f>({{NAN, V3(0, 0, 0)}}), 30, false); }, kCurveDropped},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.classify(), c.expected) << c.name;
}

TEST_F(KinoraClipBuilderTest, ValuesAndBindingsAreNumberedStreamedThenDenseThenConstant)
{
    // Equal values and flat slopes put this in the constant part, which stores one number per
    // component and no times.
    const AnimationCurveVec3 constantPosition = MakeCurve<Vector3f>({{0, V3(0, 1, 0)}, {1, V3(0, 1, 0)}});
    const AnimationCurveQuat denseRotation =
        MakeCurve<Quaternionf>({{0, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0.1f, 0)}, {1, Quaternionf(0, 0, 0.1f, 0.99f)}});
    const AnimationCurveVec3 streamedPosition = MakeCurve<Vector3f>({{0, V3(0, 0, 0), V3(1, 0, 0)}, {5, V3(5, 0, 0), V3(1, 0, 0)}});
    const AnimationCurve root = MakeRamp(2, 0.0f, 5.0f);
    KinoraClipBuilder builder;
    builder.SetTimeRange(0.0f, 5.0f);
    // At one sample per second the rotation's keys at 0 s and 1 s both fall on samples, so
    // sampling it loses no key.
    builder.SetSampleRate(1.0f);
    // The curves are added in a different order from the one expected afterwards, so numbering by
    // order of addition would fail. The last argument, true for the streamed position and the root
    // curve, asks for high quality and so keeps them out of the dense part.
    builder.AddPositionCurve(constantPosition, "Constant", false);
    builder.AddPositionCurve(streamedPosition, "Streamed", true);
    builder.AddRotationCurve(denseRotation, "Dense", false);
    builder.AddFloatCurve(root, AnimatorBinding("RootT.x"), true);
    // The counts and the index map are read only after this call, which sorts the curves into
    // their parts; Build comes after it too.
    ASSERT_TRUE(builder.ComputeSizes());
    // Counts are in single floats: three for the position and one for the root curve, then four
    // for the rotation and three for the constant position.
    EXPECT_EQ(builder.GetValueCount(kClipGroupStreamed), 4u);
    EXPECT_EQ(builder.GetValueCount(kClipGroupDense), 4u);
    EXPECT_EQ(builder.GetValueCount(kClipGroupConstant), 3u);
    // Keys are counted per component: two keys of three components make 6, and the root curve's
    // two make 8.
    EXPECT_EQ(builder.GetKeyCount(kClipGroupStreamed), 2u * 3 + 2);
    EXPECT_EQ(builder.GetIndexMapEntry(7), 3) << "the root curve follows the streamed position's three values";

    kinora::ClipMuscleConstant* constant = builder.Build(m_Bindings, m_Allocator);
    ASSERT_NE(constant, nullptr);
    const dynamic_array<GenericBinding>& bindings = m_Bindings.genericBindings;
    // There is one binding per curve, not per value: 4 bindings describe the 11 values, in the
    // same order of parts. A reader has to step by each binding's width to find its values.
    ASSERT_EQ(bindings.size(), 4u);
    EXPECT_EQ(bindings[0].path, ComputeAnimationPathHash("Streamed"));
    EXPECT_TRUE(IsAnimatorMuscleBinding(bindings[1]));
    EXPECT_EQ(bindings[2].path, ComputeAnimationPathHash("Dense"));
    EXPECT_EQ(bindings[2].attribute, uint32_t(kTargetTransformRotation));
    EXPECT_EQ(bindings[3].path, ComputeAnimationPathHash("Constant"));
    EXPECT_EQ(bindings[3].typeID, Transform::GetClassType()->GetPersistentTypeID());
    EXPECT_EQ(constant->m_IndexArray[7], 3);
    // -1 marks an attribute that no curve drives; 0 could not, because it is a valid value number.
    EXPECT_EQ(constant->m_IndexArray[0], -1);
    EXPECT_EQ(constant->m_ValueArrayDeltaCount, 11u);

    const kinora::Clip& clip = *constant->m_Clip.Get();
    EXPECT_EQ(clip.m_StreamedClip.curveCount, 4u);
    ASSERT_EQ(clip.m_ConstantClip.dataCount, 3u);
    // The constant part holds x, y, z in turn, so element 1 is the position's y of 1.
    EXPECT_EQ(clip.m_ConstantClip.data[1], 1.0f);
    const kinora::DenseClip& dense = clip.m_DenseClip;
    EXPECT_EQ(dense.m_FrameCount, 6) << "ceil(5 s x 1) + 1";
    EXPECT_EQ(dense.m_CurveCount, 4u);
    // Samples are stored frame by frame, 6 frames x 4 components = 24, so w of the last frame is
    // at 5 x 4 + 3 = 23.
    ASSERT_EQ(dense.m_SampleArrayCount, 24u);
    EXPECT_EQ(dense.m_SampleArray[3], 1.0f) << "frame 0, w";
    EXPECT_NEAR(dense.m_SampleArray[5 * 4 + 3], 0.99f, 1e-6f) << "the last frame clamps to the last key";
}

TEST_F(KinoraClipBuilderTest, StreamedCurvesStartAtMinusFltMaxAndEndWithAConstantKey)
{
    const AnimationCurve ramp = MakeRamp(2, 0.0f, 1.0f);
    PPtrCurve pptr;
    GameObject* first = NewRegisteredObject<GameObject>();
    GameObject* second = NewRegisteredObject<GameObject>();
    // This curve starts at 0.5 s, later than the ramp, to show what is stored for the time before
    // a curve's first key.
    pptr.curve.push_back(PPtrKeyframe{0.5f, PPtr<Object>(first)});
    pptr.curve.push_back(PPtrKeyframe{1.0f, PPtr<Object>(second)});
    KinoraClipBuilder builder;
    builder.SetTimeRange(0.0f, 1.0f);
    builder.AddFloatCurve(ramp, FloatBinding(Renderer::GetClassType(), "m_Enabled"), true);
    builder.AddPPtrCurve(pptr, FloatBinding(Renderer::GetClassType(), "m_Materials.Array.data[0]"));
    ASSERT_TRUE(builder.ComputeSizes());
    kinora::ClipMuscleConstant* constant = builder.Build(m_Bindings, m_Allocator);
    ASSERT_NE(constant, nullptr);
    // Object references cannot be interpolated, so the curve stores positions in this table as
    // floats: 0 for the first object and 1 for the second.
    ASSERT_EQ(m_Bindings.pptrCurveMapping.size(), 2u);
    EXPECT_EQ(m_Bindings.pptrCurveMapping[1].GetInstanceID(), second->GetInstanceID());

    const std::vector<StreamedFrame> frames = DecodeStreamed(constant->m_Clip.Get()->m_StreamedClip);
    // There is no frame at 0.5 s: the first object already holds from the opening frame, so its
    // own key changes nothing. That leaves the opening frame, 0 s, 1 s and the terminating frame.
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].time, -FLT_MAX);
    ASSERT_EQ(frames[0].keys.size(), 2u) << "both curves hold their first value before their first key";
    EXPECT_EQ(frames[0].keys[0].index, 0u);
    EXPECT_EQ(frames[0].keys[1].index, 1u);
    EXPECT_EQ(frames[0].keys[1].coefficients[3], 0.0f) << "the first object";
    EXPECT_EQ(frames[1].time, 0.0f);
    // Only the ramp has a key here; the object curve's constant segment carries on from the
    // opening frame.
    ASSERT_EQ(frames[1].keys.size(), 1u);
    EXPECT_FLOAT_EQ(frames[1].keys[0].coefficients[2], 1.0f) << "the segment's slope";
    EXPECT_EQ(frames[1].keys[0].coefficients[3], 0.0f) << "its value at the key";
    EXPECT_EQ(frames[2].time, 1.0f);
    // The ramp's last key and the object curve's second key share the time 1 s, so they are merged
    // into one frame.
    ASSERT_EQ(frames[2].keys.size(), 2u);
    EXPECT_EQ(frames[2].keys[0].coefficients[3], 1.0f);
    EXPECT_EQ(frames[2].keys[1].coefficients[3], 1.0f) << "the second object from its key on";
    EXPECT_EQ(frames[3].time, INFINITY);
    // The frame at infinity has no keys and only marks the end, so a reader moving forward in time
    // never gets past it.
    EXPECT_TRUE(frames[3].keys.empty());
}

TEST_F(KinoraClipBuilderTest, EventsAloneBuildThreePartsWithoutValues)
{
    KinoraClipBuilder builder;
    builder.SetTimeRange(0.0f, 0.0f);
    // With neither curves nor events there is nothing to build, and the call reports that by
    // answering false.
    ASSERT_FALSE(builder.ComputeSizes());
    // Events alone make the clip worth building. The sizes have to be computed again, since the
    // earlier answer was given without them.
    builder.SetHasEvents(true);
    ASSERT_TRUE(builder.ComputeSizes());
    kinora::ClipMuscleConstant* constant = builder.Build(m_Bindings, m_Allocator);
    ASSERT_NE(constant, nullptr);
    const kinora::Clip& clip = *constant->m_Clip.Get();
    EXPECT_EQ(clip.m_StreamedClip.curveCount, 0u);
    EXPECT_EQ(DecodeStreamed(clip.m_StreamedClip).size(), 1u) << "the terminating frame only";
    EXPECT_EQ(clip.m_DenseClip.m_CurveCount, 0u);
    // The rule ceil(length x rate) + 1 would give 1 for a length of 0, so two frames is a lower
    // limit, kept even though no curve is sampled.
    EXPECT_EQ(clip.m_DenseClip.m_FrameCount, 2) << "a 0 s range has two frames";
    EXPECT_EQ(clip.m_ConstantClip.dataCount, 0u);
    EXPECT_TRUE(m_Bindings.genericBindings.empty());
}

TEST_F(KinoraClipBuilderTest, FloatCurvesOnTransformAreRefusedWithAWarning)
{
    const AnimationCurve ramp = MakeRamp(3, 0.0f, 0.5f);
    // A curve without keys would be dropped anyway. Adding it shows that the component type is
    // checked before the keys are looked at.
    const AnimationCurve none;
    PPtrCurve pptr;
    pptr.curve.push_back(PPtrKeyframe{0.0f, PPtr<Object>()});
    KinoraClipBuilder builder;
    ScopedLogCapture capture;
    builder.AddFloatCurve(ramp, FloatBinding(Transform::GetClassType(), "m_LocalPosition.x"), false);
    builder.AddFloatCurve(none, FloatBinding(Transform::GetClassType(), "m_LocalPosition.y"), false);
    builder.AddPPtrCurve(pptr, FloatBinding(Transform::GetClassType(), "m_Thing"));
    EXPECT_EQ(capture.CountContaining("Cannot bind generic curve on Transform component, only position, rotation and scale curve are supported."),
              2u)
        << "a curve that would be dropped is refused too; object curves silently";
    EXPECT_EQ(capture.Count(), 2u);
    // Every curve was refused and there are no events, so the builder is as empty as if nothing
    // had been added.
    EXPECT_FALSE(builder.ComputeSizes());
}

TEST_F(KinoraClipBuilderTest, DenseCurvesOfARangeTooLongToSampleAreStreamed)
{
    // The same ten keys over 1 s are classified as dense at 30 fps in the classification cases, so
    // what changes the outcome here is the range.
    const AnimationCurve dense = MakeRamp(10, 0.0f, 1.0f / 9.0f);
    // At 30 samples a second the range of 1e9 s would need about 3e10 frames, more than a 32-bit
    // count can hold. A rate of zero or NaN gives no usable spacing between samples.
    for (float rate : {30.0f, 0.0f, NAN})
    {
        SCOPED_TRACE(rate);
        KinoraClipBuilder builder;
        builder.SetTimeRange(0.0f, 1e9f);
        builder.SetSampleRate(rate);
        // High quality is not asked for, so the streaming checked below does not come from that
        // flag.
        builder.AddFloatCurve(dense, FloatBinding(Renderer::GetClassType(), "m_Enabled"), false);
        ASSERT_TRUE(builder.ComputeSizes());
        EXPECT_EQ(builder.GetValueCount(kClipGroupDense), 0u);
        // The curve moves to the streamed part and is not lost: its one value is still counted.
        EXPECT_EQ(builder.GetValueCount(kClipGroupStreamed), 1u);
    }
}
