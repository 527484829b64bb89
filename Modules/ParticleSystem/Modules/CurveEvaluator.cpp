/*
 * Chooses how a curve is evaluated, evaluates it for four particles at a time, and integrates it
 * over normalized time. A pass picks an evaluator from the curve's mode and built forms, and a
 * group member that lacks what the group's evaluator reads falls back to its own. Random values
 * are recomputed from the particle seeds, so no generator state is kept between passes. The
 * integrals are prepared once in a constructor and then read for each group; some keep a reference
 * to the source curve, which must outlive them.
 */
#include "Modules/ParticleSystem/Modules/CurveEvaluator.h"
#include <algorithm>
#include <initializer_list>

using namespace math4;

namespace
{
constexpr uint32_t kSeedStep = 1812433253u;
// kSeedStep^3 and kSeedStep^2 + kSeedStep + 1, modulo 2^32.
constexpr uint32_t kFirstWordFactor = 1790253981u;
constexpr uint32_t kFirstWordTerm = 1900727103u;
// Sub-intervals of the numeric integration of one key segment.
constexpr int kSimpsonIntervals = 4;

bool IsCurveMode(uint16_t state)
{
    return state == kMinMaxCurveCurve || state == kMinMaxCurveTwoCurves;
}

// One xorshift128 output from the words x (before the step) and w.
uint4 StepOutput(uint4 x, uint4 w)
{
    const uint4 k = x ^ ShiftLeft<11>(x);
    return w ^ ShiftRight<19>(w) ^ k ^ ShiftRight<8>(k);
}

// A missing curve counts as flat at 1, so the scalar itself is the result.
float EvaluateCurveObject(const ParticleCurve* curve, float t, AnimationCurve::Cache* cache, float scalar)
{
    return curve ? curve->curve.Evaluate(t, cache) * scalar : scalar;
}
} // namespace

CurveEvaluator SelectCurveEvaluator(const MinMaxCurve& curve)
{
    const uint16_t state = curve.GetState();
    if (state == kMinMaxCurveScalar)
        return kCurveConstant;
    if (state == kMinMaxCurveTwoScalars)
        return kCurveTwoConstants;
    // Any state that is not a curve mode, or a curve without its optimized form, ends in the
    // general evaluator, which needs no form.
    if (!curve.IsOptimized() || !IsCurveMode(state))
        return kCurveGeneral;
    return state == kMinMaxCurveTwoCurves ? kCurveOptimizedTwoCurves : kCurveOptimized;
}

// The first curve alone decides the mode, but one unoptimized member moves the whole group to the
// general evaluator. Members in another mode are sorted out later by SelectMemberEvaluator.
CurveEvaluator SelectGroupEvaluator(const MinMaxCurve& first, const MinMaxCurve& second, const MinMaxCurve& third)
{
    const uint16_t state = first.GetState();
    const bool allOptimized = first.IsOptimized() && second.IsOptimized() && third.IsOptimized();
    if (state == kMinMaxCurveScalar)
        return kCurveConstant;
    if (state == kMinMaxCurveTwoScalars)
        return kCurveTwoConstants;
    if (state == kMinMaxCurveTwoCurves && allOptimized)
        return kCurveOptimizedTwoCurves;
    if (allOptimized && IsCurveMode(state))
        return kCurveOptimized;
    return kCurveGeneral;
}

CurveEvaluator SelectMemberEvaluator(CurveEvaluator group, const MinMaxCurve& member)
{
    const uint16_t state = member.GetState();
    bool holds = true;
    switch (group)
    {
    // Both constant evaluators read only scalars, so they hold for a member in any mode; a member
    // in a curve mode then gives its scalars without its curve.
    case kCurveConstant:
    case kCurveTwoConstants: break;
    // PreparedCurve dereferences the curve pointers without a test, so their presence has to be
    // established here. A two-curve member is accepted too, and only its max curve is read.
    case kCurveOptimized: holds = member.IsOptimized() && IsCurveMode(state) && member.HasMaxCurve(); break;
    case kCurveOptimizedTwoCurves:
        holds = member.IsOptimized() && state == kMinMaxCurveTwoCurves && member.HasMaxCurve() && member.HasMinCurve();
        break;
    case kCurveGeneral: holds = IsCurveMode(state); break;
    }
    return holds ? group : SelectCurveEvaluator(member);
}

