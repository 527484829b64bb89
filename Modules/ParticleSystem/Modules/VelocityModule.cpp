#include "Modules/ParticleSystem/Modules/VelocityModule.h"
#include <algorithm>
#include <cmath>
#include <optional>
#include "Modules/ParticleSystem/Modules/CurveEvaluator.h"
#include "Modules/ParticleSystem/Modules/VelocityOrbitalKernels.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"
#include "Runtime/Math/PolynomialCurve.h"
#include "Runtime/Utilities/LogAssert.h"

using namespace math4;

const char* const kVelocityModeMismatchMessage = "Particle Velocity curves must all be in the same mode";

namespace
{
constexpr const char* kVelocitySourceFile = "./Modules/ParticleSystem/Modules/VelocityModule.cpp";
// Sub-intervals of the numeric integration of one key segment.
constexpr int kSimpsonIntervals = 4;

void LogModeMismatch(int32_t line)
{
    SubmitLogEntry(MakeLogEntry(kVelocityModeMismatchMessage, kLogModeError, kVelocitySourceFile, line));
}

bool SimulatesInWorld(const ParticleSystemReadOnlyState& settings)
{
    return settings.moveWithTransform == kParticleSimulationWorld;
}

bool MayBeNonZero(const MinMaxCurve& first)
{
    return first.GetState() == kMinMaxCurveTwoCurves || first.GetState() == kMinMaxCurveTwoScalars;
}

// A 3x3 matrix by columns, each element in all four lanes.
struct ColumnLanes
{
    explicit ColumnLanes(const Matrix3x3f& m)
    {
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                c[column][row] = Splat(m.Get(row, column));
    }
    // m * (v0, v1, v2) added to the three arrays at i.
    void AddProduct(const float4 v[3], ParticleSystemParticles::Channel (&channels)[3], size_t i) const
    {
        for (int row = 0; row < 3; ++row)
        {
            float* out = channels[row].data() + i;
            Store(out, Load(out) + (c[0][row] * v[0] + c[1][row] * v[1] + c[2][row] * v[2]));
        }
    }
    float4 c[3][3];
};

template <CurveEvaluator E>
void WriteSpeedModifiers(const MinMaxCurve& curve, ParticleSystemParticles& p, size_t first, size_t end)
{
    const PreparedCurve<E> modifier(curve, nullptr);
    float* out = p.speedModifier.data();
    ForEachParticleGroup(first, end, [&](size_t i) {
        float4 r = Zero();
        if constexpr (CurveEvaluatorDrawsRandom(E))
            r = ParticleRandomStream::First(ParticleSeeds4(p, i), kVelocitySpeedModifierRandomOffset);
        Store(out + i, modifier.Evaluate(NormalizedAge4(p, i), r));
    });
}

template <CurveEvaluator E>
void AddLinearVelocity(const VelocityModule& m, ParticleSystemParticles& p, size_t first, size_t end, const ColumnLanes& toSimulation)
{
    const PreparedCurveGroup<E> linear(m.x, m.y, m.z, kVelocityLinearRandomOffset, nullptr);
    ForEachParticleGroup(first, end, [&](size_t i) {
        float4 v[3];
        linear.Evaluate(NormalizedAge4(p, i), ParticleSeeds4(p, i), v);
        toSimulation.AddProduct(v, p.animatedVelocity, i);
    });
}

// The integral from 0 to t of a curve times a scale, by composite Simpson
// over each key segment: for curves whose keys the segmented cubic form
// cannot hold. Exact for cubic segments.
class SimpsonCurveIntegral
{
public:
    SimpsonCurveIntegral(const AnimationCurve& curve, float scale) : m_Curve(curve), m_Scale(scale), m_Knots(kMemTempAlloc), m_Cumulative(kMemTempAlloc)
    {
        m_Knots.push_back(0.0f);
        for (int k = 0; k < curve.GetKeyCount(); ++k)
        {
            const float time = curve.GetKey(k).time;
            if (time > m_Knots.back())
                m_Knots.push_back(time);
        }
        m_Cumulative.push_back(0.0);
        for (size_t j = 0; j + 1 < m_Knots.size(); ++j)
            m_Cumulative.push_back(m_Cumulative.back() + Segment(m_Knots[j], m_Knots[j + 1]));
    }

