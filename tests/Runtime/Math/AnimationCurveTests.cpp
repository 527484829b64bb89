/*
 * Tests keyframe curves of float, vector and quaternion values: evaluation with and without a
 * cache, wrapping outside the key range, weighted tangents, baking and key editing. The typed
 * tests build each curve from float numbers through the Values traits and compare every component
 * with the float result times a fixed factor. EvaluateWithoutCache often serves as the reference
 * for the cached path. Tests that change keys through GetKeysForEditing call InvalidateCache
 * before evaluating, or do so before anything has been cached. The plain tests at the end cover
 * the cubic solver and the float curve's creation, comparison and editing functions.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/Math/AnimationCurve.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();
// As a tangent weight, one third is the value at which a weighted segment equals the ordinary
// Hermite one.
constexpr float kOneThird = 1.0f / 3.0f;

// Each value type's curve is the float curve scaled per component, so one set
// of float expectations serves all three.
template <class T>
struct Values;

template <>
struct Values<float>
{
    // Splat puts the same number into every component, unlike Make. Infinite slopes and weights
    // need that, since Make's negative factor would turn them into minus infinity or a negative
    // weight.
    static float Splat(float f) { return f; }
    static constexpr int kCount = 1;
    static float Make(float f) { return f; }
    static float Get(const float& v, int) { return v; }
    static float Scale(int) { return 1.0f; }
};

// Make and Scale have to state the same factors (1, 2, -1), because ExpectValue multiplies the
// float expectation by Scale to undo what Make did. Differing factors reveal components that were
// mixed up.
template <>
struct Values<Vector3f>
{
    static Vector3f Splat(float f) { return Vector3f(f, f, f); }
    static constexpr int kCount = 3;
    static Vector3f Make(float f) { return Vector3f(f, 2.0f * f, -f); }
    static float Get(const Vector3f& v, int i) { return v[i]; }
    static float Scale(int i) { return i == 0 ? 1.0f : (i == 1 ? 2.0f : -1.0f); }
};

// The four numbers are treated as plain components; Make does not produce a unit quaternion.
template <>
struct Values<Quaternionf>
{
    static Quaternionf Splat(float f) { return Quaternionf(f, f, f, f); }
    static constexpr int kCount = 4;
    static Quaternionf Make(float f) { return Quaternionf(f, 2.0f * f, -f, 0.5f * f); }
    static float Get(const Quaternionf& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w)); }
    static float Scale(int i) { return i == 0 ? 1.0f : (i == 1 ? 2.0f : (i == 2 ? -1.0f : 0.5f)); }
};

// Slopes go through Make as well, so each component is a scaled copy of the whole float curve and
// not just of its key values.
template <class T>
KeyframeTpl<T> Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    KeyframeTpl<T> key(time, Values<T>::Make(value));
    key.inSlope = Values<T>::Make(inSlope);
    key.outSlope = Values<T>::Make(outSlope);
    return key;
}

// The tolerance is absolute and is not multiplied by the component's scale, so the doubled
// component is held to a tighter relative error.
template <class T>
void ExpectValue(const T& actual, float expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < Values<T>::kCount; ++i)
        EXPECT_NEAR(Values<T>::Get(actual, i), expected * Values<T>::Scale(i), tolerance) << "component " << i;
}

template <class T>
bool IsNaNFree(const T& value)
{
    for (int i = 0; i < Values<T>::kCount; ++i)
    {
        if (std::isnan(Values<T>::Get(value, i)))
            return false;
    }
    return true;
}

template <class T>
class AnimationCurveTyped : public ::testing::Test
{
protected:
    // (0, 0) and (1, 1) with slopes 1: the identity on [0, 1].
    AnimationCurveTpl<T> MakeLine()
    {
        AnimationCurveTpl<T> curve;
        curve.AddKey(Key<T>(0.0f, 0.0f, 1.0f, 1.0f));
        curve.AddKey(Key<T>(1.0f, 1.0f, 1.0f, 1.0f));
        return curve;
    }
    // A wavy curve whose wrapped values are easy to tell apart.
    AnimationCurveTpl<T> MakeWave()
    {
        // All slopes are zero, so the curve climbs from 0 to 2 at time 0.3 and then falls to 1 at
        // time 1. The uneven key times keep it from being symmetric about 0.5.
        AnimationCurveTpl<T> curve;
        curve.AddKey(Key<T>(0.0f, 0.0f));
        curve.AddKey(Key<T>(0.3f, 2.0f));
        curve.AddKey(Key<T>(1.0f, 1.0f));
        return curve;
    }
};

using CurveValueTypes = ::testing::Types<float, Vector3f, Quaternionf>;
TYPED_TEST_SUITE(AnimationCurveTyped, CurveValueTypes);

TYPED_TEST(AnimationCurveTyped, WrapModes)
{
    AnimationCurveTpl<TypeParam> line = this->MakeLine();
    ExpectValue(line.Evaluate(0.5f), 0.5f);
    ExpectValue(line.EvaluateWithoutCache(0.5f), 0.5f);
    ExpectValue(line.Evaluate(5.0f), 1.0f);

    AnimationCurveTpl<TypeParam> wave = this->MakeWave();
    // Component 0 has scale 1, so it is the float curve's value and can be passed straight to
    // ExpectValue.
    const float at25 = Values<TypeParam>::Get(wave.EvaluateWithoutCache(0.25f), 0);
    const float at75 = Values<TypeParam>::Get(wave.EvaluateWithoutCache(0.75f), 0);
    // If the two samples were nearly equal, repeating and ping-pong could not be told apart below.
    ASSERT_GT(std::fabs(at25 - at75), 0.1f);

    wave.SetPostInfinity(AnimationCurveTpl<TypeParam>::kRepeat);
    // Repeating takes 1.25 to 0.25, and further down -0.75 to 0.25 too. Ping-pong runs back from
    // the end, so 1.25 becomes 0.75, and -0.25 is mirrored to 0.25.
    ExpectValue(wave.Evaluate(1.25f), at25);
    ExpectValue(wave.EvaluateWithoutCache(1.25f), at25);
    ExpectValue(wave.Evaluate(3.25f), at25, 1e-4f);
    wave.SetPostInfinity(AnimationCurveTpl<TypeParam>::kPingPong);
    ExpectValue(wave.Evaluate(1.25f), at75);
    ExpectValue(wave.EvaluateWithoutCache(1.25f), at75);
    wave.SetPreInfinity(AnimationCurveTpl<TypeParam>::kRepeat);
    ExpectValue(wave.Evaluate(-0.75f), at25);
    wave.SetPreInfinity(AnimationCurveTpl<TypeParam>::kPingPong);
    ExpectValue(wave.Evaluate(-0.25f), at25);
    // EvaluateClamp ignores the wrap modes set above and holds the end keys' values.
    ExpectValue(wave.EvaluateClamp(1.25f), 1.0f);
    ExpectValue(wave.EvaluateClamp(-1.25f), 0.0f);
}

// Before the first key the cached stretch runs from 1000 below the asked time up to that key:
// asking for -3 gives -1003 to 0. Past the last key it runs from that key to infinity.
TYPED_TEST(AnimationCurveTyped, PreClampCachesAThousandSecondsBack)
{
    AnimationCurveTpl<TypeParam> line = this->MakeLine();
    ExpectValue(line.Evaluate(-3.0f), 0.0f);
    EXPECT_EQ(line.GetEvaluationCache().time, -1003.0f);
    EXPECT_EQ(line.GetEvaluationCache().timeEnd, 0.0f);
    ExpectValue(line.Evaluate(-2.0f), 0.0f);
    // A fresh computation for -2 would have moved the start to -1002, so the unchanged -1003 shows
    // that the cache answered.
    EXPECT_EQ(line.GetEvaluationCache().time, -1003.0f); // served from the cache
    ExpectValue(line.Evaluate(7.0f), 1.0f);
    EXPECT_EQ(line.GetEvaluationCache().time, 1.0f);
    EXPECT_EQ(line.GetEvaluationCache().timeEnd, kInf);
}

// An infinite tangent marks a step: the left key's value holds right up to the next key, and at
// time 1 itself the new value 5 applies. Putting the slope into the cubic would give infinities or
// NaN instead.
TYPED_TEST(AnimationCurveTyped, InfiniteOutSlopeHoldsTheValue)
{
    AnimationCurveTpl<TypeParam> curve;
    KeyframeTpl<TypeParam> stepped = Key<TypeParam>(0.0f, 2.0f);
    stepped.outSlope = Values<TypeParam>::Splat(kInf);
    curve.AddKey(stepped);
    curve.AddKey(Key<TypeParam>(1.0f, 5.0f));
    ExpectValue(curve.Evaluate(0.99f), 2.0f);
    ExpectValue(curve.EvaluateWithoutCache(0.5f), 2.0f);
    ExpectValue(curve.EvaluateClamp(0.5f), 2.0f);
    ExpectValue(curve.Evaluate(1.0f), 5.0f);
}

TYPED_TEST(AnimationCurveTyped, ZeroLengthSegmentHasNoNaN)
{
    AnimationCurveTpl<TypeParam> curve;
    curve.AddKey(Key<TypeParam>(0.0f, 0.0f));
    curve.AddKey(Key<TypeParam>(1.0f, 1.0f));
    // Pushing straight into the key array gets round AddKey, which refuses a second key at time 1.
    // The segment between the two has length zero, so dividing by its length is the danger here.
    curve.GetKeysForEditing().push_back(Key<TypeParam>(1.0f, 3.0f));
    curve.GetKeysForEditing().push_back(Key<TypeParam>(2.0f, 3.0f));
    // Editing the array directly does not go through AddKey's own cache reset, so the caller has
    // to invalidate.
    curve.InvalidateCache();
    for (float t : {0.999f, 1.0f, 1.0001f, 1.5f})
    {
        EXPECT_TRUE(IsNaNFree(curve.Evaluate(t))) << t;
        EXPECT_TRUE(IsNaNFree(curve.EvaluateWithoutCache(t))) << t;
    }
    // Both ends of the last segment are 3 with flat tangents, so the cubic stays at 3.
    ExpectValue(curve.Evaluate(1.5f), 3.0f);
}

// With weights of one third the Bezier handles sit at even thirds of the segment, time becomes
// linear in the curve parameter, and the result is the Hermite cubic. The unweighted copy gives
// the expected values.
TYPED_TEST(AnimationCurveTyped, WeightsOfOneThirdMatchHermite)
{
    AnimationCurveTpl<TypeParam> hermite = this->MakeWave();
    AnimationCurveTpl<TypeParam> weighted = hermite;
    for (KeyframeTpl<TypeParam>& key : weighted.GetKeysForEditing())
    {
        key.weightedMode = kBothWeighted;
        key.inWeight = Values<TypeParam>::Splat(kOneThird);
        key.outWeight = Values<TypeParam>::Splat(kOneThird);
    }
    weighted.InvalidateCache();
    EXPECT_TRUE(weighted.HasWeightedKeys());
    // The step 1/16 is exact in binary, so the loop reaches 1.0 itself and the last key is tested
    // too.
    for (float t = 0.0f; t <= 1.0f; t += 0.0625f)
    {
        const float expected = Values<TypeParam>::Get(hermite.EvaluateWithoutCache(t), 0);
        ExpectValue(weighted.Evaluate(t), expected, 1e-4f);
    }
}

// Every comparison with NaN is false, so a key search can end at an index outside the array. Most
// results are discarded because they have no meaningful value; the calls only have to return
// without a bad access.
TYPED_TEST(AnimationCurveTyped, NaNTimeNeverReadsBeforeTheKeys)
{
    AnimationCurveTpl<TypeParam> curve = this->MakeWave();
    for (int mode : {0, 1, 2})
    {
        curve.SetPreInfinity(mode);
        curve.SetPostInfinity(mode);
        (void)curve.Evaluate(NAN);
        (void)curve.EvaluateClamp(NAN);
        (void)curve.EvaluateWithoutCache(NAN);
        (void)curve.Evaluate(kInf);
        (void)curve.Evaluate(-kInf);
        (void)curve.EvaluateWithoutCache(kInf);
    }
    // A curve whose keys share one time has a range of zero length.
    AnimationCurveTpl<TypeParam> flat;
    // With both keys at time 2 the wrap length is zero, and taking a remainder by it would give
    // NaN. Times before, at and after the key must still yield 4.
    flat.GetKeysForEditing().push_back(Key<TypeParam>(2.0f, 4.0f));
    flat.GetKeysForEditing().push_back(Key<TypeParam>(2.0f, 4.0f));
    for (int mode : {0, 1})
    {
        flat.SetPreInfinity(mode);
        flat.SetPostInfinity(mode);
        ExpectValue(flat.Evaluate(2.0f), 4.0f);
        ExpectValue(flat.Evaluate(5.0f), 4.0f);
        ExpectValue(flat.Evaluate(-1.0f), 4.0f);
        ExpectValue(flat.EvaluateWithoutCache(5.0f), 4.0f);
        ExpectValue(flat.EvaluateWithoutCache(-1.0f), 4.0f);
        (void)flat.Evaluate(NAN);
    }
}

// Sixteen unevenly spaced keys cover 0 to 7.6, and the sampled times from -3 to 20 wrap on both
// sides. The two paths may round differently, hence the looser tolerance.
TYPED_TEST(AnimationCurveTyped, CachedEvaluationMatchesUncached)
{
    AnimationCurveTpl<TypeParam> curve;
    for (int i = 0; i < 16; ++i)
    {
        const float slope = (i % 3) - 1.0f;
        curve.AddKey(Key<TypeParam>(i * 0.5f + (i % 2) * 0.1f, std::sin(i * 1.3f), slope, slope * 0.5f));
    }
    curve.SetPostInfinity(AnimationCurveTpl<TypeParam>::kRepeat);
    curve.SetPreInfinity(AnimationCurveTpl<TypeParam>::kRepeat);
    for (float t = -3.0f; t < 20.0f; t += 0.037f)
    {
        const float expected = Values<TypeParam>::Get(curve.EvaluateWithoutCache(t), 0);
        ExpectValue(curve.Evaluate(t), expected, 2e-3f);
    }
    // Backwards too, and with a cache of its own.
    CurveCache<TypeParam> cache;
    // Going backwards makes the lookup move to earlier segments, where a search that only steps
    // forward from the last index would fail.
    for (float t = 7.4f; t > 0.0f; t -= 0.05f)
    {
        const float expected = Values<TypeParam>::Get(curve.EvaluateWithoutCache(t), 0);
        ExpectValue(curve.Evaluate(t, &cache), expected, 2e-3f);
    }
}

TYPED_TEST(AnimationCurveTyped, EmptyAndSingleKeyCurves)
{
    AnimationCurveTpl<TypeParam> curve;
    ExpectValue(curve.Evaluate(1.0f), 0.0f);
    ExpectValue(curve.EvaluateClamp(1.0f), 0.0f);
    ExpectValue(curve.EvaluateWithoutCache(1.0f), 0.0f);
    // The range of an empty curve is inverted, with its start above its end, so a minimum and
    // maximum taken over several curves are not disturbed by it.
    EXPECT_EQ(curve.GetRange().first, kInf);
    EXPECT_EQ(curve.GetRange().second, -kInf);
    curve.AddKey(Key<TypeParam>(3.0f, 7.0f));
    ExpectValue(curve.Evaluate(-10.0f), 7.0f);
    ExpectValue(curve.EvaluateWithoutCache(10.0f), 7.0f);
    EXPECT_EQ(curve.GetRange().first, 3.0f);
}

// AddKey returns the index at which the key was placed, or -1 when a key with that time exists, in
// which case the old key keeps its value.
TYPED_TEST(AnimationCurveTyped, AddKeyKeepsOrderAndRefusesEqualTimes)
{
    AnimationCurveTpl<TypeParam> curve = this->MakeLine();
    (void)curve.Evaluate(0.5f);
    EXPECT_EQ(curve.AddKey(Key<TypeParam>(1.0f, 9.0f)), -1);
    EXPECT_EQ(curve.GetKeyCount(), 2);
    ExpectValue(curve.GetKey(1).value, 1.0f);
    // Even the refused key has reset the cache, for which a time of infinity is the empty mark.
    EXPECT_EQ(curve.GetEvaluationCache().time, kInf);
    EXPECT_EQ(curve.AddKey(Key<TypeParam>(0.5f, 9.0f)), 1);
    EXPECT_EQ(curve.AddKey(Key<TypeParam>(-1.0f, 9.0f)), 0);
    // By now the times are -1, 0, 0.5 and 1, so a key at 4 lands at index 4.
    EXPECT_EQ(curve.AddKey(Key<TypeParam>(4.0f, 9.0f)), 4);
    for (int i = 1; i < curve.GetKeyCount(); ++i)
        EXPECT_LT(curve.GetKey(i - 1).time, curve.GetKey(i).time);
}

// A cache carries the last segment index as a search hint. With only two keys, 1000 and -7 are
// both out of range, so the hint must be checked before it is used to read keys.
TYPED_TEST(AnimationCurveTyped, AForeignCacheHintIsChecked)
{
    AnimationCurveTpl<TypeParam> curve = this->MakeLine();
    CurveCache<TypeParam> cache;
    cache.index = 1000;
    ExpectValue(curve.Evaluate(0.25f, &cache), 0.25f);
    // Without this the stretch cached by the first call would answer the next one, and the bad
    // index would not be looked at.
    cache.Invalidate();
    cache.index = -7;
    ExpectValue(curve.EvaluateClamp(0.75f, &cache), 0.75f);
}

TYPED_TEST(AnimationCurveTyped, BakeWeightedSegments)
{
    AnimationCurveTpl<TypeParam> curve;
    curve.AddKey(Key<TypeParam>(0.0f, 0.0f, 0.0f, 1.0f));
    curve.AddKey(Key<TypeParam>(1.0f, 1.0f, 2.0f, 0.0f));
    curve.AddKey(Key<TypeParam>(2.0f, 0.5f, 0.0f, 0.0f));
    curve.AddKey(Key<TypeParam>(3.0f, 0.0f, 0.0f, 0.0f));
    AnimationCurveTpl<TypeParam> out;
    // With no weighted key there is nothing to bake: the call returns false and the output stays
    // empty.
    EXPECT_FALSE(curve.BakeWeightedSegments(out, 10.0f));
    EXPECT_EQ(out.GetKeyCount(), 0);

    // An out weight on key 1 affects only the segment from 1 to 2, so that is the one that gets
    // resampled.
    curve.GetKeysForEditing()[1].weightedMode = kOutWeighted;
    curve.GetKeysForEditing()[1].outWeight = Values<TypeParam>::Splat(0.8f);
    curve.InvalidateCache();
    // A rate of zero or NaN gives no usable sample spacing and is refused.
    EXPECT_FALSE(curve.BakeWeightedSegments(out, 0.0f));
    EXPECT_FALSE(curve.BakeWeightedSegments(out, NAN));
    ASSERT_TRUE(curve.BakeWeightedSegments(out, 10.0f));

    // Keys 0 and 1 unchanged in time, nine samples inside (1, 2), then keys 2 and 3.
    ASSERT_EQ(out.GetKeyCount(), 2 + 9 + 2);
    EXPECT_FALSE(out.HasWeightedKeys());
    EXPECT_EQ(out.GetKey(0).time, 0.0f);
    EXPECT_EQ(out.GetKey(1).time, 1.0f);
    EXPECT_EQ(out.GetKey(11).time, 2.0f);
    EXPECT_EQ(out.GetKey(12).time, 3.0f);
    // At 10 samples per second the inner keys fall at 1.1 to 1.9: index 2 gives (2 + 9) / 10 = 1.1
    // and index 10 gives 1.9.
    for (int i = 2; i <= 10; ++i)
    {
        const KeyframeTpl<TypeParam>& key = out.GetKey(i);
        EXPECT_NEAR(key.time, (i + 9) / 10.0f, 1e-6f);
        ExpectValue(key.value, Values<TypeParam>::Get(curve.EvaluateWithoutCache(key.time), 0) /
                                   Values<TypeParam>::Scale(0));
        // Linear tangents between neighbouring samples.
        const KeyframeTpl<TypeParam>& previous = out.GetKey(i - 1);
        // Each pair of neighbours shares one straight line, so the left key's out slope and the
        // right key's in slope must both equal its gradient. Starting at index 2 includes key 1's
        // new out slope.
        const float slope = (Values<TypeParam>::Get(key.value, 0) - Values<TypeParam>::Get(previous.value, 0)) /
                            (key.time - previous.time);
        EXPECT_NEAR(Values<TypeParam>::Get(key.inSlope, 0), slope, 1e-3f);
        EXPECT_NEAR(Values<TypeParam>::Get(previous.outSlope, 0), slope, 1e-3f);
    }
    EXPECT_EQ(out.GetKey(1).weightedMode, 0);
    ExpectValue(out.GetKey(0).outSlope, 1.0f); // the key before the weighted segment is unchanged
}
} // namespace

// With handles at 1/3 and 2/3 the cubic collapses to x(s) = s, so the solver must return its
// input.
TEST(SolveBezierParameter, EvenHandlesGiveTheIdentity)
{
    for (float u = 0.0f; u <= 1.0f; u += 0.05f)
        EXPECT_NEAR(SolveBezierParameter(u, kOneThird, 2.0f * kOneThird), u, 1e-6f);
}

TEST(SolveBezierParameter, SolvesTheCubic)
{
    // The pairs include hard shapes: {0, 1} gives x = 3s^2 - 2s^3, whose slope is zero at both
    // ends, and {0.8, 0.2} has its handles in reversed order.
    const float handles[][2] = {{0.1f, 0.9f}, {0.8f, 0.2f}, {0.0f, 1.0f}, {0.5f, 0.5f}, {0.05f, 0.3f}, {0.9f, 0.95f}};
    for (const auto& h : handles)
    {
        for (float u = 0.0f; u <= 1.0f; u += 0.03125f)
        {
            const float s = SolveBezierParameter(u, h[0], h[1]);
            ASSERT_GE(s, 0.0f);
            ASSERT_LE(s, 1.0f);
            const float is = 1.0f - s;
            // Puts the solved parameter back into the cubic, with end points 0 and 1, and expects
            // to get u again.
            const float x = 3.0f * is * is * s * h[0] + 3.0f * is * s * s * h[1] + s * s * s;
            EXPECT_NEAR(x, u, 2e-4f) << h[0] << "," << h[1] << " u " << u;
        }
    }
}

TEST(AnimationCurve, WrapModeNumbersForScripts)
{
    AnimationCurve curve;
    // Indexed by the internal number. Internal 2, 4 and 5 share the value 8, so the mapping cannot
    // be inverted.
    const int32_t expected[] = {4, 2, 8, 0, 8, 8};
    for (int32_t internal = 0; internal < 6; ++internal)
    {
        curve.SetPreInfinity(internal);
        curve.SetPostInfinity(internal);
        EXPECT_EQ(curve.GetPreWrapMode(), expected[internal]);
        EXPECT_EQ(curve.GetPostWrapMode(), expected[internal]);
    }
}

TEST(AnimationCurve, AssignDropsNonFiniteKeysAndInvalidatesCaches)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 1.0f));
    curve.AddKey(Keyframe(1.0f, 2.0f));
    (void)curve.Evaluate(0.5f);
    (void)curve.EvaluateClamp(0.5f);
    const Keyframe keys[] = {Keyframe(0.0f, 5.0f), Keyframe(NAN, 1.0f), Keyframe(1.0f, kInf), Keyframe(2.0f, 6.0f),
                             Keyframe(-kInf, 0.0f)};
    // Three of the five keys go: one for a NaN time, one for an infinite value and one for an
    // infinite time. Those at 0 and 2 stay. Both caches were filled beforehand so that their reset
    // can be seen.
    curve.Assign(keys, keys + 5);
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(0).value, 5.0f);
    EXPECT_EQ(curve.GetKey(1).time, 2.0f);
    EXPECT_EQ(curve.GetEvaluationCache().time, kInf);
    EXPECT_EQ(curve.GetClampCache().time, kInf);

    // From its own keys.
    curve.Assign(curve.GetKeys().begin() + 1, curve.GetKeys().end());
    // The source range pointed into the curve's own key array, so the keys must not be lost while
    // that array is being replaced.
    ASSERT_EQ(curve.GetKeyCount(), 1);
    EXPECT_EQ(curve.GetKey(0).value, 6.0f);
    // A pair of null pointers counts as an empty range and clears the curve.
    curve.Assign(nullptr, nullptr);
    EXPECT_EQ(curve.GetKeyCount(), 0);
}

TEST(AnimationCurve, EqualityAndAnimationCurvesEqual)
{
    const Keyframe keys[] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 2.0f)};
    AnimationCurve* a = CreateAnimationCurve(keys, 2);
    AnimationCurve* b = CreateAnimationCurve(keys, 2);
    EXPECT_TRUE(AnimationCurvesEqual(a, a));
    EXPECT_TRUE(AnimationCurvesEqual(nullptr, nullptr));
    EXPECT_FALSE(AnimationCurvesEqual(a, nullptr));
    EXPECT_FALSE(AnimationCurvesEqual(nullptr, b));
    EXPECT_TRUE(AnimationCurvesEqual(a, b));
    (void)a->Evaluate(0.3f); // caches do not take part
    EXPECT_TRUE(*a == *b);

    // Applies one change to a fresh copy of b, which equals a, so every case tests a single field
    // by itself.
    const auto differs = [&](auto change) {
        AnimationCurve copy = *b;
        change(copy);
        return !AnimationCurvesEqual(a, &copy);
    };
    // The control case: an unchanged copy compares equal, so the differences found below come from
    // the changes.
    EXPECT_FALSE(differs([](AnimationCurve&) {}));
    EXPECT_TRUE(differs([](AnimationCurve& c) { c.GetKeysForEditing()[0].time = 0.5f; }));
    EXPECT_TRUE(differs([](AnimationCurve& c) { c.GetKeysForEditing()[0].value = 0.5f; }));
    EXPECT_TRUE(differs([](AnimationCurve& c) { c.GetKeysForEditing()[1].inSlope = 0.5f; }));
    EXPECT_TRUE(differs([](AnimationCurve& c) { c.GetKeysForEditing()[1].outSlope = 0.5f; }));
    EXPECT_TRUE(differs([](AnimationCurve& c) { c.GetKeysForEditing()[1].weightedMode = 1; }));
    // Weights take part in the comparison even while weightedMode leaves them unused.
    EXPECT_TRUE(differs([](AnimationCurve& c) { c.GetKeysForEditing()[1].inWeight = 0.5f; }));
    EXPECT_TRUE(differs([](AnimationCurve& c) { c.GetKeysForEditing()[0].outWeight = 0.5f; }));
    EXPECT_TRUE(differs([](AnimationCurve& c) { c.SetPreInfinity(0); }));
    EXPECT_TRUE(differs([](AnimationCurve& c) { c.SetPostInfinity(1); }));
    EXPECT_TRUE(differs([](AnimationCurve& c) { c.SetRotationOrder(0); }));
    EXPECT_TRUE(differs([](AnimationCurve& c) { c.AddKey(Keyframe(3.0f, 1.0f)); }));
    DestroyAnimationCurve(a);
    DestroyAnimationCurve(b);
    // Destroying null is allowed. Curves from CreateAnimationCurve belong to the caller, who frees
    // them this way.
    DestroyAnimationCurve(nullptr);
}

// The NaN key is dropped, as its time has no place in a sort order, and the other three are
// arranged by time. A null array with a count of 0 still gives a curve object, one without keys.
TEST(AnimationCurve, CreateSortsAndUsesScriptingDefaults)
{
    const Keyframe keys[] = {Keyframe(2.0f, 3.0f), Keyframe(NAN, 1.0f), Keyframe(0.0f, 1.0f), Keyframe(1.0f, 2.0f)};
    AnimationCurve* curve = CreateAnimationCurve(keys, 4);
    ASSERT_EQ(curve->GetKeyCount(), 3);
    EXPECT_EQ(curve->GetKey(0).time, 0.0f);
    EXPECT_EQ(curve->GetKey(2).time, 2.0f);
    EXPECT_EQ(curve->GetPreInfinity(), 2);
    EXPECT_EQ(curve->GetPostInfinity(), 2);
    EXPECT_EQ(curve->GetRotationOrder(), 4);
    EXPECT_EQ(curve->GetKey(0).inWeight, kOneThird);
    EXPECT_EQ(curve->GetKey(0).weightedMode, 0);
    DestroyAnimationCurve(curve);
    AnimationCurve* empty = CreateAnimationCurve(nullptr, 0);
    EXPECT_EQ(empty->GetKeyCount(), 0);
    DestroyAnimationCurve(empty);
}

TEST(AnimationCurve, KeyEditingOperations)
{
    AnimationCurve curve;
    for (int i = 0; i < 5; ++i)
        curve.AddKey(Keyframe(static_cast<float>(i), static_cast<float>(i * i)));
    // Keys lie on t^2, so the straight slopes are 1 - 0 = 1 into key 1 and 4 - 1 = 3 out of it.
    curve.SetLinearTangents();
    EXPECT_EQ(curve.GetKey(1).inSlope, 1.0f);
    EXPECT_EQ(curve.GetKey(1).outSlope, 3.0f);
    EXPECT_EQ(curve.GetKey(2).inSlope, 3.0f);

    curve.ScaleTime(2.0f);
    EXPECT_EQ(curve.GetKey(4).time, 8.0f);
    // Doubling the times halves the slopes, 3 to 1.5, so the shape is only stretched.
    EXPECT_EQ(curve.GetKey(1).outSlope, 1.5f);
    EXPECT_FLOAT_EQ(curve.Evaluate(3.0f), 2.5f); // linear between (2, 1) and (4, 4)

    // The end index is exclusive: keys 1 and 2 go, leaving times 0, 6 and 8. An end past the last
    // key is cut to the key count, and a start past it removes nothing.
    curve.RemoveKeys(1, 3);
    ASSERT_EQ(curve.GetKeyCount(), 3);
    EXPECT_EQ(curve.GetKey(1).time, 6.0f);
    curve.RemoveKeys(2, 100);
    EXPECT_EQ(curve.GetKeyCount(), 2);
    curve.RemoveKeys(5, 1);
    EXPECT_EQ(curve.GetKeyCount(), 2);
    EXPECT_FALSE(curve.HasWeightedKeys());
}
