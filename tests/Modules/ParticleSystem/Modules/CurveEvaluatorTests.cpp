// What every module kernel shares: the evaluator chosen for a curve and for a
// group of three, the five evaluators on four lanes, the per-particle random
// stream and its conversion to floats.
#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <functional>
#include "Modules/ParticleSystem/Modules/CurveEvaluator.h"
#include "tests/Modules/ParticleSystem/Modules/VelocityReferenceKernels.h"

namespace CurveEvaluatorTests
{
using math4::float4;

// Checks the parts shared by curve kernels: how an evaluator is selected, what evaluators return
// for four lanes, which cache they fill, and how random values follow from seeds. SetCurveKeys
// builds a curve and brings its derived form up to date, and EvaluateCurve4 takes the curve, an
// evaluator, times, random values and an optional cache. Lane reads one of the four results, which
// lets scalar expectations be compared with vector code. The random tests hold the four-lane
// stream against a scalar one run per seed.
float Lane(float4 v, int lane)
{
    float f[4];
    math4::Store(f, v);
    return f[lane];
}

// Gives the maximum curve the keys and, for two curves, the minimum the same ones. In other states
// the minimum is left as Reset leaves it.
void SetCurveKeys(MinMaxCurve& curve, uint16_t state, std::initializer_list<Keyframe> keys, float scalar = 2.0f)
{
    curve.Reset(state, scalar);
    curve.GetMaxCurve().curve.Assign(keys.begin(), keys.end());
    if (state == kMinMaxCurveTwoCurves)
        curve.GetMinCurve().curve.Assign(keys.begin(), keys.end());
    // Has to come after the last key is assigned, because the polynomial form is derived from the
    // keys and the choice of evaluator depends on it.
    curve.Rebuild();
}

Keyframe Key(float time, float value, float slope = 0.0f)
{
    Keyframe key(time, value);
    // Equal slopes on both sides make the curve smooth at the key; the default 0 makes it flat
    // there.
    key.inSlope = key.outSlope = slope;
    return key;
}

Keyframe WeightedKey(float time, float value)
{
    Keyframe key = Key(time, value);
    // This setting is what moves a two-key curve over [0, 1] to the general evaluator; the
    // unweighted two-key ramp in a later test gets the optimized one.
    key.weightedMode = 3;
    return key;
}

// setUp receives the three curves of a group. first is the choice for the leading curve by itself
// and group the one for the three together; they differ when a follower lacks the optimized form.
// A std::function is needed because some setups capture the helper that builds optimized curves.
struct SelectionCase
{
    const char* name;
    std::function<void(MinMaxCurve&, MinMaxCurve&, MinMaxCurve&)> setUp;
    CurveEvaluator first;
    CurveEvaluator group;
};

TEST(CurveEvaluatorSelection, TheModeAndTheOptimizedFormsChooseOneEvaluatorPerCurveAndPerGroup)
{
    // One key between the ends at 0 and 1 gives two segments, which the optimized form can hold;
    // the three segments of the four-key case below are too many.
    auto optimized = [](MinMaxCurve& c, uint16_t state) { SetCurveKeys(c, state, {Key(0.0f, 0.0f), Key(0.5f, 1.0f), Key(1.0f, 0.0f)}); };
    const SelectionCase cases[] = {
        {"four keys", [](MinMaxCurve& a, MinMaxCurve&, MinMaxCurve&) { SetCurveKeys(a, kMinMaxCurveCurve, {Key(0, 0), Key(0.3f, 1), Key(0.6f, 0), Key(1, 1)}); },
         kCurveGeneral, kCurveGeneral},
        {"a weighted key", [](MinMaxCurve& a, MinMaxCurve&, MinMaxCurve&) { SetCurveKeys(a, kMinMaxCurveCurve, {Key(0, 0), WeightedKey(1, 1)}); },
         kCurveGeneral, kCurveGeneral},
        {"a first key at 0.1", [](MinMaxCurve& a, MinMaxCurve&, MinMaxCurve&) { SetCurveKeys(a, kMinMaxCurveCurve, {Key(0.1f, 0), Key(1, 1)}); },
         kCurveGeneral, kCurveGeneral},
        {"three keys over [0, 1]",
         [&](MinMaxCurve& a, MinMaxCurve& b, MinMaxCurve& c) {
             optimized(a, kMinMaxCurveCurve);
             optimized(b, kMinMaxCurveCurve);
             // The third member holds two curves, yet the group keeps the plain optimized
             // evaluator: the leader's mode picks the kind.
             optimized(c, kMinMaxCurveTwoCurves);
         },
         kCurveOptimized, kCurveOptimized},
        {"led by two curves, all optimized",
         [&](MinMaxCurve& a, MinMaxCurve& b, MinMaxCurve& c) {
             optimized(a, kMinMaxCurveTwoCurves);
             optimized(b, kMinMaxCurveTwoCurves);
             optimized(c, kMinMaxCurveCurve);
         },
         kCurveOptimizedTwoCurves, kCurveOptimizedTwoCurves},
        {"led by two curves, one member not optimized",
         [&](MinMaxCurve& a, MinMaxCurve& b, MinMaxCurve& c) {
             optimized(a, kMinMaxCurveTwoCurves);
             optimized(b, kMinMaxCurveTwoCurves);
             // One follower with four keys is enough to drop the group to the general evaluator,
             // while the leader alone stays optimized.
             SetCurveKeys(c, kMinMaxCurveTwoCurves, {Key(0, 0), Key(0.3f, 1), Key(0.6f, 0), Key(1, 1)});
         },
         kCurveOptimizedTwoCurves, kCurveGeneral},
        {"led by a constant",
         [&](MinMaxCurve& a, MinMaxCurve& b, MinMaxCurve&) {
             // The leader's constant decides even though the second member holds two curves; the
             // third stays as constructed.
             a.Reset(kMinMaxCurveScalar, 3.0f);
             optimized(b, kMinMaxCurveTwoCurves);
         },
         kCurveConstant, kCurveConstant},
        {"led by two constants", [](MinMaxCurve& a, MinMaxCurve&, MinMaxCurve&) { a.Reset(kMinMaxCurveTwoScalars, 3.0f); }, kCurveTwoConstants,
         kCurveTwoConstants},
    };
    for (const SelectionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        MinMaxCurve a, b, d;
        c.setUp(a, b, d);
        EXPECT_EQ(SelectCurveEvaluator(a), c.first);
        EXPECT_EQ(SelectGroupEvaluator(a, b, d), c.group);
    }
}

TEST(EvaluateCurve4, TheOptimizedFormPicksItsSegmentByTheClampedAgeButEvaluatesTheAgeItself)
{
    const float4 one = math4::Splat(1.0f);
    // Two keys: one segment to the end, also at t = 1 (its copy would give the value at 0).
    MinMaxCurve ramp;
    SetCurveKeys(ramp, kMinMaxCurveCurve, {Key(0.0f, 0.0f, 1.0f), Key(1.0f, 1.0f, 1.0f)}, 2.0f);
    // The evaluator is passed by hand below, which suits the curve only if it really has the
    // optimized form.
    ASSERT_EQ(SelectCurveEvaluator(ramp), kCurveOptimized);
    EXPECT_FLOAT_EQ(Lane(EvaluateCurve4(ramp, kCurveOptimized, one, math4::Zero(), nullptr), 0), 2.0f);

    // Three keys: segment 1 from the middle key, d1 exactly there; at t = 1 its cubic at u = 1 - split.
    MinMaxCurve bend;
    SetCurveKeys(bend, kMinMaxCurveCurve, {Key(0.0f, 0.0f, 1.0f), Key(0.4f, 2.0f, 0.0f), Key(1.0f, -1.0f, 3.0f)}, 1.5f);
    const OptimizedPolynomialCurve& form = bend.FindMaxCurve()->polynomial;
    ASSERT_EQ(form.timeValue, 0.4f);
    EXPECT_EQ(Lane(EvaluateCurve4(bend, kCurveOptimized, math4::Splat(0.4f), math4::Zero(), nullptr), 0), form.segments[1].d);
    // The coefficients already contain the scalar: the middle key's 2 times 1.5 is 3, so d needs
    // no further multiplication.
    EXPECT_EQ(form.segments[1].d, 3.0f);
    const PolynomialSegment& s = form.segments[1];
    // u counts from the split, not from 0, so the second segment runs up to 0.6, where its cubic
    // comes to about -1 * 1.5 = -1.5.
    const float u = 1.0f - 0.4f;
    EXPECT_EQ(Lane(EvaluateCurve4(bend, kCurveOptimized, one, math4::Zero(), nullptr), 0), ((s.a * u + s.b) * u + s.c) * u + s.d);
}

TEST(EvaluateCurve4, TwoConstantsAndTwoCurvesMixByTheRandomValue)
{
    MinMaxCurve range;
    range.Reset(kMinMaxCurveTwoScalars, 1.0f);
    range.SetMinScalar(5.0f);
    // r leads from the minimum scalar to the scalar, so the third lane expects 5 + 0.25 * (1 - 5)
    // = 4.
    const float4 r = math4::Set(0.0f, 1.0f, 0.25f, 0.5f);
    const float4 values = EvaluateCurve4(range, kCurveTwoConstants, math4::Zero(), r, nullptr);
    EXPECT_EQ(Lane(values, 0), 5.0f) << "minScalar above scalar is a valid range";
    EXPECT_EQ(Lane(values, 1), 1.0f);
    EXPECT_EQ(Lane(values, 2), 4.0f);

    // The general evaluator mixes the curves, both times the scalar (not minScalar).
    MinMaxCurve curves;
    curves.Reset(kMinMaxCurveTwoCurves, 3.0f);
    // A value that would stand out: if the minimum curve used it, lane 0 would be -100 instead of
    // -1 * 3 = -3.
    curves.SetMinScalar(100.0f);
    // Four keys keep this curve out of the optimized form. The time 0.3 used below falls on a key,
    // so the maximum is 2 * 3 = 6 whatever the slopes are.
    const Keyframe high[] = {Key(0.0f, 1.0f), Key(0.3f, 2.0f), Key(0.7f, 1.0f), Key(1.0f, 4.0f)};
    const Keyframe low[] = {Key(0.0f, -1.0f), Key(1.0f, -1.0f)};
    curves.GetMaxCurve().curve.Assign(std::begin(high), std::end(high));
    curves.GetMinCurve().curve.Assign(std::begin(low), std::end(low));
    curves.Rebuild();
    ASSERT_EQ(SelectCurveEvaluator(curves), kCurveGeneral);
    const float4 t = math4::Splat(0.3f);
    const float4 mixed = EvaluateCurve4(curves, kCurveGeneral, t, r, nullptr);
    EXPECT_FLOAT_EQ(Lane(mixed, 0), -3.0f);
    EXPECT_FLOAT_EQ(Lane(mixed, 1), 6.0f);
    // Halfway between -3 and 6.
    EXPECT_FLOAT_EQ(Lane(mixed, 3), 1.5f);
}

TEST(EvaluateCurve4, AGivenCacheIsTheOnlyOneUsedAndNoneMeansTheCurvesOwn)
{
    MinMaxCurve curve;
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    const Keyframe keys[] = {Key(0.0f, 0.0f), Key(0.3f, 2.0f), Key(0.7f, 1.0f), Key(1.0f, 4.0f)};
    curve.GetMaxCurve().curve.Assign(std::begin(keys), std::end(keys));
    curve.Rebuild();
    const AnimationCurve& own = curve.FindMaxCurve()->curve;
    // Clears what earlier use may have left, so that a finite time found below can come from the
    // evaluation alone. An infinite time marks an empty cache.
    own.InvalidateCache();
    MinMaxCurveCache cache;
    const float4 withCache = EvaluateCurve4(curve, kCurveGeneral, math4::Splat(0.5f), math4::Zero(), &cache);
    EXPECT_TRUE(std::isinf(own.GetEvaluationCache().time)) << "the curve's own cache stays empty";
    EXPECT_FALSE(std::isinf(cache.maxCurve.time));
    // Without a cache argument the evaluation fills the one inside the curve, so it changes state
    // held by the curve.
    const float4 withOwn = EvaluateCurve4(curve, kCurveGeneral, math4::Splat(0.5f), math4::Zero(), nullptr);
    EXPECT_FALSE(std::isinf(own.GetEvaluationCache().time));
    EXPECT_EQ(Lane(withCache, 0), Lane(withOwn, 0));
}

TEST(ParticleRandomStream, EachLaneStepsItsOwnGeneratorFromItsSeedPlusTheOffset)
{
    // 0xFFFFFFF0 plus the offset exceeds 32 bits, so this lane covers the wrap of the sum.
    const uint32_t seeds[4] = {0u, 1u, 0xFFFFFFF0u, 123456789u};
    const uint32_t offset = 0xe0fbd834u;
    ParticleRandomStream stream(math4::LoadU32(seeds), offset);
    float4 values[3];
    // Next advances the stream, so the order of the draws matters: values[k] holds the k-th value
    // of each lane, counted from 0.
    for (float4& v : values)
        v = stream.Next();
    for (int lane = 0; lane < 4; ++lane)
    {
        // A scalar stream started anew from each seed would reveal lanes that share state.
        VelocityReference::Stream scalar(seeds[lane], offset);
        for (int k = 0; k < 3; ++k)
        {
            const float expected = scalar.Next();
            EXPECT_EQ(Lane(values[k], lane), expected) << "lane " << lane << " value " << k;
            // Value reaches the k-th number directly from seed and offset, without a stream to
            // step.
            EXPECT_EQ(Lane(ParticleRandomStream::Value(math4::LoadU32(seeds), offset, k), lane), expected);
        }
        EXPECT_EQ(Lane(ParticleRandomStream::First(math4::LoadU32(seeds), offset), lane), Lane(values[0], lane)) << "the folded first word";
        // The scalar helper gives the first draw too, so code for one particle can meet the same
        // value as the four-lane kernels.
        EXPECT_EQ(Lane(values[0], lane), RandomFromSeed(seeds[lane], offset));
    }
    // seed + offset wraps modulo 2^32.
    const uint32_t wrapped[4] = {0xFFFFFFF0u, 0xFFFFFFF0u, 0xFFFFFFF0u, 0xFFFFFFF0u};
    // 0xFFFFFFF0 + 0x20 = 0x100000010, and dropping the carry leaves 0x10.
    const uint32_t plain[4] = {0x10u, 0x10u, 0x10u, 0x10u};
    EXPECT_EQ(Lane(ParticleRandomStream::First(math4::LoadU32(wrapped), 0x20u), 0), Lane(ParticleRandomStream::First(math4::LoadU32(plain), 0u), 0));
    // Pins an actual value, since the comparisons above would still pass if both sides changed
    // together.
    EXPECT_EQ(Lane(ParticleRandomStream::First(math4::SplatU32(0u), 0u), 0), 0.58413965f);
}

TEST(ParticleRandomStream, TheLowTwentyThreeBitsBecomeAFloatFromZeroToExactlyOne)
{
    // The first two words share their low 23 bits, as do the last two, so the top nine bits must
    // have no effect. 0x7FFFFF maps to exactly 1, which means a mix by the random value can reach
    // either end in full.
    const uint32_t words[4] = {0x7FFFFFu, 0xFFFFFFFFu, 0u, 0xFF800000u};
    const float4 values = ParticleRandomToFloat4(math4::LoadU32(words));
    EXPECT_EQ(Lane(values, 0), 1.0f);
    EXPECT_EQ(Lane(values, 1), 1.0f);
    EXPECT_EQ(Lane(values, 2), 0.0f);
    EXPECT_EQ(Lane(values, 3), 0.0f);
    EXPECT_EQ(Lane(values, 0), ParticleRandomToFloat(0x7FFFFFu));
}
} // namespace CurveEvaluatorTests