    float Evaluate(float t) const
    {
        // The last knot at or below t (the first for t below 0).
        const size_t j = size_t(std::max<ptrdiff_t>(std::upper_bound(m_Knots.begin(), m_Knots.end(), t) - m_Knots.begin() - 1, 0));
        return float(m_Cumulative[j] + Segment(m_Knots[j], t));
    }

private:
    double Segment(float a, float b) const
    {
        const double h = (double(b) - double(a)) / kSimpsonIntervals;
        double sum = 0.0;
        for (int s = 0; s <= kSimpsonIntervals; ++s)
        {
            const double weight = s == 0 || s == kSimpsonIntervals ? 1.0 : (s % 2 == 1 ? 4.0 : 2.0);
            sum += weight * double(m_Curve.Evaluate(float(double(a) + h * s)));
        }
        return sum * h / 3.0 * double(m_Scale);
    }

    const AnimationCurve& m_Curve;
    float m_Scale;
    dynamic_array<float> m_Knots;
    dynamic_array<double> m_Cumulative;
};

// The pair of optimized forms that the whole-lifetime pass integrates: the
// max curve's and the min curve's (the max one again unless the mode is two
// curves), turned into the forms of their integrals.
struct DualOptimizedCurveForm
{
    void Set(const MinMaxCurve& curve)
    {
        forms[0] = curve.FindMaxCurve()->polynomial;
        forms[1] = curve.GetState() == kMinMaxCurveTwoCurves ? curve.FindMinCurve()->polynomial : forms[0];
    }
    void Integrate()
    {
        forms[0].Integrate();
        forms[1].Integrate();
    }
    // Integral k (0 the max curve's) at four times.
    void EvaluateIntegrated(int k, const float t[4], float out[4]) const
    {
        for (int lane = 0; lane < 4; ++lane)
            out[lane] = forms[k].EvaluateIntegrated(t[lane]);
    }

    OptimizedPolynomialCurve forms[2];
};

// The same pair as segmented cubic forms with the scalar folded in. A curve
// whose keys need more segments than the form holds is integrated
// numerically instead; a curve not yet created is its flat default, the
// scalar (the form of a curve without keys).
struct DualPiecewiseCubicCurve
{
    void Build(const MinMaxCurve& curve)
    {
        const ParticleCurve* max = curve.FindMaxCurve();
        const ParticleCurve* sources[2] = {max, curve.GetState() == kMinMaxCurveTwoCurves ? curve.FindMinCurve() : max};
        for (int k = 0; k < 2; ++k)
        {
            const float scalar = curve.GetScalar();
            if (!sources[k])
                forms[k].BuildCurve(AnimationCurve(kMemTempAlloc), scalar);
            else if (!forms[k].BuildCurve(sources[k]->curve, scalar))
                numeric[k].emplace(sources[k]->curve, scalar);
        }
    }
    void Integrate()
    {
        for (int k = 0; k < 2; ++k)
            if (!numeric[k])
                forms[k].Integrate();
    }
    void EvaluateIntegrated(int k, const float t[4], float out[4]) const
    {
        if (!numeric[k])
        {
            forms[k].EvaluateIntegrated(t, out);
            return;
        }
        for (int lane = 0; lane < 4; ++lane)
            out[lane] = numeric[k]->Evaluate(t[lane]);
    }

    PolynomialCurve forms[2];
    std::optional<SimpsonCurveIntegral> numeric[2];
};

// The integral from normalized age 0 to t of one curve of the analytic pass,
// mixed between its two curves by r.
class LinearIntegral
{
public:
    enum Kind
    {
        kConstantIntegral,
        kTwoConstantsIntegral,
        kOptimizedIntegral,
        kGeneralIntegral,
    };

