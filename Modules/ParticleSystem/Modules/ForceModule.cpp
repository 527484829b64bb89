#include "Modules/ParticleSystem/Modules/ForceModule.h"
#include <algorithm>
#include "Modules/ParticleSystem/Modules/ParticleCurveLanes.h"
#include "Modules/ParticleSystem/Modules/ParticleRandomLanes.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AABBTransform.h"
#include "Runtime/Math/PolynomialCurve.h"

namespace
{
constexpr uint32_t kForceRandomSeed = 306581307u;

struct ForceAxes
{
    ParticleCurveValues axis[3];
};

Matrix3x3f ForceToSimulation(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, bool inWorldSpace)
{
    return GetSpaceConversionMatrix3(settings.moveWithTransform == kParticleSimulationWorld, inWorldSpace, state.localToWorld,
                                     state.worldToLocal, state.emitterScale);
}

// A constant force is the same for every particle: one sum per axis.
void AddToVelocities(ParticleSystemParticles& p, size_t begin, size_t end, const Vector3f& add)
{
    float* __restrict vx = p.velocity[0].data();
    float* __restrict vy = p.velocity[1].data();
    float* __restrict vz = p.velocity[2].data();
    for (size_t i = begin; i < end; ++i)
    {
        vx[i] += add.x;
        vy[i] += add.y;
        vz[i] += add.z;
    }
}

// Four lanes of a channel from i on; past `n` lanes, 0 (a group at the end of the range).
inline math4::float4 LoadLanes(const float* values, size_t i, size_t n)
{
    if (n == 4)
        return math4::Load(values + i);
    alignas(16) float lanes[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (size_t j = 0; j < n; ++j)
        lanes[j] = values[i + j];
    return math4::Load(lanes);
}

inline void AddLanes(float* values, size_t i, size_t n, math4::float4 add)
{
    if (n == 4)
    {
        math4::Store(values + i, math4::Load(values + i) + add);
        return;
    }
    alignas(16) float lanes[4];
    math4::Store(lanes, add);
    for (size_t j = 0; j < n; ++j)
        values[i + j] += lanes[j];
}

template <ParticleCurveForm Form, bool PerStep>
void ApplyForce(const ForceAxes& axes, RandomLanes& random, const Matrix3x3f& toSimulation, ParticleSystemParticles& p, size_t begin,
                size_t end, float dt)
{
    using namespace math4;
    if constexpr (Form == ParticleCurveForm::Constant)
    {
        if constexpr (PerStep)
        {
            // The sequence counts the groups also where no factor is used.
            for (size_t g = begin; g < end; g += 4)
                for (int axis = 0; axis < 3; ++axis)
                    DrawRandomLanes(random);
        }
        const Vector3f f(axes.axis[0].scalar, axes.axis[1].scalar, axes.axis[2].scalar);
        AddToVelocities(p, begin, end, toSimulation.MultiplyVector3(f) * dt);
        return;
    }
    float4 m[9];
    for (int k = 0; k < 9; ++k)
        m[k] = Splat(toSimulation.m_Data[k] * dt);
    float* vx = p.velocity[0].data();
    float* vy = p.velocity[1].data();
    float* vz = p.velocity[2].data();
    const float* age = p.agePercent.data();
    const uint32_t* seed = p.randomSeed.data();
    for (size_t g = begin; g < end; g += 4)
    {
        const size_t n = std::min<size_t>(4, end - g);
        const float4 t = LoadLanes(age, g, n) * Splat(0.01f);
        float4 r[3] = {Zero(), Zero(), Zero()};
        if constexpr (PerStep)
        {
            for (int axis = 0; axis < 3; ++axis)
                r[axis] = DrawRandomLanes(random);
        }
        else if constexpr (ParticleCurveFormUsesRandom(Form))
        {
            alignas(16) float lanes[3][4] = {};
            for (size_t j = 0; j < n; ++j)
            {
                const Vector3f own = RandomVectorFromSeed(seed[g + j], kForceRandomSeed);
                lanes[0][j] = own.x;
                lanes[1][j] = own.y;
                lanes[2][j] = own.z;
            }
            for (int axis = 0; axis < 3; ++axis)
                r[axis] = Load(lanes[axis]);
        }
        const float4 fx = EvaluateParticleCurve4<Form>(axes.axis[0], t, r[0]);
        const float4 fy = EvaluateParticleCurve4<Form>(axes.axis[1], t, r[1]);
        const float4 fz = EvaluateParticleCurve4<Form>(axes.axis[2], t, r[2]);
        AddLanes(vx, g, n, m[0] * fx + m[3] * fy + m[6] * fz);
        AddLanes(vy, g, n, m[1] * fx + m[4] * fy + m[7] * fz);
        AddLanes(vz, g, n, m[2] * fx + m[5] * fy + m[8] * fz);
    }
}

// The first and second integrals of one axis from normalized time 0, at the
// low and the high end of its random range.
struct ForceAxisIntegrals
{
    float scalar[2]; // low, high
    OptimizedPolynomialCurve optimized[2][2]; // [end][integral - 1]
    PolynomialCurve piecewise[2][2];
};

template <ParticleCurveForm Form>
void PrepareAxisIntegrals(ForceAxisIntegrals& out, MinMaxCurve& curve)
{
    const ParticleCurveValues v = ReadParticleCurve(curve, Form);
    out.scalar[0] = Form == ParticleCurveForm::TwoConstants ? v.minScalar : v.scalar;
    out.scalar[1] = v.scalar;
    if constexpr (Form == ParticleCurveForm::OptimizedCurve || Form == ParticleCurveForm::TwoOptimizedCurves)
    {
        const OptimizedPolynomialCurve* ends[2] = {v.lo, v.hi};
        for (int e = 0; e < 2; ++e)
        {
            out.optimized[e][0] = out.optimized[e][1] = *ends[e];
            out.optimized[e][0].Integrate();
            out.optimized[e][1].DoubleIntegrate();
        }
    }
    else if constexpr (Form == ParticleCurveForm::General)
    {
        const AnimationCurve* ends[2] = {v.loCurve ? v.loCurve : v.hiCurve, v.hiCurve};
        for (int e = 0; e < 2; ++e)
        {
            // A curve of more segments than the form holds keeps its first ones.
            out.piecewise[e][0].BuildCurve(*ends[e], v.scalar);
            out.piecewise[e][1] = out.piecewise[e][0];
            out.piecewise[e][0].Integrate();
            out.piecewise[e][1].DoubleIntegrate();
        }
    }
}

// first[e][lane] and second[e][lane] at the four times.
template <ParticleCurveForm Form>
void IntegrateAxis(const ForceAxisIntegrals& in, const float (&t)[4], float (&first)[2][4], float (&second)[2][4])
{
    for (int e = 0; e < 2; ++e)
    {
        if constexpr (Form == ParticleCurveForm::Constant || Form == ParticleCurveForm::TwoConstants)
        {
            for (int lane = 0; lane < 4; ++lane)
            {
                first[e][lane] = in.scalar[e] * t[lane];
                second[e][lane] = in.scalar[e] * t[lane] * t[lane] * 0.5f;
            }
        }
        else if constexpr (Form == ParticleCurveForm::General)
        {
            in.piecewise[e][0].EvaluateIntegrated(t, first[e]);
            in.piecewise[e][1].EvaluateDoubleIntegrated(t, second[e]);
        }
        else
        {
            for (int lane = 0; lane < 4; ++lane)
            {
                first[e][lane] = in.optimized[e][0].EvaluateIntegrated(t[lane]);
                second[e][lane] = in.optimized[e][1].EvaluateDoubleIntegrated(t[lane]);
            }
        }
    }
}

template <ParticleCurveForm Form>
void ApplyForceInClosedForm(ForceModule& module, const Matrix3x3f& toSimulation, ParticleSystemParticles& p)
{
    MinMaxCurve* curves[3] = {&module.m_X, &module.m_Y, &module.m_Z};
    ForceAxisIntegrals axes[3];
    for (int a = 0; a < 3; ++a)
        PrepareAxisIntegrals<Form>(axes[a], *curves[a]);
    const size_t count = static_cast<size_t>(p.count);
    for (size_t g = 0; g < count; g += 4)
    {
        const size_t n = std::min<size_t>(4, count - g);
        float t[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (size_t j = 0; j < n; ++j)
            t[j] = p.agePercent[g + j] * 0.01f;
        float first[3][2][4], second[3][2][4];
        for (int a = 0; a < 3; ++a)
            IntegrateAxis<Form>(axes[a], t, first[a], second[a]);
        for (size_t j = 0; j < n; ++j)
        {
            const size_t i = g + j;
            const Vector3f r = RandomVectorFromSeed(p.randomSeed[i], kForceRandomSeed);
            Vector3f velocity, distance;
            for (int a = 0; a < 3; ++a)
            {
                const float ra = (&r.x)[a];
                (&velocity.x)[a] = first[a][0][j] + ra * (first[a][1][j] - first[a][0][j]);
                (&distance.x)[a] = second[a][0][j] + ra * (second[a][1][j] - second[a][0][j]);
            }
            const float lifetime = 1.0f / p.invStartLifetime[i];
            const Vector3f dv = toSimulation.MultiplyVector3(velocity) * lifetime;
            const Vector3f dp = toSimulation.MultiplyVector3(distance) * (lifetime * lifetime);
            for (int a = 0; a < 3; ++a)
            {
                p.velocity[a][i] += (&dv.x)[a];
                p.position[a][i] += (&dp.x)[a];
            }
        }
    }
}
} // namespace

ForceModule::ForceModule(MemLabelId label)
    : ParticleSystemModule(false), m_X(label), m_Y(label), m_Z(label), m_InWorldSpace(false), m_RandomizePerFrame(false)
{
    // Every lane seeded with 0, no lane offsets, until the system seeds it.
    Rand zero;
    SeedParticleRandom(zero, 0);
    for (int lane = 0; lane < 4; ++lane)
    {
        m_Random.x[lane] = zero.x;
        m_Random.y[lane] = zero.y;
        m_Random.z[lane] = zero.z;
        m_Random.w[lane] = zero.w;
    }
    Reset();
}

void ForceModule::Reset()
{
    SetEnabled(false);
    m_InWorldSpace = false;
    m_RandomizePerFrame = false;
    m_X.Reset(kMinMaxCurveScalar, 0.0f);
    m_Y.Reset(kMinMaxCurveScalar, 0.0f);
    m_Z.Reset(kMinMaxCurveScalar, 0.0f);
}

void ForceModule::AwakeFromLoad(const ParticleSystemReadOnlyState& settings)
{
    SeedRandomLanes(m_Random, settings.randomSeed);
}

void ForceModule::ResetSeed(const ParticleSystemReadOnlyState& settings)
{
    SeedRandomLanes(m_Random, settings.randomSeed);
}

void ForceModule::Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
                         size_t begin, size_t end, float dt)
{
    if (begin >= end)
        return;
    const Matrix3x3f toSimulation = ForceToSimulation(settings, state, m_InWorldSpace);
    const ParticleCurveForm form = SelectParticleAxesForm(m_X, m_Y, m_Z);
    ForceAxes axes;
    MinMaxCurve* curves[3] = {&m_X, &m_Y, &m_Z};
    for (int a = 0; a < 3; ++a)
        axes.axis[a] = ReadParticleCurve(*curves[a], form);
    WithParticleCurveForm(form, [&]<ParticleCurveForm Form>() {
        if (m_RandomizePerFrame)
            ApplyForce<Form, true>(axes, m_Random, toSimulation, particles, begin, end, dt);
        else
            ApplyForce<Form, false>(axes, m_Random, toSimulation, particles, begin, end, dt);
    });
}

void ForceModule::UpdateProcedural(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                                   ParticleSystemParticles& particles)
{
    if (particles.count <= 0)
        return;
    const Matrix3x3f toSimulation = ForceToSimulation(settings, state, m_InWorldSpace);
    WithParticleCurveForm(SelectParticleAxesForm(m_X, m_Y, m_Z),
                          [&]<ParticleCurveForm Form>() { ApplyForceInClosedForm<Form>(*this, toSimulation, particles); });
}

void ForceModule::CalculateProceduralBounds(MinMaxAABB& box, const Matrix4x4f& worldToLocal, float maxLifetime)
{
    const float squared = maxLifetime * maxLifetime;
    MinMaxCurve* curves[3] = {&m_X, &m_Y, &m_Z};
    for (int a = 0; a < 3; ++a)
    {
        // A particle at its birth has moved by none of it, whatever the range.
        const std::pair<float, float> range = curves[a]->FindMinMaxDoubleIntegrated();
        box.m_Min[a] = std::min(range.first, 0.0f) * squared;
        box.m_Max[a] = std::max(range.second, 0.0f) * squared;
    }
    if (!m_InWorldSpace)
        return;
    // Displacements turn with the axes; the emitter's position is no part of them.
    Matrix4x4f turn = worldToLocal;
    turn.m_Data[12] = turn.m_Data[13] = turn.m_Data[14] = 0.0f;
    MinMaxAABB turned(Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY));
    TransformAABBByCorners(box, turn, turned);
    box = turned;
}
