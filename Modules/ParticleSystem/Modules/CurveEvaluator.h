#pragma once
// What every particle module kernel shares when it evaluates MinMaxCurve
// values for four particles at a time: the five evaluators and their choice
// (once per pass, never per particle), the per-particle random stream, the
// normalized age and the walk over a particle range in groups of four.
//
// A kernel is instantiated per evaluator. It prepares its curves once
// (PreparedCurve, PreparedCurveGroup), then for each group of four reads the
// ages and seeds and evaluates them.
// Include only from .cpp files (it brings in the SIMD header).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/PolynomialCurve.h"
#include "Runtime/Math/Simd/Float4.h"

enum CurveEvaluator : uint8_t
{
    kCurveConstant = 0,           // the scalar
    kCurveTwoConstants = 1,       // minScalar + (scalar - minScalar) * r
    kCurveOptimized = 2,          // the max curve's optimized form
    kCurveOptimizedTwoCurves = 3, // the two forms mixed by r
    kCurveGeneral = 4,            // the curves themselves (times scalar), mixed by r in the two-curve mode
};
constexpr int kCurveEvaluatorCount = 5;

// The evaluator of one curve: its mode, and whether its forms are built.
CurveEvaluator SelectCurveEvaluator(const MinMaxCurve& curve);
// One evaluator for three curves that stand for one quantity (x, y, z): the
// first curve's mode, the optimized forms only when all three have them.
CurveEvaluator SelectGroupEvaluator(const MinMaxCurve& first, const MinMaxCurve& second, const MinMaxCurve& third);
// A group member is evaluated by the group's evaluator unless that reads a
// curve or form the member does not hold (a member of another mode); it then
// takes its own.
CurveEvaluator SelectMemberEvaluator(CurveEvaluator group, const MinMaxCurve& member);
// Stored data may give the second and third member another mode than the
// first. When the first is in a curve mode, they get the max curve it reads
// (flat keys at 1, so that the member still gives its own scalar): nothing
// that reads the group under the first's mode then meets a missing curve.
// Main thread only, after every write of the three.
void CompleteGroupCurves(const MinMaxCurve& first, MinMaxCurve& second, MinMaxCurve& third);

constexpr bool CurveEvaluatorDrawsRandom(CurveEvaluator evaluator)
{
    return evaluator == kCurveTwoConstants || evaluator == kCurveOptimizedTwoCurves || evaluator == kCurveGeneral;
}

// Evaluation caches for the two curves of one MinMaxCurve. Kernels that
// evaluate curves shared between systems, or in several jobs at once, pass
// their own; null means each curve's own cache.
struct MinMaxCurveCache
{
    AnimationCurve::Cache maxCurve;
    AnimationCurve::Cache minCurve;
};

// Calls fn.template operator()<E>() for the evaluator given at run time: the
// one switch that picks a kernel instance.
template <class Fn>
decltype(auto) WithCurveEvaluator(CurveEvaluator evaluator, Fn&& fn)
{
    switch (evaluator)
    {
    case kCurveConstant: return fn.template operator()<kCurveConstant>();
    case kCurveTwoConstants: return fn.template operator()<kCurveTwoConstants>();
    case kCurveOptimized: return fn.template operator()<kCurveOptimized>();
    case kCurveOptimizedTwoCurves: return fn.template operator()<kCurveOptimizedTwoCurves>();
    default: return fn.template operator()<kCurveGeneral>();
    }
}

// ---------------------------------------------------------------------------
// Per-particle random values. A particle's values for one use come from the
// xorshift128 generator seeded with its randomSeed plus the use's offset
// constant; nothing is stored, so a particle draws the same values in every
// pass. The first value is the particle's RandomFromSeed(seed, offset); the
// second and third are the next steps of the same generator.
struct ParticleRandomStream
{
    // x = seed + offset, then y, z and w each 1812433253 times the word before plus 1.
    ParticleRandomStream(math4::uint4 seeds, uint32_t offset);
    // The next value of each lane, in [0, 1].
    math4::float4 Next();
    // The first value alone: w folds into s * 1812433253^3 + (1812433253^2 + 1812433253 + 1).
    static math4::float4 First(math4::uint4 seeds, uint32_t offset);
    // Value k (0 the first) of each lane.
    static math4::float4 Value(math4::uint4 seeds, uint32_t offset, int k);

    math4::uint4 x, y, z, w;
};

