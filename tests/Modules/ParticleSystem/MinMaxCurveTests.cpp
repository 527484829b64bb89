// MinMaxCurve: reset and lazily made curves, the optimized form and when it
// is refused, range queries, the clamp family, deep copies and the stored form.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"

namespace MinMaxCurveTests
{
using namespace ParticleTransferSupport;

// Tests a value that is one or two constants or one or two keyframe curves, and that can represent
// simple curves by a polynomial of at most two segments. Reset and SetState choose the mode, the
// curve getters create a missing curve on demand, and Rebuild works out the polynomials again
// after keys were changed through a getter. EvaluatePolynomial is the tests' own reading of that
// form, kept apart from the class so that wrong coefficients show. StoredCurve mirrors the stored
// layout, so that tests can inspect written data or feed in old data.
float EvaluatePolynomial(const OptimizedPolynomialCurve& polynomial, float t)
{
    // Only the choice of segment uses the clamped time. With the split at 1.0, t = 1 becomes
    // 0.99999, stays below it and is evaluated on segment 0 at u = 1; unclamped it would land on
    // segment 1 at u = 0.
    const float clamped = std::min(t, 0.99999f);
    const bool second = clamped >= polynomial.timeValue;
    const PolynomialSegment& s = polynomial.segments[second ? 1 : 0];
    // A segment counts time from its own start, the second one from the split.
    const float u = second ? t - polynomial.timeValue : t;
    return ((s.a * u + s.b) * u + s.c) * u + s.d;
}

void SetKeys(AnimationCurve& curve, std::initializer_list<Keyframe> keys)
{
    // Replaces the keys only. The curve knows nothing of the polynomial made from it, which stays
    // as it was until a rebuild.
    curve.Assign(keys.begin(), keys.end());
}

// The stored layout of every version: two curves whatever the mode.
struct StoredCurve
{
    uint16_t minMaxState = 0;
    float scalar = 0.0f;
    float minScalar = 0.0f;
    AnimationCurve maxCurve;
    AnimationCurve minCurve;

