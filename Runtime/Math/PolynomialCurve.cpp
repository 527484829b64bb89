/*
 * Turns animation curves into cubic pieces whose first and second integrals can be evaluated
 * directly, without stepping through time. OptimizedPolynomialCurve holds two pieces,
 * PolynomialCurve up to kMaxSegments. For both, the order is build, then one call of Integrate or
 * DoubleIntegrate, then the evaluators or min/max searches of the same kind. Integration rescales
 * the coefficients in place, so the source curve is gone afterwards and another integration needs
 * a rebuild. The velocity value and the caches carry what earlier pieces contributed into later
 * ones.
 */
#include "Runtime/Math/PolynomialCurve.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Simd/Float4.h"

using namespace math4;

namespace
{
constexpr float kOptimizableTimeTolerance = 0.0001f;
constexpr double kCubicEpsilon = 0.0001;
constexpr double kQuadraticEpsilon = 1e-5;
constexpr int kMinMaxSampleSteps = 5; // 5 steps of 4 lanes: t = 0.05 ... 1.00
constexpr float kMinMaxSampleSpacing = 0.05f;

// Lane-wise factors that turn a cubic into its integral's (x * P) and double
// integral's (x * x * P) coefficients.
constexpr PolynomialSegment kIntegrateFactors = {1.0f / 4.0f, 1.0f / 3.0f, 1.0f / 2.0f, 1.0f};
constexpr PolynomialSegment kDoubleIntegrateFactors = {1.0f / 20.0f, 1.0f / 12.0f, 1.0f / 6.0f, 1.0f / 2.0f};

float EvaluateCubic(const PolynomialSegment& s, float x)
{
    return ((s.a * x + s.b) * x + s.c) * x + s.d;
}

void Scale(PolynomialSegment& s, const PolynomialSegment& f)
{
    s.a *= f.a;
    s.b *= f.b;
    s.c *= f.c;
    s.d *= f.d;
}

void Scale(PolynomialSegment& s, float f)
{
    Scale(s, PolynomialSegment{f, f, f, f});
}

PolynomialSegment Constant(float value)
{
    return {0.0f, 0.0f, 0.0f, value};
}

PolynomialSegment HermiteSegment(const AnimationCurve& curve, int lhs)
{
    AnimationCurve::Cache cache;
    curve.CalculateCacheData(cache, lhs, lhs + 1, 0.0f);
    return {cache.a, cache.b, cache.c, cache.d};
}

void AddValue(Vector2f& range, float value)
{
    range.x = std::min(range.x, value);
    range.y = std::max(range.y, value);
}

// Stationary points of the integral x * P(x) lie at the roots of its
// derivative 4a x^3 + 3b x^2 + 2c x + d.
int IntegralStationaryPoints(const PolynomialSegment& s, float roots[3])
{
    // Expects a segment that Integrate has already scaled: the 4, 3 and 2 cancel the 1/4, 1/3 and
    // 1/2, so these are the roots of the source curve itself.
    return SolveCubicRoots(4.0 * s.a, 3.0 * s.b, 2.0 * s.c, s.d, roots);
}

float4 Horner(const PolynomialSegment& s, float4 x)
{
    return ((Splat(s.a) * x + Splat(s.b)) * x + Splat(s.c)) * x + Splat(s.d);
}

float4 AllLanes()
{
    return GreaterEqual(Zero(), Zero());
}
} // namespace

bool IsOptimizableCurve(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n > 3 || curve.HasWeightedKeys())
        return false;
    if (n < 2)
        return true;
    return std::fabs(curve.GetKey(0).time) <= kOptimizableTimeTolerance &&
           std::fabs(curve.GetKey(n - 1).time - 1.0f) <= kOptimizableTimeTolerance;
}

bool OptimizedPolynomialCurve::BuildOptimizedCurve(const AnimationCurve& curve, float scale)
{
    if (!IsOptimizableCurve(curve))
        return false;
    segments[0] = segments[1] = Constant(0.0f);
    // With the split at 1, all of 0..1 falls in the first segment; only a third key moves it.
    timeValue = 1.0f;
    velocityValue = 0.0f;
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    if (n == 1)
    {
        segments[0] = segments[1] = Constant(curve.GetKey(0).value * scale);
        return true;
    }
    segments[0] = HermiteSegment(curve, 0);
    if (n == 3)
    {
        segments[1] = HermiteSegment(curve, 1);
        timeValue = curve.GetKey(1).time;
    }
    else
    {
        segments[1] = segments[0];
    }
    Scale(segments[0], scale);
    Scale(segments[1], scale);
    return true;
}

void OptimizedPolynomialCurve::Integrate()
{
    Scale(segments[0], kIntegrateFactors);
    Scale(segments[1], kIntegrateFactors);
}