    LinearIntegral(const MinMaxCurve& curve, Kind kind) : m_Curve(curve), m_Kind(kind)
    {
        if (kind == kOptimizedIntegral)
        {
            m_Optimized.Set(curve);
            m_Optimized.Integrate();
        }
        else if (kind == kGeneralIntegral)
        {
            m_Piecewise.Build(curve);
            m_Piecewise.Integrate();
        }
    }

    float4 Evaluate(float4 t, float4 r) const
    {
        switch (m_Kind)
        {
        case kConstantIntegral: return Splat(m_Curve.GetScalar()) * t;
        case kTwoConstantsIntegral:
        {
            const float4 lo = Splat(m_Curve.GetMinScalar());
            return (lo + (Splat(m_Curve.GetScalar()) - lo) * r) * t;
        }
        default: break;
        }
        float times[4], hi[4], lo[4];
        Store(times, t);
        for (int k = 0; k < 2; ++k)
        {
            if (m_Kind == kOptimizedIntegral)
                m_Optimized.EvaluateIntegrated(k, times, k == 0 ? hi : lo);
            else
                m_Piecewise.EvaluateIntegrated(k, times, k == 0 ? hi : lo);
        }
        const float4 low = Load(lo);
        return low + (Load(hi) - low) * r;
    }

private:
    const MinMaxCurve& m_Curve;
    Kind m_Kind;
    DualOptimizedCurveForm m_Optimized;
    DualPiecewiseCubicCurve m_Piecewise;
};

LinearIntegral::Kind SelectIntegralKind(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    if (x.GetState() == kMinMaxCurveTwoScalars)
        return LinearIntegral::kTwoConstantsIntegral;
    if (x.GetState() == kMinMaxCurveScalar)
        return LinearIntegral::kConstantIntegral;
    const CurveEvaluator evaluator = SelectGroupEvaluator(x, y, z);
    const bool allHold = SelectMemberEvaluator(evaluator, x) == evaluator && SelectMemberEvaluator(evaluator, y) == evaluator &&
                         SelectMemberEvaluator(evaluator, z) == evaluator;
    if ((evaluator == kCurveOptimized || evaluator == kCurveOptimizedTwoCurves) && allHold)
        return LinearIntegral::kOptimizedIntegral;
    return LinearIntegral::kGeneralIntegral;
}
} // namespace

VelocityModule::VelocityModule(MemLabelId label)
    : ParticleSystemModule(false), x(label), y(label), z(label), orbitalX(kMemParticles), orbitalY(kMemParticles),
      orbitalZ(kMemParticles), orbitalOffsetX(kMemParticles), orbitalOffsetY(kMemParticles), orbitalOffsetZ(kMemParticles),
      radial(kMemParticles), speedModifier(label), inWorldSpace(false)
{
    Reset();
}

void VelocityModule::Reset()
{
    SetEnabled(false);
    inWorldSpace = false;
    for (MinMaxCurve* curve : {&x, &y, &z, &orbitalX, &orbitalY, &orbitalZ, &orbitalOffsetX, &orbitalOffsetY, &orbitalOffsetZ, &radial})
        curve->Reset(kMinMaxCurveScalar, 0.0f);
    speedModifier.Reset(kMinMaxCurveScalar, 1.0f);
}

bool VelocityModule::HasConsistentLinearModes() const
{
    return x.GetState() == y.GetState() && x.GetState() == z.GetState();
}

