/*
 * Checks two piecewise cubic forms of an animation curve: a general one with up to kMaxSegments
 * segments, evaluated at four times per call, and an optimized one with two segments, evaluated at
 * one time per call. The usual path is MakeCurve, a build with a scale, Integrate or
 * DoubleIntegrate, then the matching evaluate or min/max call. Integration works on the built
 * object itself, so tests that need both integrals copy it first. Expected values come from
 * hand-worked coefficients, from Simpson sums over the source curve, or from the other form.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/PolynomialCurve.h"

namespace
{
// One key as a plain aggregate. The brace lists in the tests rely on this member order: time,
// value, slope arriving, slope leaving.
struct KeySpec
{
    float time, value, inSlope, outSlope;
};

AnimationCurve MakeCurve(const std::vector<KeySpec>& keys)
{
    AnimationCurve curve;
    for (const KeySpec& k : keys)
    {
        Keyframe key(k.time, k.value);
        key.inSlope = k.inSlope;
        key.outSlope = k.outSlope;
        curve.AddKey(key);
    }
    return curve;
}

// Simpson's rule over [0, t] of the curve (clamped outside its keys), times scale.
double IntegrateCurve(const AnimationCurve& curve, float t, float scale)
{
    // Simpson's rule needs an even number of intervals, so that the weights run 1, 4, 2, ..., 4,
    // 1. With t = 0 the step is 0 and so is the result.
    const int n = 2000;
    const double h = t / n;
    double sum = 0.0;
    for (int i = 0; i <= n; ++i)
    {
        const double w = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
        sum += w * curve.EvaluateClamp(static_cast<float>(i * h));
    }
    return sum * h / 3.0 * scale;
}

// The double integral as the integral of the running integral, by the same rule.
double DoubleIntegrateCurve(const AnimationCurve& curve, float t, float scale)
{
    // Coarser than the inner rule because each of the 201 outer samples runs a full inner sum of
    // 2001 curve evaluations, about 400,000 per call. It must stay even too.
    const int n = 200;
    const double h = t / n;
    double sum = 0.0;
    for (int i = 0; i <= n; ++i)
    {
        const double w = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
        sum += w * IntegrateCurve(curve, static_cast<float>(i * h), scale);
    }
    return sum * h / 3.0;
}

// Starts at 0 and ends at 1 with one key between, so it fits both forms without a lead-in or a
// tail. The slopes at the middle key agree, but the value and slope differ along the curve enough
// to exercise every coefficient.
const std::vector<KeySpec> kThreeKeys = {{0.0f, 1.0f, 0.0f, 2.0f}, {0.4f, 0.5f, -1.0f, -1.0f}, {1.0f, -2.0f, 3.0f, 0.0f}};
} // namespace

TEST(PolynomialCurve, FlatCurveIntegratesToTAndHalfTSquared)
{
    const AnimationCurve curve = MakeCurve({{0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}});

    OptimizedPolynomialCurve optimized;
    ASSERT_TRUE(optimized.BuildOptimizedCurve(curve, 1.0f));
    // Each segment is a cubic a, b, c, d from the highest power down, so a constant 1 leaves d
    // alone. With two keys the first segment covers the whole range, which puts the split,
    // timeValue, at 1.
    EXPECT_EQ(optimized.segments[0].a, 0.0f);
    EXPECT_EQ(optimized.segments[0].b, 0.0f);
    EXPECT_EQ(optimized.segments[0].c, 0.0f);
    EXPECT_EQ(optimized.segments[0].d, 1.0f);
    EXPECT_EQ(optimized.timeValue, 1.0f);
    // Copied while the coefficients are still those of the curve. A copy taken after Integrate
    // would be integrated once too often by DoubleIntegrate.
    OptimizedPolynomialCurve doubled = optimized;
    optimized.Integrate();
    doubled.DoubleIntegrate();

    PolynomialCurve poly;
    ASSERT_TRUE(poly.BuildCurve(curve, 1.0f));
    PolynomialCurve polyDoubled = poly;
    poly.Integrate();
    polyDoubled.DoubleIntegrate();

    // The general form takes all four times in one call. At 0.7 the single integral is 0.7 and the
    // double one 0.7 * 0.7 / 2 = 0.245.
    const float t[4] = {0.0f, 0.25f, 0.7f, 1.0f};
    float integrated[4];
    float doubleIntegrated[4];
    poly.EvaluateIntegrated(t, integrated);
    polyDoubled.EvaluateDoubleIntegrated(t, doubleIntegrated);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(optimized.EvaluateIntegrated(t[i]), t[i], 1e-6f);
        EXPECT_NEAR(doubled.EvaluateDoubleIntegrated(t[i]), t[i] * t[i] / 2.0f, 1e-6f);
        EXPECT_NEAR(integrated[i], t[i], 1e-6f);
        EXPECT_NEAR(doubleIntegrated[i], t[i] * t[i] / 2.0f, 1e-6f);
    }
}

TEST(PolynomialCurve, OptimizableCurves)
{
    EXPECT_TRUE(IsOptimizableCurve(MakeCurve({})));
    EXPECT_TRUE(IsOptimizableCurve(MakeCurve({{0.5f, 2.0f, 0.0f, 0.0f}})));
    // The end keys may miss 0 and 1 by a small tolerance: 0.00005 off at either end still passes,
    // while 0.2 off in the next two cases does not.
    EXPECT_TRUE(IsOptimizableCurve(MakeCurve({{0.00005f, 0.0f, 0.0f, 0.0f}, {0.99995f, 1.0f, 0.0f, 0.0f}})));
    EXPECT_FALSE(IsOptimizableCurve(MakeCurve({{0.2f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}})));
    EXPECT_FALSE(IsOptimizableCurve(MakeCurve({{0.0f, 0.0f, 0.0f, 0.0f}, {0.8f, 1.0f, 0.0f, 0.0f}})));
    // Both ends fit here, but four keys make three segments, one more than the optimized form
    // takes.
    EXPECT_FALSE(IsOptimizableCurve(
        MakeCurve({{0.0f, 0.0f, 0.0f, 0.0f}, {0.3f, 1.0f, 0.0f, 0.0f}, {0.6f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}})));

    AnimationCurve weighted = MakeCurve({{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}});
    weighted.GetKeysForEditing()[0].weightedMode = kOutWeighted;
    // The key was changed in place through the editing access, so the curve's cache is dropped
    // before the curve is examined again.
    weighted.InvalidateCache();
    EXPECT_FALSE(IsOptimizableCurve(weighted));

    OptimizedPolynomialCurve optimized;
    // A marker value: after the refused build it must still be there, which shows that failure
    // leaves the split time as it was.
    optimized.timeValue = 0.25f;
    EXPECT_FALSE(optimized.BuildOptimizedCurve(weighted, 1.0f));
    EXPECT_EQ(optimized.timeValue, 0.25f);
}

TEST(PolynomialCurve, OptimizedBuildOfFewKeys)
{
    OptimizedPolynomialCurve none;
    // An empty curve gives zero in both segments whatever the scale, here 3. The general form
    // treats the same input differently and returns the scale itself.
    ASSERT_TRUE(none.BuildOptimizedCurve(MakeCurve({}), 3.0f));
    EXPECT_EQ(none.segments[0].d, 0.0f);
    EXPECT_EQ(none.segments[1].d, 0.0f);
    EXPECT_EQ(none.timeValue, 1.0f);

    // One key: the value is scaled once, not twice.
    OptimizedPolynomialCurve one;
    ASSERT_TRUE(one.BuildOptimizedCurve(MakeCurve({{0.5f, 2.0f, 0.0f, 0.0f}}), 3.0f));
    EXPECT_EQ(one.segments[0].d, 6.0f);
    EXPECT_EQ(one.segments[1].d, 6.0f);
    EXPECT_EQ(one.segments[0].a, 0.0f);

    OptimizedPolynomialCurve three;
    ASSERT_TRUE(three.BuildOptimizedCurve(MakeCurve(kThreeKeys), 2.0f));
    EXPECT_EQ(three.timeValue, 0.4f);
    // Each segment's polynomial runs in time measured from its own first key, so d is that key's
    // scaled value and c its scaled outgoing slope. Segment 0 gives 1 * 2 = 2 and 2 * 2 = 4;
    // segment 1 gives 0.5 * 2 = 1 and -1 * 2 = -2.
    EXPECT_FLOAT_EQ(three.segments[0].d, 2.0f);
    EXPECT_FLOAT_EQ(three.segments[0].c, 4.0f);
    EXPECT_FLOAT_EQ(three.segments[1].d, 1.0f);
    EXPECT_FLOAT_EQ(three.segments[1].c, -2.0f);
}

TEST(PolynomialCurve, SegmentCountsAndWrapModes)
{
    EXPECT_EQ(PolynomialCurve::IsValidCurve(MakeCurve({})), kPolynomialCurveValid);

    std::vector<KeySpec> eight;
    for (int i = 0; i < 8; ++i)
        eight.push_back({0.1f + 0.8f * static_cast<float>(i) / 7.0f, static_cast<float>(i % 3), 0.0f, 0.0f});
    // The computed last time can miss 0.9 by a rounding step, so it is set outright. Eight keys
    // from 0.1 to 0.9 give seven segments between keys plus a lead-in and a tail: nine, one too
    // many.
    eight.back().time = 0.9f;
    const AnimationCurve tooMany = MakeCurve(eight);
    EXPECT_EQ(PolynomialCurve::IsValidCurve(tooMany), kPolynomialCurveTooManySegments);
    // Building it anyway stays inside the record and says it did not fit.
    PolynomialCurve truncated;
    EXPECT_FALSE(truncated.BuildCurve(tooMany, 1.0f));
    EXPECT_EQ(truncated.segmentCount, PolynomialCurve::kMaxSegments);
    // Even a truncated record closes with the usual end marker in its last slot, as a curve that
    // fits does.
    EXPECT_EQ(truncated.times[PolynomialCurve::kMaxSegments - 1], PolynomialCurve::kLastSegmentEnd);

    eight.front().time = 0.0f; // lead-in gone: 7 + tail = 8 segments
    EXPECT_EQ(PolynomialCurve::IsValidCurve(MakeCurve(eight)), kPolynomialCurveValid);

    // The gap before 0.2 is filled with a constant, which matches a clamped curve but not one that
    // repeats or bounces there. That is why the mode before the first key decides the result.
    AnimationCurve lateStart = MakeCurve({{0.2f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}});
    lateStart.SetPreInfinity(AnimationCurve::kRepeat);
    EXPECT_EQ(PolynomialCurve::IsValidCurve(lateStart), kPolynomialCurvePreWrapRepeats);
    lateStart.SetPreInfinity(AnimationCurve::kPingPong);
    EXPECT_EQ(PolynomialCurve::IsValidCurve(lateStart), kPolynomialCurvePreWrapRepeats);
    lateStart.SetPreInfinity(AnimationCurve::kClamp);
    lateStart.SetPostInfinity(AnimationCurve::kRepeat); // no tail: the post mode does not matter
    EXPECT_EQ(PolynomialCurve::IsValidCurve(lateStart), kPolynomialCurveValid);

    // The mirror case: the last key at 0.7 leaves a gap up to 1, so now the mode after the last
    // key matters.
    AnimationCurve earlyEnd = MakeCurve({{0.0f, 0.0f, 0.0f, 0.0f}, {0.7f, 1.0f, 0.0f, 0.0f}});
    earlyEnd.SetPostInfinity(AnimationCurve::kPingPong);
    EXPECT_EQ(PolynomialCurve::IsValidCurve(earlyEnd), kPolynomialCurvePostWrapRepeats);
}

TEST(PolynomialCurve, LateFirstKeyGetsConstantLeadIn)
{
    const AnimationCurve curve = MakeCurve({{0.2f, 3.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}});
    EXPECT_FALSE(IsOptimizableCurve(curve));

    PolynomialCurve poly;
    ASSERT_TRUE(poly.BuildCurve(curve, 2.0f));
    ASSERT_EQ(poly.segmentCount, 2);
    // The times array holds where each segment ends. The lead-in ends at the first key, and the
    // final segment ends at kLastSegmentEnd rather than at its key's time.
    EXPECT_EQ(poly.times[0], 0.2f);
    EXPECT_EQ(poly.times[1], PolynomialCurve::kLastSegmentEnd);
    EXPECT_EQ(poly.segments[0].a, 0.0f);
    EXPECT_EQ(poly.segments[0].c, 0.0f);
    // The lead-in holds the first key's scaled value, 3 * 2 = 6, and the next segment starts from
    // the same 6, so the curve has no jump at 0.2.
    EXPECT_EQ(poly.segments[0].d, 6.0f);
    EXPECT_EQ(poly.segments[1].d, 6.0f);

    // No keys: the constant scale; one key: its scaled value.
    PolynomialCurve empty;
    ASSERT_TRUE(empty.BuildCurve(MakeCurve({}), 4.0f));
    EXPECT_EQ(empty.segmentCount, 1);
    EXPECT_EQ(empty.segments[0].d, 4.0f);
    PolynomialCurve one;
    ASSERT_TRUE(one.BuildCurve(MakeCurve({{0.5f, 2.0f, 0.0f, 0.0f}}), 4.0f));
    EXPECT_EQ(one.segments[0].d, 8.0f);
}

TEST(PolynomialCurve, IntegralsMatchTheCurve)
{
    // Lead-in, two Hermite segments and a tail.
    const AnimationCurve curve =
        MakeCurve({{0.1f, 1.0f, 0.0f, 2.0f}, {0.4f, 0.5f, -1.0f, -1.0f}, {0.8f, -2.0f, 3.0f, 0.0f}});
    // A scale other than 1 shows up an integral that misses the scale or applies it twice. In the
    // lead-in at t = 0.05 the single integral is 1.5 * 0.05 = 0.075 and the double one 1.5 *
    // 0.0025 / 2 = 0.001875.
    const float scale = 1.5f;
    PolynomialCurve integrated;
    ASSERT_TRUE(integrated.BuildCurve(curve, scale));
    ASSERT_EQ(integrated.segmentCount, 4);
    PolynomialCurve doubled = integrated;
    integrated.Integrate();
    doubled.DoubleIntegrate();

    // One time for each of the four segments: lead-in up to 0.1, then up to 0.4, up to 0.8, and
    // the tail. Each later result also depends on the area carried over from the segments before
    // it.
    const float t[4] = {0.05f, 0.3f, 0.65f, 1.0f};
    float single[4];
    float twice[4];
    integrated.EvaluateIntegrated(t, single);
    doubled.EvaluateDoubleIntegrated(t, twice);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(single[i], IntegrateCurve(curve, t[i], scale), 1e-4) << t[i];
        EXPECT_NEAR(twice[i], DoubleIntegrateCurve(curve, t[i], scale), 1e-4) << t[i];
    }
}

TEST(PolynomialCurve, OptimizedFormAgreesWithGeneralForm)
{
    const AnimationCurve curve = MakeCurve(kThreeKeys);
    OptimizedPolynomialCurve optimized;
    ASSERT_TRUE(optimized.BuildOptimizedCurve(curve, 2.0f));
    OptimizedPolynomialCurve optimizedTwice = optimized;
    optimized.Integrate();
    optimizedTwice.DoubleIntegrate();

    PolynomialCurve poly;
    ASSERT_TRUE(poly.BuildCurve(curve, 2.0f));
    PolynomialCurve polyTwice = poly;
    poly.Integrate();
    polyTwice.DoubleIntegrate();

    // 0.4 is exactly the split between the two segments, where both forms must give the same
    // integral whichever side they pick. The others fall before it, after it and at the end.
    const float t[4] = {0.1f, 0.4f, 0.55f, 1.0f};
    float single[4];
    float twice[4];
    poly.EvaluateIntegrated(t, single);
    polyTwice.EvaluateDoubleIntegrated(t, twice);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(optimized.EvaluateIntegrated(t[i]), single[i], 1e-5f) << t[i];
        EXPECT_NEAR(optimizedTwice.EvaluateDoubleIntegrated(t[i]), twice[i], 1e-5f) << t[i];
        // A looser bound than between the two forms, because the reference is a numeric sum whose
        // steps need not line up with the key times.
        EXPECT_NEAR(single[i], IntegrateCurve(curve, t[i], 2.0f), 1e-4) << t[i];
    }
}

TEST(PolynomialCurve, LanesPastEverySegmentGiveOne)
{
    PolynomialCurve poly;
    ASSERT_TRUE(poly.BuildCurve(MakeCurve({{0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}}), 1.0f));
    poly.Integrate();
    // The curve is y = t, so the first lane gives 0.5 * 0.5 / 2 = 0.125. The other three lie past
    // the last segment end or, for NaN, fail every comparison with one. They give a fixed 1, not
    // an extrapolation, which at 1.02 would be about 0.52.
    const float t[4] = {0.5f, 1.02f, 5.0f, NAN};
    float out[4];
    poly.EvaluateIntegrated(t, out);
    EXPECT_NEAR(out[0], 0.125f, 1e-6f);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[2], 1.0f);
    EXPECT_EQ(out[3], 1.0f);
    // The coefficients were integrated once, so the lane inside the curve has no meaningful double
    // integral here. The lane past the end does not use the coefficients and can be checked.
    poly.EvaluateDoubleIntegrated(t, out);
    EXPECT_EQ(out[1], 1.0f);

    // Nothing was built, so no lane finds a segment and even a negative time gives the fixed 1.
    PolynomialCurve empty{};
    const float any[4] = {0.0f, 0.5f, 1.0f, -1.0f};
    empty.EvaluateIntegrated(any, out);
    for (float v : out)
        EXPECT_EQ(v, 1.0f);
    empty.EvaluateDoubleIntegrated(any, out);
    for (float v : out)
        EXPECT_EQ(v, 1.0f);
}

TEST(PolynomialCurve, MinMaxIntegrated)
{
    // 1 - 2t integrates to t - t^2: a maximum of 0.25 inside the segment.
    const AnimationCurve falling = MakeCurve({{0.0f, 1.0f, -2.0f, -2.0f}, {1.0f, -1.0f, -2.0f, -2.0f}});
    OptimizedPolynomialCurve optimized;
    ASSERT_TRUE(optimized.BuildOptimizedCurve(falling, 1.0f));
    optimized.Integrate();
    // The extreme of an integral lies where the curve itself crosses zero. Here that is t = 0.5,
    // giving 0.5 - 0.25 = 0.25, while both ends give 0, so a check of the end points alone would
    // miss it.
    const Vector2f optimizedRange = optimized.FindMinMaxIntegrated();
    EXPECT_NEAR(optimizedRange.x, 0.0f, 1e-6f);
    EXPECT_NEAR(optimizedRange.y, 0.25f, 1e-6f);

    PolynomialCurve poly;
    ASSERT_TRUE(poly.BuildCurve(falling, 1.0f));
    poly.Integrate();
    const Vector2f polyRange = poly.FindMinMaxIntegrated();
    EXPECT_NEAR(polyRange.y, 0.25f, 1e-6f);
    // The lower end of the general form's range is bounded from one side, not pinned to 0 as the
    // optimized form's is above.
    EXPECT_LE(polyRange.x, 0.0f);

    // Negative everywhere: the range still holds 0.
    PolynomialCurve negative;
    ASSERT_TRUE(negative.BuildCurve(MakeCurve({{0.0f, -1.0f, 0.0f, 0.0f}, {1.0f, -1.0f, 0.0f, 0.0f}}), 1.0f));
    negative.Integrate();
    // The integral is -t, which falls to -1 at the end. The upper end stays at the 0 that the
    // integral has at time 0.
    const Vector2f negativeRange = negative.FindMinMaxIntegrated();
    EXPECT_EQ(negativeRange.y, 0.0f);
    EXPECT_LE(negativeRange.x, -1.0f);
}

TEST(PolynomialCurve, MinMaxDoubleIntegratedIsSampled)
{
    const AnimationCurve curve = MakeCurve(kThreeKeys);
    PolynomialCurve poly;
    ASSERT_TRUE(poly.BuildCurve(curve, 1.0f));
    poly.DoubleIntegrate();
    OptimizedPolynomialCurve optimized;
    ASSERT_TRUE(optimized.BuildOptimizedCurve(curve, 1.0f));
    optimized.DoubleIntegrate();

    // Sampling starts at i = 1 because the range already holds the 0 of time 0. The steps must be
    // computed as i * 0.05f: the optimized range is compared for exact equality, and adding up
    // 0.05f would round to different times.
    Vector2f expected(0.0f, 0.0f);
    for (int i = 1; i <= 20; ++i)
    {
        const float v = optimized.EvaluateDoubleIntegrated(static_cast<float>(i) * 0.05f);
        expected.x = std::min(expected.x, v);
        expected.y = std::max(expected.y, v);
    }
    const Vector2f polyRange = poly.FindMinMaxDoubleIntegrated();
    const Vector2f optimizedRange = optimized.FindMinMaxDoubleIntegrated();
    EXPECT_EQ(optimizedRange.x, expected.x);
    EXPECT_EQ(optimizedRange.y, expected.y);
    EXPECT_NEAR(polyRange.x, expected.x, 1e-5f);
    EXPECT_NEAR(polyRange.y, expected.y, 1e-5f);
}

TEST(PolynomialCurve, SolveCubicRoots)
{
    struct Case
    {
        double a, b, c, d;
        int count;
        float roots[3];
    };
    // Roots are compared by index, so their order is part of the contract: 1, 0, -1 for the first
    // case. Repeated roots are counted each time, three for (x - 1)^3. A zero leading coefficient
    // drops to the quadratic, then the linear, then the constant case, which has no roots.
    const Case cases[] = {
        {1.0, 0.0, -1.0, 0.0, 3, {1.0f, 0.0f, -1.0f}}, // x^3 - x
        {0.0, 1.0, 0.0, -1.0, 2, {1.0f, -1.0f, 0.0f}}, // x^2 - 1
        {1.0, 0.0, 0.0, 1.0, 1, {-1.0f, 0.0f, 0.0f}}, // x^3 + 1
        {1.0, 0.0, 0.0, 0.0, 3, {0.0f, 0.0f, 0.0f}}, // x^3
        {1.0, -3.0, 3.0, -1.0, 3, {1.0f, 1.0f, 1.0f}}, // (x - 1)^3
        {2.0, 0.0, 0.0, -16.0, 1, {2.0f, 0.0f, 0.0f}}, // 2x^3 - 16
        {0.0, 0.0, 2.0, -4.0, 1, {2.0f, 0.0f, 0.0f}}, // linear
        {0.0, 0.0, 0.0, 1.0, 0, {}}, // constant
        {0.0, 1.0, 0.0, 1.0, 0, {}}, // x^2 + 1
    };
    for (const Case& c : cases)
    {
        // NaN marks slots that were not written, so a count larger than the roots stored fails the
        // finite check below.
        float roots[3] = {NAN, NAN, NAN};
        ASSERT_EQ(SolveCubicRoots(c.a, c.b, c.c, c.d, roots), c.count) << c.a << " " << c.b << " " << c.c << " " << c.d;
        for (int i = 0; i < c.count; ++i)
        {
            ASSERT_TRUE(std::isfinite(roots[i]));
            EXPECT_NEAR(roots[i], c.roots[i], 1e-5f) << "root " << i << " of " << c.a << " " << c.b << " " << c.c;
        }
    }
}

TEST(PolynomialCurve, ExtendMinMaxRange)
{
    // x is the minimum and y the maximum. The call widens the range in place over all four values
    // and does not shrink it, so the second set, which lies inside -2 to 3, changes nothing.
    Vector2f range(0.0f, 0.0f);
    const float values[4] = {0.5f, -2.0f, 3.0f, 1.0f};
    ExtendMinMaxRange(range, values);
    EXPECT_EQ(range.x, -2.0f);
    EXPECT_EQ(range.y, 3.0f);
    const float inside[4] = {0.0f, 1.0f, -1.0f, 2.0f};
    ExtendMinMaxRange(range, inside);
    EXPECT_EQ(range.x, -2.0f);
    EXPECT_EQ(range.y, 3.0f);
}