void OptimizedPolynomialCurve::DoubleIntegrate()
{
    const float s = timeValue;
    const PolynomialSegment& p = segments[0];
    // The first integral at the split, which is the slope the second segment starts with. It needs
    // the source coefficients, so it comes before the scaling below: a constant 2 split at 0.5
    // gives 1.
    velocityValue = s * (p.d / 1.0f + s * (p.c / 2.0f + s * (p.b / 3.0f + s * p.a / 4.0f)));
    Scale(segments[0], kDoubleIntegrateFactors);
    Scale(segments[1], kDoubleIntegrateFactors);
}

float OptimizedPolynomialCurve::EvaluateIntegrated(float t) const
{
    // Time is divided into the parts spent in each segment: t = 0.7 with the split at 0.4 gives u
    // = 0.4 and v = 0.3. Before the split v is 0 and the second term drops out.
    const float u = std::min(t, timeValue);
    const float v = std::max(t - timeValue, 0.0f);
    return u * EvaluateCubic(segments[0], u) + v * EvaluateCubic(segments[1], v);
}

float OptimizedPolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    const float u = std::min(t, timeValue);
    const float v = std::max(t - timeValue, 0.0f);
    // Value at the split, slope carried on from there, and the second segment's own share. A
    // constant 2 split at 0.5 gives 0.25 + 0.5 + 0.25 = 1 at t = 1.
    return u * u * EvaluateCubic(segments[0], u) + v * velocityValue + v * v * EvaluateCubic(segments[1], v);
}

Vector2f OptimizedPolynomialCurve::FindMinMaxIntegrated() const
{
    Vector2f range(0.0f, 0.0f);
    const float starts[2] = {0.0f, timeValue};
    const float ends[2] = {timeValue, 1.0f};
    for (int i = 0; i < 2; ++i)
    {
        float roots[3];
        const int count = IntegralStationaryPoints(segments[i], roots);
        for (int r = 0; r < count; ++r)
        {
            const float t = starts[i] + roots[r];
            // Roots are local to the segment and may lie outside it, where its polynomial does not
            // describe the curve. The end points are added after the loop.
            if (starts[i] <= t && t < ends[i])
                AddValue(range, EvaluateIntegrated(t));
        }
    }
    AddValue(range, EvaluateIntegrated(std::min(1.0f, timeValue)));
    AddValue(range, EvaluateIntegrated(1.0f));
    return range;
}

Vector2f OptimizedPolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    Vector2f range(0.0f, 0.0f);
    for (int step = 0; step < kMinMaxSampleSteps; ++step)
    {
        float values[4];
        for (int lane = 0; lane < 4; ++lane)
            values[lane] = EvaluateDoubleIntegrated(static_cast<float>(step * 4 + lane + 1) * kMinMaxSampleSpacing);
        ExtendMinMaxRange(range, values);
    }
    return range;
}

PolynomialCurveValidity PolynomialCurve::IsValidCurve(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return kPolynomialCurveValid;
    // Scripting wrap-mode numbers that repeat the curve: ping-pong and loop.
    const auto repeats = [](int32_t mode) { return mode == 4 || mode == 2; };
    const bool leadIn = curve.GetKey(0).time != 0.0f;
    const bool tail = curve.GetKey(n - 1).time != 1.0f;
    if (leadIn && repeats(curve.GetPreWrapMode()))
        return kPolynomialCurvePreWrapRepeats;
    if (tail && repeats(curve.GetPostWrapMode()))
        return kPolynomialCurvePostWrapRepeats;
    // Keys at 0.2, 0.5 and 0.8 need two curved segments, a flat lead-in and a flat tail, 4 in all.
    // For two or more keys the exact comparisons match those in BuildCurve, so both count alike.
    const int count = n - 1 + (leadIn ? 1 : 0) + (tail ? 1 : 0);
    return count > kMaxSegments ? kPolynomialCurveTooManySegments : kPolynomialCurveValid;
}