void CompleteGroupCurves(const MinMaxCurve& first, MinMaxCurve& second, MinMaxCurve& third)
{
    if (!IsCurveMode(first.GetState()))
        return;
    // A member in a curve mode holds its own curves; for the others the max
    // curve is what a reader of the first's mode looks for.
    for (MinMaxCurve* member : {&second, &third})
        if (!member->HasMaxCurve())
            SetFlatCurveKeys(member->GetMaxCurve().curve, 1.0f);
}

ParticleRandomStream::ParticleRandomStream(uint4 seeds, uint32_t offset)
{
    const uint4 step = SplatU32(kSeedStep);
    const uint4 one = SplatU32(1u);
    // All arithmetic wraps modulo 2^32, and each word is built from the one before, so the order
    // is fixed.
    x = seeds + SplatU32(offset);
    y = x * step + one;
    z = y * step + one;
    w = z * step + one;
}

float4 ParticleRandomStream::Next()
{
    // The output needs the old x and w, so it is computed before the words shift down; it then
    // becomes the new w.
    const uint4 output = StepOutput(x, w);
    x = y;
    y = z;
    z = w;
    w = output;
    return ParticleRandomToFloat4(output);
}

float4 ParticleRandomStream::First(uint4 seeds, uint32_t offset)
{
    const uint4 s = seeds + SplatU32(offset);
    // Expanding the three seeding steps gives w directly. With a step of 2 and s = 3 the chain
    // runs 7, 15, 31, and 3 * 8 + (4 + 2 + 1) is also 31.
    return ParticleRandomToFloat4(StepOutput(s, s * SplatU32(kFirstWordFactor) + SplatU32(kFirstWordTerm)));
}

float4 ParticleRandomStream::Value(uint4 seeds, uint32_t offset, int k)
{
    if (k == 0)
        return First(seeds, offset);
    ParticleRandomStream stream(seeds, offset);
    // This draw is value 0, so the loop adds k more: k = 2 makes three draws and returns the
    // third, matching the third draw in PreparedCurveGroup.
    float4 value = stream.Next();
    for (int i = 0; i < k; ++i)
        value = stream.Next();
    return value;
}

void ReserveParticleGroups(ParticleSystemParticles& particles, size_t first, size_t end)
{
    // Without this exit, end - first would wrap around for an empty or reversed range.
    if (first >= end)
        return;
    // For first = 2 and end = 7 there are 2 groups, at 2 and 6, touching elements up to 9, so 10
    // are needed; a smaller capacity is raised to 32, the next multiple of 32.
    const size_t groups = (end - first + 3) / 4;
    const size_t needed = first + groups * 4;
    if (particles.GetCapacity() < needed)
        particles.Reserve((needed + 31) & ~size_t(31));
}

OptimizedCurveLanes::OptimizedCurveLanes(const OptimizedPolynomialCurve& form)
    : a0(Splat(form.segments[0].a)), b0(Splat(form.segments[0].b)), c0(Splat(form.segments[0].c)), d0(Splat(form.segments[0].d)),
      a1(Splat(form.segments[1].a)), b1(Splat(form.segments[1].b)), c1(Splat(form.segments[1].c)), d1(Splat(form.segments[1].d)),
      split(Splat(form.timeValue))
{
}

float4 EvaluateGeneralCurve(const MinMaxCurve& curve, float4 t, float4 r, MinMaxCurveCache* cache)
{
    const float scalar = curve.GetScalar();
    const ParticleCurve* maxCurve = curve.FindMaxCurve();
    const ParticleCurve* minCurve = curve.FindMinCurve();
    AnimationCurve::Cache* maxCache = cache ? &cache->maxCurve : nullptr;
    AnimationCurve::Cache* minCache = cache ? &cache->minCurve : nullptr;
    float time[4];
    float hi[4];
    Store(time, t);
    for (int lane = 0; lane < 4; ++lane)
        hi[lane] = EvaluateCurveObject(maxCurve, time[lane], maxCache, scalar);
    // The curve's own state decides, not the group's, so a single-curve member in a two-curve
    // group ignores r.
    if (curve.GetState() != kMinMaxCurveTwoCurves)
        return Load(hi);
    float lo[4];
    for (int lane = 0; lane < 4; ++lane)
        lo[lane] = EvaluateCurveObject(minCurve, time[lane], minCache, scalar);
    const float4 low = Load(lo);
    // Both ends already include the scalar: ends 1 and 3 with r = 0.25 give 1.5.
    return low + (Load(hi) - low) * r;
}