// The low 23 bits of each word times the float of bits 0x34000001, as
// ParticleRandomToFloat.
inline math4::float4 ParticleRandomToFloat4(math4::uint4 words)
{
    return math4::ConvertToFloat(words & math4::SplatU32(0x7FFFFFu)) * math4::Splat(std::bit_cast<float>(0x34000001u));
}

inline math4::uint4 ParticleSeeds4(const ParticleSystemParticles& particles, size_t i)
{
    return math4::LoadU32(particles.randomSeed.data() + i);
}

// agePercent * 0.01 (the float of bits 0x3C23D70A), not clamped.
inline math4::float4 NormalizedAge4(const ParticleSystemParticles& particles, size_t i)
{
    return math4::Load(particles.agePercent.data() + i) * math4::Splat(std::bit_cast<float>(0x3C23D70Au));
}

// ---------------------------------------------------------------------------
// The four-lane walk over [first, end): groups start at first, first + 4, ...
// while below end; each group reads and writes elements i to i + 3 of every
// array it touches, the lanes at or past end included. The arrays are grown
// first when the last group would pass their capacity.
void ReserveParticleGroups(ParticleSystemParticles& particles, size_t first, size_t end);

template <class Group>
void ForEachParticleGroup(size_t first, size_t end, Group&& group)
{
    for (size_t i = first; i < end; i += 4)
        group(i);
}

// A 3x3 matrix (times a factor) by columns, each element in all four lanes:
// the space conversion of four particles' vectors at once.
struct Matrix3Lanes
{
    explicit Matrix3Lanes(const Matrix3x3f& m, float factor = 1.0f)
    {
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                c[column][row] = math4::Splat(m.Get(row, column) * factor);
    }
    // Component `row` of the matrix times (v[0], v[1], v[2]).
    math4::float4 Row(int row, const math4::float4 v[3]) const { return c[0][row] * v[0] + c[1][row] * v[1] + c[2][row] * v[2]; }
    void Multiply(const math4::float4 v[3], math4::float4 out[3]) const
    {
        for (int row = 0; row < 3; ++row)
            out[row] = Row(row, v);
    }
    math4::float4 c[3][3];
};

// ---------------------------------------------------------------------------
// One optimized form in lanes: segment 0 up to the split, segment 1 after it.
struct OptimizedCurveLanes
{
    OptimizedCurveLanes() = default;
    explicit OptimizedCurveLanes(const OptimizedPolynomialCurve& form);
    math4::float4 a0, b0, c0, d0, a1, b1, c1, d1, split;
};

// The segment is picked by min(t, 0.99999) (bits 0x3F7FFF58), so a curve with
// split 1 keeps segment 0 at t = 1; both cubics take t itself.
inline math4::float4 EvaluateOptimizedCurve(const OptimizedCurveLanes& f, math4::float4 t)
{
    using namespace math4;
    const float4 late = GreaterEqual(Min(t, Splat(std::bit_cast<float>(0x3F7FFF58u))), f.split);
    const float4 u = t - f.split;
    const float4 second = ((f.a1 * u + f.b1) * u + f.c1) * u + f.d1;
    const float4 first = ((f.a0 * t + f.b0) * t + f.c0) * t + f.d0;
    return Select(late, second, first);
}

// The general evaluator, per lane: the max curve at t times scalar, mixed
// with the min curve (times the same scalar) by r when the curve's own mode
// is two curves. A curve not yet created stands for its flat default, the
// scalar.
math4::float4 EvaluateGeneralCurve(const MinMaxCurve& curve, math4::float4 t, math4::float4 r, MinMaxCurveCache* cache);

struct NoCurveLanes
{
};

// One curve prepared for one evaluator, once before a kernel's loop: what the
// evaluator reads, in lanes. A curve that cannot be evaluated by E (see
// SelectMemberEvaluator) is kept by reference only and never evaluated here.
template <CurveEvaluator E>
struct PreparedCurve
{
    static constexpr bool kReadsMaxForm = E == kCurveOptimized || E == kCurveOptimizedTwoCurves;
    static constexpr bool kReadsMinForm = E == kCurveOptimizedTwoCurves;

    PreparedCurve(const MinMaxCurve& inCurve, MinMaxCurveCache* inCache)
        : curve(&inCurve), cache(inCache), scalar(math4::Splat(inCurve.GetScalar())), minScalar(math4::Splat(inCurve.GetMinScalar()))
    {
        if (SelectMemberEvaluator(E, inCurve) != E)
            return;
        if constexpr (kReadsMaxForm)
            maxForm = OptimizedCurveLanes(inCurve.FindMaxCurve()->polynomial);
        if constexpr (kReadsMinForm)
            minForm = OptimizedCurveLanes(inCurve.FindMinCurve()->polynomial);
    }