bool PolynomialCurve::BuildCurve(const AnimationCurve& curve, float scale)
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    segmentCount = 1;
    times[0] = kLastSegmentEnd;
    const int n = curve.GetKeyCount();
    if (n == 0)
    {
        segments[0] = Constant(scale);
        return true;
    }
    if (n == 1)
    {
        segments[0] = Constant(curve.GetKey(0).value * scale);
        return true;
    }

    bool fits = true;
    int count = 0;
    const auto append = [&](const PolynomialSegment& segment, float end) {
        if (count == kMaxSegments)
        {
            // A segment beyond the limit is dropped and the build goes on, so a false return still
            // leaves a filled curve, cut short.
            fits = false;
            return;
        }
        segments[count] = segment;
        times[count] = end;
        ++count;
    };
    const Keyframe& first = curve.GetKey(0);
    const Keyframe& last = curve.GetKey(n - 1);
    if (first.time != 0.0f)
        append(Constant(first.value), first.time);
    for (int i = 0; i + 1 < n; ++i)
        append(HermiteSegment(curve, i), curve.GetKey(i + 1).time);
    if (last.time != 1.0f)
        append(Constant(last.value), kLastSegmentEnd);

    segmentCount = count;
    // Whatever its key's time, the last stored segment is stretched to kLastSegmentEnd. Two or
    // more keys append at least one segment, so count - 1 is a valid index.
    times[count - 1] = kLastSegmentEnd;
    for (int i = 0; i < count; ++i)
        Scale(segments[i], scale);
    return fits;
}

void PolynomialCurve::BuildIntegrationCache()
{
    integrationCache[0] = 0.0f;
    for (int i = 0; i + 1 < segmentCount; ++i)
    {
        PolynomialSegment integral = segments[i];
        Scale(integral, kIntegrateFactors);
        const float length = std::max(times[i] - SegmentStart(i), 0.0f);
        // Entry i is the integral from 0 to the start of segment i, so the last segment needs no
        // successor.
        integrationCache[i + 1] = integrationCache[i] + length * EvaluateCubic(integral, length);
    }
}

void PolynomialCurve::Integrate()
{
    // The cache needs the source coefficients, so it must be built before they are scaled.
    BuildIntegrationCache();
    for (int i = 0; i < segmentCount; ++i)
        Scale(segments[i], kIntegrateFactors);
}

void PolynomialCurve::DoubleIntegrate()
{
    BuildIntegrationCache();
    for (int i = 0; i < segmentCount; ++i)
        Scale(segments[i], kDoubleIntegrateFactors);
    doubleIntegrationCache[0] = 0.0f;
    for (int i = 0; i + 1 < segmentCount; ++i)
    {
        const float length = std::max(times[i] - SegmentStart(i), 0.0f);
        // Earlier value, earlier slope times length, then the segment's own share, for which the
        // segments must already be scaled. A constant 1 with a boundary at 0.5 has
        // integrationCache[1] = 0.5 and gets 0.125 here.
        doubleIntegrationCache[i + 1] = doubleIntegrationCache[i] + integrationCache[i] * length +
                                        length * length * EvaluateCubic(segments[i], length);
    }
}

namespace
{
// Each lane takes the first segment whose end is at or after its time.
template <bool kDouble>
void EvaluateLanes(const PolynomialCurve& curve, const float times[4], float out[4])
{
    const float4 t = Load(times);
    // A lane that no segment covers keeps this 1.
    float4 result = Splat(1.0f);
    float4 pending = AllLanes();
    const int count = std::clamp(curve.segmentCount, 0, PolynomialCurve::kMaxSegments);
    for (int j = 0; j < count; ++j)
    {
        const float start = j == 0 ? 0.0f : curve.times[j - 1];
        // Only lanes still pending can hit, so later segments with larger ends do not overwrite a
        // result. With ends 0.3 and 1, time 0.6 misses the first and hits the second with x = 0.3.
        const float4 hit = Select(pending, GreaterEqual(Splat(curve.times[j]), t), Zero());
        const float4 x = t - Splat(start);
        float4 value = Splat(curve.integrationCache[j]);
        if (kDouble)
            value = Splat(curve.doubleIntegrationCache[j]) + x * value + x * x * Horner(curve.segments[j], x);
        else
            value = value + x * Horner(curve.segments[j], x);
        result = Select(hit, value, result);
        pending = Select(hit, Zero(), pending);
    }
    Store(out, result);
}
} // namespace

void PolynomialCurve::EvaluateIntegrated(const float t[4], float out[4]) const
{
    EvaluateLanes<false>(*this, t, out);
}

void PolynomialCurve::EvaluateDoubleIntegrated(const float t[4], float out[4]) const
{
    EvaluateLanes<true>(*this, t, out);
}

Vector2f PolynomialCurve::FindMinMaxIntegrated() const
{
    Vector2f range(0.0f, 0.0f);
    const int count = std::clamp(segmentCount, 0, kMaxSegments);
    for (int i = 0; i < count; ++i)
    {
        const float start = SegmentStart(i);
        const float end = times[i];
        float roots[3];
        const int rootCount = IntegralStationaryPoints(segments[i], roots);
        for (int r = 0; r < rootCount; ++r)
        {
            if (start <= start + roots[r] && start + roots[r] < end)
                AddValue(range, integrationCache[i] + roots[r] * EvaluateCubic(segments[i], roots[r]));
        }
        const float length = end - start;
        // Where the integral only rises or falls, its extremes lie at the boundaries, so each end
        // is tested. A start is the previous end, or the 0 that range began with.
        AddValue(range, integrationCache[i] + length * EvaluateCubic(segments[i], length));
    }
    return range;
}