void VelocityModule::Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& p,
                            size_t first, size_t end, const float dt[4]) const
{
    if (!HasConsistentLinearModes())
    {
        LogModeMismatch(__LINE__);
        return;
    }
    if (first >= end)
        return;
    ReserveParticleGroups(p, first, end);
    const bool simulationIsWorld = SimulatesInWorld(settings);
    if (p.usesSpeedModifier)
        WithCurveEvaluator(SelectCurveEvaluator(speedModifier),
                           [&]<CurveEvaluator E>() { WriteSpeedModifiers<E>(speedModifier, p, first, end); });
    if (x.GetScalar() != 0.0f || y.GetScalar() != 0.0f || z.GetScalar() != 0.0f || MayBeNonZero(x))
    {
        const ColumnLanes toSimulation(
            GetSpaceConversionMatrix3(simulationIsWorld, inWorldSpace, state.localToWorld, state.worldToLocal, state.emitterScale));
        WithCurveEvaluator(SelectGroupEvaluator(x, y, z), [&]<CurveEvaluator E>() { AddLinearVelocity<E>(*this, p, first, end, toSimulation); });
    }
    if (orbitalX.GetScalar() != 0.0f || orbitalY.GetScalar() != 0.0f || orbitalZ.GetScalar() != 0.0f || radial.GetScalar() != 0.0f ||
        MayBeNonZero(orbitalX))
    {
        Matrix4x4f toSimulation, toLocal;
        GetSpaceConversionTransforms(simulationIsWorld, false, state.localToWorld, state.worldToLocal, toSimulation, toLocal);
        ApplyOrbitalVelocityPass(*this, p, first, end, OrbitalSpaceLanes(toSimulation, toLocal), dt);
    }
}

void VelocityModule::UpdateAnalytic(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                                    ParticleSystemParticles& p) const
{
    if (!HasConsistentLinearModes())
    {
        LogModeMismatch(__LINE__);
        return;
    }
    const size_t count = size_t(std::max(p.count, 0));
    if (count == 0)
        return;
    ReserveParticleGroups(p, 0, count);
    const ColumnLanes toSimulation(
        GetSpaceConversionMatrix3(SimulatesInWorld(settings), inWorldSpace, state.localToWorld, state.worldToLocal, state.emitterScale));
    const LinearIntegral::Kind kind = SelectIntegralKind(x, y, z);
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    const LinearIntegral integrals[3] = {LinearIntegral(x, kind), LinearIntegral(y, kind), LinearIntegral(z, kind)};
    const CurveEvaluator evaluators[3] = {SelectCurveEvaluator(x), SelectCurveEvaluator(y), SelectCurveEvaluator(z)};
    ForEachParticleGroup(0, count, [&](size_t i) {
        const float4 t = NormalizedAge4(p, i);
        const float4 lifetime = Load(p.invStartLifetime.data() + i);
        ParticleRandomStream stream(ParticleSeeds4(p, i), kVelocityLinearRandomOffset);
        float4 velocity[3], displacement[3];
        for (int k = 0; k < 3; ++k)
        {
            const float4 r = stream.Next();
            velocity[k] = EvaluateCurve4(*curves[k], evaluators[k], t, r, nullptr);
            displacement[k] = integrals[k].Evaluate(t, r) / lifetime;
        }
        toSimulation.AddProduct(displacement, p.position, i);
        toSimulation.AddProduct(velocity, p.animatedVelocity, i);
    });
}

void VelocityModule::GetDisplacementBounds(Vector3f& boxMin, Vector3f& boxMax, const Matrix4x4f& worldToLocal, float lifetime)
{
    MinMaxCurve* curves[3] = {&x, &y, &z};
    for (int k = 0; k < 3; ++k)
    {
        const std::pair<float, float> range = curves[k]->FindMinMaxIntegrated();
        (&boxMin.x)[k] = lifetime * range.first;
        (&boxMax.x)[k] = lifetime * range.second;
    }
    if (!inWorldSpace)
        return;
    // The box around the corners in the emitter's axes.
    Vector3f lo(INFINITY, INFINITY, INFINITY), hi(-INFINITY, -INFINITY, -INFINITY);
    for (int corner = 0; corner < 8; ++corner)
    {
        const Vector3f c((corner & 1) ? boxMax.x : boxMin.x, (corner & 2) ? boxMax.y : boxMin.y, (corner & 4) ? boxMax.z : boxMin.z);
        const Vector3f turned = worldToLocal.MultiplyVector3(c);
        lo = Min(lo, turned);
        hi = Max(hi, turned);
    }
    boxMin = lo;
    boxMax = hi;
}