float4 EvaluateCurve4(const MinMaxCurve& curve, CurveEvaluator evaluator, float4 t, float4 r, MinMaxCurveCache* cache)
{
    // The choice is checked against this curve before preparing, so the instance never reads a
    // form the curve lacks. Preparation is repeated on every call, which makes this dearer than a
    // PreparedCurve kept outside the loop.
    return WithCurveEvaluator(SelectMemberEvaluator(evaluator, curve),
                              [&]<CurveEvaluator E>() { return PreparedCurve<E>(curve, cache).Evaluate(t, r); });
}

CurveIntegral::Numeric::Numeric(const AnimationCurve& curve, float scale)
    : m_Curve(curve), m_Scale(scale), m_Knots(kMemTempAlloc), m_First(kMemTempAlloc), m_Second(kMemTempAlloc)
{
    m_Knots.push_back(0.0f);
    for (int k = 0; k < curve.GetKeyCount(); ++k)
    {
        const float time = curve.GetKey(k).time;
        // Knots must rise strictly for the search in KnotBelow: keys at 0, 0.3, 0.3 and 1 leave 0,
        // 0.3 and 1.
        if (time > m_Knots.back())
            m_Knots.push_back(time);
    }
    m_First.push_back(0.0);
    m_Second.push_back(0.0);
    for (size_t j = 0; j + 1 < m_Knots.size(); ++j)
    {
        const float a = m_Knots[j], b = m_Knots[j + 1];
        // The second integral goes first because it needs m_First.back() still at a, not at b. For
        // a constant 2 and knots 0, 0.5, 1, the first sums are 0, 1, 2 and the second 0, 0.25,
        // 0.25 + 1 * 0.5 + 0.25 = 1.
        m_Second.push_back(m_Second.back() + m_First.back() * (double(b) - double(a)) + Segment(a, b, true));
        m_First.push_back(m_First.back() + Segment(a, b, false));
    }
}

// Times past the last knot use that last knot, and Segment then samples the curve beyond it. The
// signed type lets the index reach -1 before it is raised to 0.
size_t CurveIntegral::Numeric::KnotBelow(float t) const
{
    // The last knot at or below t (the first for t below 0).
    return size_t(std::max<ptrdiff_t>(std::upper_bound(m_Knots.begin(), m_Knots.end(), t) - m_Knots.begin() - 1, 0));
}

float CurveIntegral::Numeric::First(float t) const
{
    const size_t j = KnotBelow(t);
    return float(m_First[j] + Segment(m_Knots[j], t, false));
}

float CurveIntegral::Numeric::Second(float t) const
{
    const size_t j = KnotBelow(t);
    return float(m_Second[j] + m_First[j] * (double(t) - double(m_Knots[j])) + Segment(m_Knots[j], t, true));
}

// The weights 1, 4, 2, 4, 1 sum to 12, so a constant 2 over [0, 0.5] gives 24 * 0.125 / 3 = 1. The
// weighted form of a cubic has degree four, so that result is approximate. Equal bounds give 0,
// and b below a gives a negative width.
double CurveIntegral::Numeric::Segment(float a, float b, bool weighted) const
{
    const double h = (double(b) - double(a)) / kSimpsonIntervals;
    double sum = 0.0;
    for (int s = 0; s <= kSimpsonIntervals; ++s)
    {
        const double weight = s == 0 || s == kSimpsonIntervals ? 1.0 : (s % 2 == 1 ? 4.0 : 2.0);
        const double u = double(a) + h * s;
        sum += weight * double(m_Curve.Evaluate(float(u))) * (weighted ? double(b) - u : 1.0);
    }
    return sum * h / 3.0 * double(m_Scale);
}