    // Reports the real class's type name, since data written from this struct is read back as a
    // MinMaxCurve.
    static const char* GetTypeString() { return "MinMaxCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(minMaxState, "minMaxState");
        // Pads the 16-bit state so that the floats start on a four-byte boundary. The binary reads
        // depend on this and on the order of the fields.
        transfer.Align();
        transfer.Transfer(scalar, "scalar");
        transfer.Transfer(minScalar, "minScalar");
        transfer.Transfer(maxCurve, "maxCurve");
        transfer.Transfer(minCurve, "minCurve");
    }
};

TEST(MinMaxCurve, ANewCurveIsTheConstantOneWithoutCurves)
{
    MinMaxCurve fresh;
    EXPECT_EQ(fresh.GetState(), kMinMaxCurveScalar);
    EXPECT_EQ(fresh.GetScalar(), 1.0f);
    EXPECT_EQ(fresh.GetMinScalar(), 1.0f);
    EXPECT_FALSE(fresh.IsOptimized());
    EXPECT_FALSE(fresh.HasMaxCurve());
    EXPECT_FALSE(fresh.HasMinCurve());
    EXPECT_EQ(fresh.Evaluate(0.5f, 0.25f), 1.0f);
}

TEST(MinMaxCurve, ResetMakesCurvesOnlyForTheCurveModes)
{
    MinMaxCurve constant;
    constant.Reset(kMinMaxCurveScalar, 5.0f);
    // Asked before GetMaxCurve, which makes the missing curve and would turn the answer around.
    EXPECT_FALSE(constant.HasMaxCurve());
    EXPECT_FALSE(constant.HasMinCurve());
    EXPECT_FALSE(constant.IsOptimized());
    // Made on this first request and flat at 1, so that the scalar alone sets the value.
    const AnimationCurve& flat = constant.GetMaxCurve().curve;
    ASSERT_EQ(flat.GetKeyCount(), 2);
    EXPECT_EQ(flat.GetKey(0).time, 0.0f);
    EXPECT_EQ(flat.GetKey(0).value, 1.0f);
    EXPECT_EQ(flat.GetKey(1).time, 1.0f);
    EXPECT_EQ(flat.GetKey(1).value, 1.0f);
    // Asking for one curve must not make the other.
    EXPECT_FALSE(constant.HasMinCurve());

    MinMaxCurve ramp;
    // In this mode Reset makes a ramp from 0 to 1, unlike the flat curve above, so the scale of 2
    // shows at its end.
    ramp.Reset(kMinMaxCurveCurve, 2.0f);
    EXPECT_TRUE(ramp.IsOptimized());
    const OptimizedPolynomialCurve& polynomial = ramp.GetMaxCurve().polynomial;
    // A curve of one segment has its split at the end of the range.
    EXPECT_EQ(polynomial.timeValue, 1.0f);
    EXPECT_NEAR(EvaluatePolynomial(polynomial, 0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(EvaluatePolynomial(polynomial, 1.0f), 2.0f, 1e-5f) << "t = 1 stays on segment 0, scaled by 2";
    EXPECT_FALSE(ramp.HasMinCurve());
}

TEST(MinMaxCurve, OnlySimpleCurvesAreOptimized)
{
    // Only the weighted mode sets this apart from a plain last key at time 1, so nothing else can
    // cause the refusal.
    const Keyframe weighted = [] {
        Keyframe key(1.0f, 1.0f);
        key.weightedMode = kBothWeighted;
        return key;
    }();
    struct Case
    {
        const char* name;
        // Three keys make two segments, the most the form holds; four would need three. A last key
        // at 0.9 leaves the end of the range without a key.
        std::initializer_list<Keyframe> keys;
        bool optimized;
    } cases[] = {
        {"three keys", {Keyframe(0.0f, 0.0f), Keyframe(0.3f, 1.0f), Keyframe(1.0f, 0.5f)}, true},
        {"four keys", {Keyframe(0.0f, 0.0f), Keyframe(0.3f, 1.0f), Keyframe(0.6f, 1.0f), Keyframe(1.0f, 0.5f)}, false},
        {"a weighted key", {Keyframe(0.0f, 0.0f), weighted}, false},
        {"last key at 0.9", {Keyframe(0.0f, 0.0f), Keyframe(0.9f, 1.0f)}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MinMaxCurve curve;
        curve.Reset(kMinMaxCurveCurve, 1.0f);
        SetKeys(curve.GetMaxCurve().curve, c.keys);
        curve.Rebuild();
        EXPECT_EQ(curve.IsOptimized(), c.optimized);
    }

    MinMaxCurve split;
    split.Reset(kMinMaxCurveCurve, 1.0f);
    SetKeys(split.GetMaxCurve().curve, {Keyframe(0.0f, 0.0f), Keyframe(0.3f, 1.0f), Keyframe(1.0f, 0.5f)});
    split.Rebuild();
    const OptimizedPolynomialCurve& polynomial = split.GetMaxCurve().polynomial;
    EXPECT_FLOAT_EQ(polynomial.timeValue, 0.3f);
    // The scale is 1 here, so the polynomial and the keys' own evaluation must give the same
    // figure.
    EXPECT_NEAR(EvaluatePolynomial(polynomial, 0.5f), split.GetMaxCurve().curve.Evaluate(0.5f), 1e-5f)
        << "t = 0.5 is segment 1 at u = 0.2";

    MinMaxCurve twoCurves;
    twoCurves.Reset(kMinMaxCurveTwoCurves, 1.0f);
    EXPECT_TRUE(twoCurves.IsOptimized());
    // The max curve still qualifies; one curve that does not is enough to switch the form off.
    SetKeys(twoCurves.GetMinCurve().curve, {Keyframe(0.0f, 0.0f), Keyframe(0.9f, 1.0f)});
    twoCurves.Rebuild();
    EXPECT_FALSE(twoCurves.IsOptimized()) << "the min curve does not qualify";
}

TEST(MinMaxCurve, IntegralRangesOfConstantsAndCurves)
{
    struct Case
    {
        uint16_t state;
        float minScalar, scalar;
        // The integral of a constant v up to t is v * t and the double one v * t * t / 2, with t
        // running from 0 to 1. For -2 and 4 that gives -2 to 4, then -1 to 2. Both start at 0, so
        // 0 belongs to the range whatever the signs.
        float lo, hi, doubleLo, doubleHi;
    } cases[] = {
        {kMinMaxCurveScalar, -3.0f, -3.0f, -3.0f, 0.0f, -1.5f, 0.0f},
        {kMinMaxCurveScalar, 4.0f, 4.0f, 0.0f, 4.0f, 0.0f, 2.0f},
        // Two constants of one sign: the integral starts at 0 all the same.
        {kMinMaxCurveTwoScalars, 2.0f, 4.0f, 0.0f, 4.0f, 0.0f, 2.0f},
        {kMinMaxCurveTwoScalars, 4.0f, 2.0f, 0.0f, 4.0f, 0.0f, 2.0f},
        {kMinMaxCurveTwoScalars, -4.0f, -2.0f, -4.0f, 0.0f, -2.0f, 0.0f},
        {kMinMaxCurveTwoScalars, -2.0f, 4.0f, -2.0f, 4.0f, -1.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        MinMaxCurve curve;
        curve.Reset(c.state, c.scalar);
        // Has to follow Reset, which sets both scalars to the same value.
        curve.SetMinScalar(c.minScalar);
        const auto single = curve.FindMinMaxIntegrated();
        const auto twice = curve.FindMinMaxDoubleIntegrated();
        EXPECT_FLOAT_EQ(single.first, c.lo);
        EXPECT_FLOAT_EQ(single.second, c.hi);
        EXPECT_FLOAT_EQ(twice.first, c.doubleLo);
        EXPECT_FLOAT_EQ(twice.second, c.doubleHi);
    }

    // A flat curve of value 1 scaled by 3: the integral runs from 0 to 3, the double one to 1.5.
    MinMaxCurve flat;
    flat.Reset(kMinMaxCurveCurve, 3.0f);
    // Reset left a ramp here, so flat keys have to replace it before the integrals are known
    // exactly.
    SetKeys(flat.GetMaxCurve().curve, {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 1.0f)});
    flat.Rebuild();
    ASSERT_TRUE(flat.IsOptimized());
    EXPECT_NEAR(flat.FindMinMaxIntegrated().first, 0.0f, 1e-5f);
    EXPECT_NEAR(flat.FindMinMaxIntegrated().second, 3.0f, 1e-4f);
    EXPECT_NEAR(flat.FindMinMaxDoubleIntegrated().second, 1.5f, 1e-4f);
}

TEST(MinMaxCurve, CurvesTooLongForThePolynomialFormsAreSampled)
{
    // Twelve keys need eleven segments; the segmented form holds eight.
    MinMaxCurve curve;
    curve.Reset(kMinMaxCurveCurve, 2.0f);
    dynamic_array<Keyframe> keys(kMemTempAlloc);
    // Evenly spaced from 0 to 1 and all of value 1, so the exact answers are known: scaled by 2,
    // the integral ends at 2 and the double one at 2 / 2 = 1.
    for (int i = 0; i < 12; ++i)
        keys.push_back(Keyframe(i / 11.0f, 1.0f));
    curve.GetMaxCurve().curve.Assign(keys.begin(), keys.end());
    curve.Rebuild();
    EXPECT_FALSE(curve.IsOptimized());
    PolynomialCurve segmented;
    EXPECT_FALSE(segmented.BuildCurve(curve.GetMaxCurve().curve, 2.0f));

    const auto single = curve.FindMinMaxIntegrated();
    // The range has to take in the start, where the integral is 0, so a lower end above 0 would be
    // wrong.
    EXPECT_LE(single.first, 0.0f);
    EXPECT_NEAR(single.second, 2.0f, 1e-3f) << "the integral at 1 is held";
    const auto twice = curve.FindMinMaxDoubleIntegrated();
    EXPECT_LE(twice.first, 0.0f);
    EXPECT_NEAR(twice.second, 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f, 0.0f), 2.0f) << "values come from the keys";
}

TEST(MinMaxCurve, ClampFamilyHoldsBothScalarsAndTurnsNaNIntoTheLowerEnd)
{
    // NaN compares unequal to everything, itself included, so a clamp that let it through would
    // fail the equality checks below.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using Clamp = void (MinMaxCurve::*)();
    struct Case
    {
        const char* name;
        Clamp clamp;
        float in, out;
    } cases[] = {
        {"angle high", &MinMaxCurve::ClampAndBuildAngle, 2000.0f, 1745.3292f},
        {"angle low", &MinMaxCurve::ClampAndBuildAngle, -2000.0f, -1745.3292f},
        {"angle NaN", &MinMaxCurve::ClampAndBuildAngle, nan, -1745.3292f},
        {"real", &MinMaxCurve::ClampAndBuildReal, 2e6f, 100000.0f},
        {"real NaN", &MinMaxCurve::ClampAndBuildReal, nan, -100000.0f},
        {"rate negative", &MinMaxCurve::ClampAndBuildRate, -1.0f, 0.0f},
        {"rate NaN", &MinMaxCurve::ClampAndBuildRate, nan, 0.0f},
        {"positive", &MinMaxCurve::ClampAndBuildPositive, 3e5f, 100000.0f},
        {"below one", &MinMaxCurve::ClampAndBuildBelowOne, 1.0f, 0.9999f},
        {"unit", &MinMaxCurve::ClampAndBuildUnit, 7.0f, 1.0f},
        {"zero to two NaN", &MinMaxCurve::ClampAndBuildZeroToTwo, nan, 0.0f},
        {"zero to two", &MinMaxCurve::ClampAndBuildZeroToTwo, 1.5f, 1.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MinMaxCurve curve;
        // Puts the input into both scalars at once, so a clamp that treated only one of them would
        // fail.
        curve.Reset(kMinMaxCurveTwoScalars, c.in);
        (curve.*c.clamp)();
        EXPECT_EQ(curve.GetScalar(), c.out);
        EXPECT_EQ(curve.GetMinScalar(), c.out);
    }

    MinMaxCurve ramp;
    ramp.Reset(kMinMaxCurveCurve, 5.0f);
    // The scale drops from 5 to 1; a polynomial kept from Reset would still end at 5.
    ramp.ClampAndBuildUnit();
    EXPECT_NEAR(EvaluatePolynomial(ramp.GetMaxCurve().polynomial, 1.0f), 1.0f, 1e-5f) << "rebuilt with the clamped scale";
}

TEST(MinMaxCurve, CopiesAreDeep)
{
    MinMaxCurve original(kMemParticles);
    original.Reset(kMinMaxCurveTwoCurves, 2.0f);
    MinMaxCurve copy(original);
    EXPECT_NE(&copy.GetMaxCurve(), &original.GetMaxCurve());
    EXPECT_EQ(copy.GetMaxCurve().curve, original.GetMaxCurve().curve);
    EXPECT_TRUE(copy.IsOptimized());
    // Written through the copy alone. If the curves were shared, the 9 would show up in the
    // original, whose ramp starts at 0.
    SetKeys(copy.GetMaxCurve().curve, {Keyframe(0.0f, 9.0f)});
    EXPECT_EQ(original.GetMaxCurve().curve.GetKey(0).value, 0.0f);

    MinMaxCurve constant;
    constant.Reset(kMinMaxCurveScalar, 1.0f);
    MinMaxCurve assigned;
    assigned = constant;
    // HasMaxCurve is the right question, since GetMaxCurve would create the curve while looking.
    EXPECT_FALSE(assigned.HasMaxCurve()) << "a missing curve stays missing";
}

TEST(MinMaxCurve, StoredFormKeepsTwoCurveSlotsInEveryTransferKind)
{
    MinMaxCurve constant;
    constant.Reset(kMinMaxCurveScalar, 4.0f);
    // Gives the constant a curve that its mode does not use, to see that these keys stay out of
    // the data.
    SetKeys(constant.GetMaxCurve().curve, {Keyframe(0.0f, 7.0f), Keyframe(1.0f, 7.0f)});
    StoredCurve stored;
    dynamic_array<uint8_t> bytes = WriteBinary(constant, "curve");
    // Read into the mirror to see the stored slots themselves; the real curve shows empty ones
    // only as missing curves.
    ReadBinary(stored, bytes, "curve");
    EXPECT_EQ(stored.scalar, 4.0f);
    EXPECT_EQ(stored.maxCurve.GetKeyCount(), 0) << "an unused slot is written empty";
    EXPECT_EQ(stored.minCurve.GetKeyCount(), 0);
    MinMaxCurve readBack;
    ReadBinary(readBack, bytes, "curve");
    // Reading must not make curves out of the empty slots, or a constant would come back with two.
    EXPECT_FALSE(readBack.HasMaxCurve());
    EXPECT_FALSE(readBack.HasMinCurve());
    EXPECT_EQ(readBack.GetScalar(), 4.0f);

    MinMaxCurve twoCurves;
    twoCurves.Reset(kMinMaxCurveTwoCurves, 3.0f);
    // These keys differ from a plain ramp from 0 to 1, so finding them after the read shows that
    // they came from the data.
    SetKeys(twoCurves.GetMinCurve().curve, {Keyframe(0.0f, 0.25f), Keyframe(1.0f, 0.75f)});
    MinMaxCurve tolerant;
    ReadTolerant(twoCurves, 2, tolerant, "curve");
    EXPECT_EQ(tolerant.GetState(), kMinMaxCurveTwoCurves);
    EXPECT_EQ(tolerant.GetMinCurve().curve, twoCurves.GetMinCurve().curve);
    EXPECT_TRUE(tolerant.IsOptimized()) << "rebuilt after reading";

    MinMaxCurve remapped;
    remapped.Reset(kMinMaxCurveTwoCurves, 1.0f);
    // A remap walks the fields to exchange object references. This value holds none, so its curves
    // and polynomials must come out as they went in.
    PPtrRemapTransfer remap(0);
    remap.TransferRoot(remapped, "curve");
    EXPECT_TRUE(remapped.HasMaxCurve());
    EXPECT_TRUE(remapped.HasMinCurve());
    EXPECT_TRUE(remapped.IsOptimized());
}

// A change of mode alone rebuilds the optimized form, as every other writer does.
TEST(MinMaxCurve, ANewModeRebuildsTheOptimizedFlag)
{
    MinMaxCurve curve;
    curve.Reset(kMinMaxCurveScalar, 2.0f);
    // No curve exists yet after the scalar Reset, so the switch has to make one as well as its
    // polynomial.
    curve.SetState(kMinMaxCurveCurve);
    EXPECT_TRUE(curve.IsOptimized()) << "the flat curve has a polynomial form";
    EXPECT_NEAR(EvaluatePolynomial(curve.GetMaxCurve().polynomial, 0.5f), 2.0f, 1e-5f) << "scaled by the scalar";
    curve.SetState(kMinMaxCurveTwoScalars);
    EXPECT_FALSE(curve.IsOptimized());
    // This mode needs both curves, so the missing min curve has to be made and its polynomial
    // built as well.
    curve.SetState(kMinMaxCurveTwoCurves);
    EXPECT_TRUE(curve.IsOptimized());
    EXPECT_TRUE(curve.HasMinCurve());
}

TEST(MinMaxCurve, VersionOneTwoConstantsComeFromTheCurvesFirstKeys)
{
    // In version 1 the scalar multiplies the first key of both curves: 0.5 * 2 = 1 for the lower
    // constant and 3 * 2 = 6 for the upper. The stored minScalar of 0 plays no part in the result.
    StoredCurve old;
    old.minMaxState = kMinMaxCurveTwoScalars;
    old.scalar = 2.0f;
    SetKeys(old.minCurve, {Keyframe(0.0f, 0.5f)});
    SetKeys(old.maxCurve, {Keyframe(0.0f, 3.0f)});
    MinMaxCurve upgraded;
    ReadTolerant(old, 1, upgraded, "curve");
    EXPECT_EQ(upgraded.GetMinScalar(), 1.0f);
    EXPECT_EQ(upgraded.GetScalar(), 6.0f);

    MinMaxCurve current;
    // The data is the same as before, so the version number alone makes the difference.
    ReadTolerant(old, 2, current, "curve");
    EXPECT_EQ(current.GetScalar(), 2.0f) << "version 2 keeps the constants as stored";
}

TEST(MinMaxCurve, CurveRangeWidensByKeysAndTurningPoints)
{
    AnimationCurve none;
    // Without keys the starting range comes back unchanged.
    EXPECT_EQ(CalculateCurveRange({1.0f, 2.0f}, none), (std::pair<float, float>(1.0f, 2.0f)));
    AnimationCurve hill;
    Keyframe keys[3] = {Keyframe(0.0f, 0.0f), Keyframe(0.5f, 1.0f), Keyframe(1.0f, 0.0f)};
    // The steep outer slopes shape the hill between its keys, so its top is later compared with
    // the curve itself and not taken from the middle key.
    keys[0].outSlope = 4.0f;
    keys[2].inSlope = -4.0f;
    hill.Assign(keys, keys + 3);
    // Starts inside the curve's values, so both ends have to move: down to the outer keys at 0 and
    // up to the top.
    const auto range = CalculateCurveRange({0.5f, 0.5f}, hill);
    EXPECT_EQ(range.first, 0.0f);
    EXPECT_GE(range.second, 1.0f);
    // Finds the top from 1001 samples of the curve, independently of how the range was worked out.
    float peak = 0.0f;
    for (int i = 0; i <= 1000; ++i)
        peak = std::max(peak, hill.Evaluate(i / 1000.0f));
    EXPECT_NEAR(range.second, peak, 1e-3f);
}
} // namespace MinMaxCurveTests