    math4::float4 Evaluate(math4::float4 t, math4::float4 r) const
    {
        using namespace math4;
        if constexpr (E == kCurveConstant)
            return scalar;
        else if constexpr (E == kCurveTwoConstants)
            return minScalar + (scalar - minScalar) * r;
        else if constexpr (E == kCurveOptimized)
            return EvaluateOptimizedCurve(maxForm, t);
        else if constexpr (E == kCurveOptimizedTwoCurves)
        {
            const float4 lo = EvaluateOptimizedCurve(minForm, t);
            const float4 hi = EvaluateOptimizedCurve(maxForm, t);
            return lo + (hi - lo) * r;
        }
        else
            return EvaluateGeneralCurve(*curve, t, r, cache);
    }

    const MinMaxCurve* curve;
    MinMaxCurveCache* cache;
    math4::float4 scalar;
    math4::float4 minScalar;
    [[no_unique_address]] std::conditional_t<kReadsMaxForm, OptimizedCurveLanes, NoCurveLanes> maxForm;
    [[no_unique_address]] std::conditional_t<kReadsMinForm, OptimizedCurveLanes, NoCurveLanes> minForm;
};

// Any evaluator chosen at run time; one that reads what the curve does not
// hold falls back as SelectMemberEvaluator says. For code outside the
// kernels' loops and for group members of another mode. `cache` null: the
// curves' own.
math4::float4 EvaluateCurve4(const MinMaxCurve& curve, CurveEvaluator evaluator, math4::float4 t, math4::float4 r, MinMaxCurveCache* cache);

// One curve by the evaluator its own mode picks, chosen and prepared once
// before a kernel's loop (for kernels whose curves are not parameters of
// their instances); each evaluation mixes with value k of the stream at the
// offset when that evaluator draws.
class OwnCurveLanes
{
public:
    OwnCurveLanes(const MinMaxCurve& curve, MinMaxCurveCache* cache)
        : m_Evaluator(SelectCurveEvaluator(curve)), m_Curve(&curve), m_Cache(cache), m_Scalar(math4::Splat(curve.GetScalar())),
          m_MinScalar(math4::Splat(curve.GetMinScalar()))
    {
        if (m_Evaluator == kCurveOptimized || m_Evaluator == kCurveOptimizedTwoCurves)
            m_Max = OptimizedCurveLanes(curve.FindMaxCurve()->polynomial);
        if (m_Evaluator == kCurveOptimizedTwoCurves)
            m_Min = OptimizedCurveLanes(curve.FindMinCurve()->polynomial);
    }

    CurveEvaluator GetEvaluator() const { return m_Evaluator; }

    math4::float4 Evaluate(math4::float4 t, math4::uint4 seeds, uint32_t offset, int value) const
    {
        using namespace math4;
        switch (m_Evaluator)
        {
        case kCurveConstant: return m_Scalar;
        case kCurveTwoConstants: return m_MinScalar + (m_Scalar - m_MinScalar) * ParticleRandomStream::Value(seeds, offset, value);
        case kCurveOptimized: return EvaluateOptimizedCurve(m_Max, t);
        default: return EvaluateWithRandom(t, ParticleRandomStream::Value(seeds, offset, value));
        }
    }
    // The same with the random value given.
    math4::float4 EvaluateWithRandom(math4::float4 t, math4::float4 r) const
    {
        using namespace math4;
        switch (m_Evaluator)
        {
        case kCurveConstant: return m_Scalar;
        case kCurveTwoConstants: return m_MinScalar + (m_Scalar - m_MinScalar) * r;
        case kCurveOptimized: return EvaluateOptimizedCurve(m_Max, t);
        case kCurveOptimizedTwoCurves:
        {
            const float4 lo = EvaluateOptimizedCurve(m_Min, t);
            return lo + (EvaluateOptimizedCurve(m_Max, t) - lo) * r;
        }
        default: return EvaluateGeneralCurve(*m_Curve, t, r, m_Cache);
        }
    }

private:
    CurveEvaluator m_Evaluator;
    const MinMaxCurve* m_Curve;
    MinMaxCurveCache* m_Cache;
    math4::float4 m_Scalar;
    math4::float4 m_MinScalar;
    OptimizedCurveLanes m_Max;
    OptimizedCurveLanes m_Min;
};

