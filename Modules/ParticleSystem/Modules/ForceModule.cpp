/*
 * Applies an acceleration to the particles and works out how far it can carry them. The stepped
 * path adds force times dt to the velocities; the closed-form path computes the velocity and the
 * distance for a particle's whole age at once from the curves' integrals. Both turn the force into
 * the simulation space with the same matrix and key the particles' fixed factors with the same
 * constant. Only the stepped path advances the module's generator, and only while factors are
 * drawn per step, so there the split into ranges and the order of calls shape the result.
 */
#include "Modules/ParticleSystem/Modules/ForceModule.h"
#include <algorithm>
#include "Modules/ParticleSystem/Modules/CurveEvaluator.h"
#include "Modules/ParticleSystem/Modules/ModuleCurveLoops.h"
#include "Modules/ParticleSystem/Modules/ParticleRandomLanes.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AABBTransform.h"

namespace
{
constexpr uint32_t kForceRandomSeed = 306581307u;

Matrix3x3f ForceToSimulation(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, bool inWorldSpace)
{
    // Only the 3x3 part is used, since a force has a direction and no place. A custom simulation
    // space passes false here, just as the local one does.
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

// toSimulation times v added to the first n lanes of the three arrays at i.
void AddGroupProduct(const Matrix3Lanes& toSimulation, const math4::float4 v[3], ParticleSystemParticles::Channel (&channels)[3], size_t i,
                     size_t n)
{
    for (int row = 0; row < 3; ++row)
    {
        float* out = channels[row].data();
        StoreParticleLanes(out, i, n, LoadParticleLanes(out, i, n) + toSimulation.Row(row, v));
    }
}

// E and PerStep are compile-time choices, so the loop over the groups carries no test of the curve
// mode. Groups are counted from begin: [0, 8) takes two, while [0, 6) and [6, 8) take three and so
// draw more from the generator.
template <CurveEvaluator E, bool PerStep>
void ApplyForce(const ForceModule& m, RandomLanes& random, const Matrix3x3f& toSimulation, ParticleSystemParticles& p, size_t begin,
                size_t end, float dt)
{
    using namespace math4;
    if constexpr (E == kCurveConstant)
    {
        if constexpr (PerStep)
        {
            // The sequence counts the groups also where no factor is used.
            for (size_t g = begin; g < end; g += 4)
                for (int axis = 0; axis < 3; ++axis)
                    DrawRandomLanes(random);
        }
        // Without a curve the turned force times dt is one vector: with axes that agree, (0, -10,
        // 0) and a dt of 0.02 add -0.2 to each y velocity.
        const Vector3f f(m.m_X.GetScalar(), m.m_Y.GetScalar(), m.m_Z.GetScalar());
        AddToVelocities(p, begin, end, toSimulation.MultiplyVector3(f) * dt);
        return;
    }
    const PreparedCurveGroup<E> force(m.m_X, m.m_Y, m.m_Z, kForceRandomSeed, nullptr);
    // dt is folded into the matrix, so the product below is already a change of velocity.
    const Matrix3Lanes step(toSimulation, dt);
    ForEachParticleGroupOfFour(begin, end, [&](size_t i, size_t n) {
        const float4 t = ParticleAgeLanes(p, i, n);
        float4 f[3];
        if constexpr (PerStep)
        {
            // A braced list is evaluated left to right, so x, y and z take their draws in that
            // order; arguments of an ordinary call would have no fixed order.
            const float4 r[3] = {DrawRandomLanes(random), DrawRandomLanes(random), DrawRandomLanes(random)};
            force.EvaluateWithRandom(t, r, f);
        }
        else
            force.Evaluate(t, LoadParticleSeedLanes(p.randomSeed.data(), i, n), f);
        AddGroupProduct(step, f, p.velocity, i, n);
    });
}

// The curves run over the normalized age, so one integration has to be scaled by the lifetime and
// two by its square. A constant force of 2 at half of a 4 second life gives 2 * 0.5 * 4 = 4 for
// the velocity and 2 * 0.125 * 16 = 4 for the distance, the same as 2 seconds at 2.
void ApplyForceInClosedForm(const ForceModule& m, const Matrix3x3f& toSimulation, ParticleSystemParticles& p)
{
    using namespace math4;
    const CurveEvaluator group = SelectGroupEvaluator(m.m_X, m.m_Y, m.m_Z);
    const CurveEvaluator own[3] = {SelectMemberEvaluator(group, m.m_X), SelectMemberEvaluator(group, m.m_Y), SelectMemberEvaluator(group, m.m_Z)};
    const CurveIntegral first[3] = {CurveIntegral(m.m_X, own[0], 1), CurveIntegral(m.m_Y, own[1], 1), CurveIntegral(m.m_Z, own[2], 1)};
    const CurveIntegral second[3] = {CurveIntegral(m.m_X, own[0], 2), CurveIntegral(m.m_Y, own[1], 2), CurveIntegral(m.m_Z, own[2], 2)};
    const Matrix3Lanes turn(toSimulation);
    ForEachParticleGroupOfFour(0, size_t(p.count), [&](size_t i, size_t n) {
        const float4 t = ParticleAgeLanes(p, i, n);
        const float4 lifetime = Splat(1.0f) / LoadParticleLanes(p.invStartLifetime.data(), i, n);
        // The particle's own factors, whatever the step draws.
        ParticleRandomStream stream(LoadParticleSeedLanes(p.randomSeed.data(), i, n), kForceRandomSeed);
        float4 velocity[3], distance[3];
        for (int a = 0; a < 3; ++a)
        {
            // One draw per axis serves both integrals; separate draws would give a velocity and a
            // distance that belong to different forces.
            const float4 r = stream.Next();
            velocity[a] = first[a].Evaluate(t, r) * lifetime;
            distance[a] = second[a].Evaluate(t, r) * (lifetime * lifetime);
        }
        AddGroupProduct(turn, velocity, p.velocity, i, n);
        AddGroupProduct(turn, distance, p.position, i, n);
    });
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

void ForceModule::CompleteAxisCurves()
{
    CompleteGroupCurves(m_X, m_Y, m_Z);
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
    // An empty range ends before any draw, leaving m_Random untouched.
    if (begin >= end)
        return;
    const Matrix3x3f toSimulation = ForceToSimulation(settings, state, m_InWorldSpace);
    WithCurveEvaluator(SelectGroupEvaluator(m_X, m_Y, m_Z), [&]<CurveEvaluator E>() {
        if (m_RandomizePerFrame)
            ApplyForce<E, true>(*this, m_Random, toSimulation, particles, begin, end, dt);
        else
            ApplyForce<E, false>(*this, m_Random, toSimulation, particles, begin, end, dt);
    });
}

void ForceModule::UpdateProcedural(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                                   ParticleSystemParticles& particles)
{
    if (particles.count <= 0)
        return;
    ApplyForceInClosedForm(*this, ForceToSimulation(settings, state, m_InWorldSpace), particles);
}

void ForceModule::CalculateProceduralBounds(MinMaxAABB& box, const Matrix4x4f& worldToLocal, float maxLifetime)
{
    // Distance grows with the square of time: where the double integral peaks at 1, a maxLifetime
    // of 3 lets the box reach 9.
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
    // Starts inverted, minimum above maximum, so the corners alone decide the result.
    MinMaxAABB turned(Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY));
    TransformAABBByCorners(box, turn, turned);
    box = turned;
}