Vector2f PolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    Vector2f range(0.0f, 0.0f);
    for (int step = 0; step < kMinMaxSampleSteps; ++step)
    {
        float t[4];
        for (int lane = 0; lane < 4; ++lane)
            t[lane] = static_cast<float>(step * 4 + lane + 1) * kMinMaxSampleSpacing;
        float values[4];
        EvaluateDoubleIntegrated(t, values);
        ExtendMinMaxRange(range, values);
    }
    return range;
}

// Returns the number of real roots written, unsorted; further entries of roots are left untouched.
// A triple root is reported three times.
int SolveCubicRoots(double a, double b, double c, double d, float roots[3])
{
    if (std::fabs(a) >= kCubicEpsilon)
    {
        // Substituting x = y - f leaves y^3 + 3g y + 2q = 0, and the sign of delta tells one real
        // root from three. For x^3 - 6x^2 + 11x - 6: f = -2, g = -1/3, q = 0 and delta = -1/27.
        const double f = b / (3.0 * a);
        const double g = c / (3.0 * a) - f * f;
        const double q = d / (2.0 * a) + f * f * f - c * f / (2.0 * a);
        const double delta = g * g * g + q * q;
        double r;
        if (delta > 0.0)
        {
            const double root = std::sqrt(delta);
            double k = root - q;
            // k = 0 (g = 0, q > 0) would make g / l a 0 / 0; the other cube root
            // of the same depressed cubic gives the real root.
            if (k == 0.0)
                k = -q - root;
            // cbrt accepts a negative k, where pow with an exponent of 1/3 would give NaN.
            const double l = std::cbrt(k);
            r = l - g / l - f;
        }
        else if (g == 0.0)
        {
            // Delta <= 0 with g = 0 means q = 0 as well: a triple root.
            r = -f;
        }
        else
        {
            const double h = std::sqrt(-g * g * g);
            // Rounding can push the ratio a hair past +-1, where arccos is NaN.
            const double phi = std::acos(std::clamp(-q / h, -1.0, 1.0));
            const double ch = std::cbrt(h);
            const double m = ch - g / ch;
            constexpr double kTwoPi = 6.283185307179586476925;
            // The example has h = 0.192, phi = pi / 2 and m = 1.155; the three angles give 3, 1
            // and 2, and 3 is kept.
            r = std::max({m * std::cos(phi / 3.0) - f, m * std::cos((phi + kTwoPi) / 3.0) - f,
                          m * std::cos((phi + 2.0 * kTwoPi) / 3.0) - f});
        }
        roots[0] = static_cast<float>(r);
        // Deflate by (x - r): a x^2 + B x + C.
        const double qa = a;
        // Continuing with r = 3: qb = -3, qc = 2 and disc = 1, which yields the roots 2 and 1.
        const double qb = r * a + b;
        const double qc = r * b + c + r * r * a;
        const double disc = qb * qb - 4.0 * qa * qc;
        if (disc < 0.0)
            return 1;
        const double s = std::sqrt(disc);
        roots[1] = static_cast<float>((-qb + s) / (2.0 * qa));
        roots[2] = static_cast<float>((-qb - s) / (2.0 * qa));
        return 3;
    }

    if (std::fabs(b) < kQuadraticEpsilon)
    {
        // A constant has no isolated roots. For the integral searches this means a straight-line
        // integral, whose extremes lie at the segment ends.
        if (std::fabs(c) <= kQuadraticEpsilon)
            return 0;
        roots[0] = static_cast<float>(-d / c);
        return 1;
    }
    const double disc = c * c - 4.0 * b * d;
    if (disc < 0.0)
        return 0;
    const double s = std::sqrt(disc);
    roots[0] = static_cast<float>((s - c) / (2.0 * b));
    roots[1] = static_cast<float>((-s - c) / (2.0 * b));
    return 2;
}

void ExtendMinMaxRange(Vector2f& range, const float values[4])
{
    // The old range joins each lane before the four are reduced, so finite values can only widen
    // it.
    const float4 v = Load(values);
    const float4 lo = Min(Splat(range.x), v);
    const float4 hi = Max(Splat(range.y), v);
    range.x = std::min(std::min(GetLane<0>(lo), GetLane<1>(lo)), std::min(GetLane<2>(lo), GetLane<3>(lo)));
    range.y = std::max(std::max(GetLane<0>(hi), GetLane<1>(hi)), std::max(GetLane<2>(hi), GetLane<3>(hi)));
}