CurveIntegral::CurveIntegral(const MinMaxCurve& curve, CurveEvaluator evaluator, int integrations)
    : m_Evaluator(evaluator), m_Integrations(integrations),
      m_OneEnd(evaluator == kCurveOptimized || (evaluator == kCurveGeneral && curve.GetState() != kMinMaxCurveTwoCurves)),
      m_Ends{evaluator == kCurveTwoConstants ? curve.GetMinScalar() : curve.GetScalar(), curve.GetScalar()}
{
    // With one end only the max curve is prepared; end 0 stays unbuilt and must not be evaluated.
    const int firstEnd = m_OneEnd ? 1 : 0;
    if (evaluator == kCurveOptimized || evaluator == kCurveOptimizedTwoCurves)
    {
        // The evaluator holds for the curve, so its forms are built.
        const ParticleCurve* sources[2] = {curve.FindMinCurve(), curve.FindMaxCurve()};
        for (int e = firstEnd; e < 2; ++e)
        {
            // The form is copied before it is integrated in place, so the curve's own form stays
            // as it was.
            m_Optimized[e] = sources[e]->polynomial;
            if (integrations == 1)
                m_Optimized[e].Integrate();
            else
                m_Optimized[e].DoubleIntegrate();
        }
    }
    else if (evaluator == kCurveGeneral)
    {
        // A curve not yet created is its flat default, the scalar (the form
        // of a curve without keys).
        const ParticleCurve* sources[2] = {curve.FindMinCurve(), curve.FindMaxCurve()};
        for (int e = firstEnd; e < 2; ++e)
        {
            if (!sources[e])
                m_Piecewise[e].BuildCurve(AnimationCurve(kMemTempAlloc), curve.GetScalar());
            else if (!m_Piecewise[e].BuildCurve(sources[e]->curve, curve.GetScalar()))
            {
                // This keeps a reference to the source curve. The continue skips the integration
                // below, since Numeric has already summed its own integrals.
                m_Numeric[e].emplace(sources[e]->curve, curve.GetScalar());
                continue;
            }
            if (integrations == 1)
                m_Piecewise[e].Integrate();
            else
                m_Piecewise[e].DoubleIntegrate();
        }
    }
}

void CurveIntegral::EvaluateEnd(int e, const float t[4], float out[4]) const
{
    if (m_Evaluator == kCurveGeneral)
    {
        if (m_Numeric[e])
        {
            for (int lane = 0; lane < 4; ++lane)
                out[lane] = m_Integrations == 1 ? m_Numeric[e]->First(t[lane]) : m_Numeric[e]->Second(t[lane]);
        }
        else if (m_Integrations == 1)
            m_Piecewise[e].EvaluateIntegrated(t, out);
        else
            m_Piecewise[e].EvaluateDoubleIntegrated(t, out);
        return;
    }
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = m_Integrations == 1 ? m_Optimized[e].EvaluateIntegrated(t[lane]) : m_Optimized[e].EvaluateDoubleIntegrated(t[lane]);
}

float4 CurveIntegral::Evaluate(float4 t, float4 r) const
{
    if (m_Evaluator == kCurveConstant || m_Evaluator == kCurveTwoConstants)
    {
        // A constant c integrates to c * t once and c * t * t / 2 twice: ends 2 and 6 with r = 0.5
        // mix to 4, so t = 0.5 gives 2 or 0.5.
        const float4 span = m_Integrations == 1 ? t : t * t * Splat(0.5f);
        if (m_Evaluator == kCurveConstant)
            return Splat(m_Ends[1]) * span;
        const float4 lo = Splat(m_Ends[0]);
        return (lo + (Splat(m_Ends[1]) - lo) * r) * span;
    }
    float times[4], lo[4], hi[4];
    Store(times, t);
    EvaluateEnd(1, times, hi);
    if (m_OneEnd)
        return Load(hi);
    EvaluateEnd(0, times, lo);
    const float4 low = Load(lo);
    // Mixing the integrals equals integrating the mixed curve, because r does not vary over the
    // integrated time.
    return low + (Load(hi) - low) * r;
}