// Three curves that share one evaluator (x, y and z of one quantity), with
// the random offset of their use: member k takes value k of the stream.
// Members that cannot be evaluated by E take their own evaluator. `caches`:
// three, one for each member, or null for the curves' own.
template <CurveEvaluator E>
struct PreparedCurveGroup
{
    PreparedCurveGroup(const MinMaxCurve& first, const MinMaxCurve& second, const MinMaxCurve& third, uint32_t randomOffset,
                       MinMaxCurveCache* caches)
        : offset(randomOffset), curves{PreparedCurve<E>(first, Cache(caches, 0)), PreparedCurve<E>(second, Cache(caches, 1)),
                                       PreparedCurve<E>(third, Cache(caches, 2))},
          own{SelectMemberEvaluator(E, first), SelectMemberEvaluator(E, second), SelectMemberEvaluator(E, third)}
    {
    }

    void Evaluate(math4::float4 t, math4::uint4 seeds, math4::float4 out[3]) const
    {
        math4::float4 r[3] = {math4::Zero(), math4::Zero(), math4::Zero()};
        if constexpr (CurveEvaluatorDrawsRandom(E))
        {
            ParticleRandomStream stream(seeds, offset);
            r[0] = stream.Next();
            r[1] = stream.Next();
            r[2] = stream.Next();
        }
        for (int k = 0; k < 3; ++k)
        {
            if (own[k] == E)
                out[k] = curves[k].Evaluate(t, r[k]);
            else
                out[k] = EvaluateCurve4(*curves[k].curve, own[k], t,
                                        CurveEvaluatorDrawsRandom(E) ? r[k] : ParticleRandomStream::Value(seeds, offset, k), curves[k].cache);
        }
    }

    // The same with random values drawn elsewhere (a module's generator
    // drawn per step): member k takes r[k], whichever evaluator it has.
    void EvaluateWithRandom(math4::float4 t, const math4::float4 r[3], math4::float4 out[3]) const
    {
        for (int k = 0; k < 3; ++k)
            out[k] = own[k] == E ? curves[k].Evaluate(t, r[k]) : EvaluateCurve4(*curves[k].curve, own[k], t, r[k], curves[k].cache);
    }

    static MinMaxCurveCache* Cache(MinMaxCurveCache* caches, int k) { return caches ? caches + k : nullptr; }

    uint32_t offset;
    PreparedCurve<E> curves[3];
    CurveEvaluator own[3];
};

// ---------------------------------------------------------------------------
// The closed forms of the modules that integrate their curves over a
// particle's life: the first or the second integral, over normalized time
// from 0 to t, of one curve as its evaluator reads it (scalar folded in),
// mixed between its two ends by r as the evaluator mixes. The forms are
// built afresh for each pass.
class CurveIntegral
{
public:
    // integrations: 1 or 2.
    CurveIntegral(const MinMaxCurve& curve, CurveEvaluator evaluator, int integrations);
    math4::float4 Evaluate(math4::float4 t, math4::float4 r) const;

private:
    // The integrals of a curve whose keys need more segments than the
    // segmented form holds: composite Simpson over each key segment, from
    // the integrals summed at the knots. Exact for the first integral of
    // cubic segments.
    class Numeric
    {
    public:
        Numeric(const AnimationCurve& curve, float scale);
        float First(float t) const;
        float Second(float t) const;

    private:
        size_t KnotBelow(float t) const;
        // The integrals of the curve over [a, b], of f and of (b - u) f(u).
        double Segment(float a, float b, bool weighted) const;
        const AnimationCurve& m_Curve;
        float m_Scale;
        dynamic_array<float> m_Knots;
        dynamic_array<double> m_First;
        dynamic_array<double> m_Second;
    };
    // Integral of end e (0 the min curve's, 1 the max curve's) at four times.
    void EvaluateEnd(int e, const float t[4], float out[4]) const;

    CurveEvaluator m_Evaluator;
    int m_Integrations;
    bool m_OneEnd; // the max curve's alone: no mix
    float m_Ends[2]; // the constants: minScalar (or scalar), scalar
    OptimizedPolynomialCurve m_Optimized[2];
    PolynomialCurve m_Piecewise[2];
    std::optional<Numeric> m_Numeric[2];
};
