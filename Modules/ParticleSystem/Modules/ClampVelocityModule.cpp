/*
 * Slows the particles of a range in two passes, first the limit and then the drag, so drag works
 * on speeds already limited. Update turns the dampening into a share for this step and chooses
 * template instances, which keeps the settings' tests out of the particle loops. Both passes load
 * velocities through VelocityLanes, change the total and write it back with the animated part
 * taken off again. Limits and drag coefficients are read at each particle's normalized age.
 */
#include "Modules/ParticleSystem/Modules/ClampVelocityModule.h"
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/Modules/ModuleCurveLoops.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"
#include "Runtime/Math/MathConstants.h"

namespace
{
// Passed along with each particle's own seed; two different values keep the random pick of a limit
// from being tied to that of the drag. The three separate axes share the first one.
constexpr uint32_t kLimitRandomSeed = 322376503u;
constexpr uint32_t kDragRandomSeed = 2792948374u;

// One group's velocities: its own, the part of this step only, and their
// total, of the group's first n lanes.
struct VelocityLanes
{
    VelocityLanes(const ParticleSystemParticles& p, size_t inI, size_t inN) : i(inI), n(inN)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            own[axis] = LoadParticleLanes(p.velocity[axis].data(), i, n);
            animated[axis] = LoadParticleLanes(p.animatedVelocity[axis].data(), i, n);
            total[axis] = own[axis] + animated[axis];
        }
    }
    math4::float4 SquaredSpeed() const { return total[0] * total[0] + total[1] * total[1] + total[2] * total[2]; }
    // The total becomes `to`; the part of this step stays.
    void Write(ParticleSystemParticles& p, const math4::float4 (&to)[3]) const
    {
        // An own velocity of 6 and an animated one of 2 total 8; if the total is to become 5, 3 is
        // stored, and adding the animated 2 gives 5 again.
        for (int axis = 0; axis < 3; ++axis)
            StoreParticleLanes(p.velocity[axis].data(), i, n, to[axis] - animated[axis]);
    }
    // The same in the lanes of the mask; the others keep their velocity as it is.
    void Write(ParticleSystemParticles& p, const math4::float4 (&to)[3], math4::float4 mask) const
    {
        // Unselected lanes get the loaded value back, because adding and then subtracting the
        // animated part can change it by rounding.
        for (int axis = 0; axis < 3; ++axis)
            StoreParticleLanes(p.velocity[axis].data(), i, n, math4::Select(mask, to[axis] - animated[axis], own[axis]));
    }
    size_t i, n;
    math4::float4 own[3], animated[3], total[3];
};

// The curves' time: the particles' normalized age.
auto AgeLanesOf(const ParticleSystemParticles& p)
{
    // The lambda holds a reference, so it must not outlive the particles.
    return [&p](size_t i, size_t n) { return ParticleAgeLanes(p, i, n); };
}

// Above the limit, the share d of the excess goes.
inline math4::float4 Dampened(math4::float4 value, math4::float4 limit, math4::float4 d)
{
    // Value 10, limit 4 and d = 0.5 give 7; d = 1 lands on the limit itself.
    return math4::Select(math4::Less(limit, value), value + d * (limit - value), value);
}

void LimitSpeed(const MinMaxCurve& magnitude, ParticleSystemParticles& p, size_t begin, size_t end, float d)
{
    using namespace math4;
    const float4 share = Splat(d);
    RunModuleCurve(magnitude, p.randomSeed.data(), kLimitRandomSeed, begin, end, AgeLanesOf(p), [&](size_t i, size_t n, float4 limit) {
        const VelocityLanes v(p, i, n);
        const float4 s = v.SquaredSpeed();
        const float4 len = CorrectlyRoundedSqrt(s);
        // Squared speeds up to 1e-30 get an inverse of 0, which avoids dividing by zero for a
        // resting particle.
        const float4 inverse = Select(Less(Splat(1e-30f), s), Splat(1.0f) / len, Zero());
        // One factor for all three components keeps the direction: speed 10, limit 4 and share 0.5
        // leave speed 7, a scale of 0.7.
        const float4 scale = inverse * (len + share * (limit - len));
        const float4 limited[3] = {v.total[0] * scale, v.total[1] * scale, v.total[2] * scale};
        // A speed at or below the limit keeps its velocity as it is.
        v.Write(p, limited, Less(limit, len));
    });
}

template <CurveEvaluator E, bool Convert>
void LimitAxes(const ClampVelocityModule& m, const Matrix3x3f& toModule, const Matrix3x3f& toSimulation, ParticleSystemParticles& p,
               size_t begin, size_t end, float d)
{
    using namespace math4;
    const PreparedCurveGroup<E> limits(m.m_X, m.m_Y, m.m_Z, kLimitRandomSeed, nullptr);
    const Matrix3Lanes forward(toModule), back(toSimulation);
    const float4 share = Splat(d);
    ForEachParticleGroupOfFour(begin, end, [&](size_t i, size_t n) {
        const VelocityLanes v(p, i, n);
        float4 c[3] = {v.total[0], v.total[1], v.total[2]};
        // The limits hold along the module's axes, so the total is turned into them first; without
        // conversion c stays the plain total.
        if constexpr (Convert)
            forward.Multiply(v.total, c);
        float4 limit[3];
        limits.Evaluate(ParticleAgeLanes(p, i, n), LoadParticleSeedLanes(p.randomSeed.data(), i, n), limit);
        float4 w[3];
        for (int a = 0; a < 3; ++a)
        {
            // The limit applies to the size of the component and the sign is put back afterwards:
            // -10 with limit 4 and share 0.5 becomes -7.
            const float4 kept = Dampened(Abs(c[a]), limit[a], share);
            w[a] = Select(Less(Zero(), c[a]), kept, Select(Less(c[a], Zero()), -kept, Zero()));
        }
        if constexpr (Convert)
        {
            // Must be turned back before the write, which subtracts the animated part in
            // simulation axes.
            float4 turned[3];
            back.Multiply(w, turned);
            v.Write(p, turned);
        }
        else
            v.Write(p, w);
    });
}

template <bool BySize, bool ByVelocity>
void ApplyDrag(const MinMaxCurve& drag, ParticleSystemParticles& p, size_t begin, size_t end, float dt)
{
    using namespace math4;
    // The cross-section's size: the current size while there is one, else
    // the start size; the largest axis with 3D sizes.
    const ParticleSystemParticles::Channel* sizes = p.usesSize ? p.size : p.startSize;
    // The y and z channels are read only when the chosen size array is flagged as having them;
    // otherwise x alone gives the extent.
    const bool sizeYZ = p.uses3DSize && (p.usesSize ? p.hasSizeYZ : p.hasStartSizeYZ);
    const float4 step = Splat(dt);
    RunModuleCurve(drag, p.randomSeed.data(), kDragRandomSeed, begin, end, AgeLanesOf(p), [&](size_t i, size_t n, float4 coefficient) {
        const VelocityLanes v(p, i, n);
        const float4 s = v.SquaredSpeed();
        const float4 len = CorrectlyRoundedSqrt(s);
        // The speed lost in this step, before the optional factors for area and squared speed.
        float4 slowing = step * coefficient;
        if constexpr (BySize)
        {
            float4 extent = LoadParticleLanes(sizes[0].data(), i, n);
            if (sizeYZ)
                extent = Max(extent, Max(LoadParticleLanes(sizes[1].data(), i, n), LoadParticleLanes(sizes[2].data(), i, n)));
            // The particle counts as a disc with the extent as its diameter, so size 2 has radius
            // 1 and area pi.
            const float4 radius = Splat(0.5f) * extent;
            slowing = slowing * (Splat(kPi) * radius * radius);
        }
        // Uses the squared speed from before this pass: coefficient 0.1, step 0.02 and speed 10
        // take off 0.2.
        if constexpr (ByVelocity)
            slowing = slowing * s;
        // Never below rest.
        const float4 slowed = Max(len - slowing, Zero());
        // New speed over old: speed 10 slowed by 2.5 gives 0.75, and a slowing above the speed
        // gives 0. Speeds up to 1e-15 also get 0 instead of a division by zero.
        const float4 scale = Select(Less(Splat(1e-15f), len), Splat(1.0f) / len, Zero()) * slowed;
        const float4 dragged[3] = {v.total[0] * scale, v.total[1] * scale, v.total[2] * scale};
        v.Write(p, dragged);
    });
}
} // namespace

ClampVelocityModule::ClampVelocityModule(MemLabelId label)
    : ParticleSystemModule(false), m_X(label), m_Y(label), m_Z(label), m_Magnitude(label), m_Drag(label), m_InWorldSpace(false),
      m_SeparateAxis(false), m_MultiplyDragByParticleSize(true), m_MultiplyDragByParticleVelocity(true), m_Dampen(0.0f)
{
    // Reset does not touch the four limits, so they receive their starting value here; the drag's
    // 1 is replaced by 0 in the call that follows.
    for (MinMaxCurve* limit : {&m_X, &m_Y, &m_Z, &m_Magnitude, &m_Drag})
        limit->Reset(kMinMaxCurveScalar, 1.0f);
    Reset();
}

void ClampVelocityModule::Reset()
{
    SetEnabled(false);
    m_InWorldSpace = false;
    m_SeparateAxis = false;
    m_MultiplyDragByParticleSize = true;
    m_MultiplyDragByParticleVelocity = true;
    m_Dampen = 0.0f;
    m_Drag.Reset(kMinMaxCurveScalar, 0.0f);
}

void ClampVelocityModule::CompleteAxisCurves()
{
    CompleteGroupCurves(m_X, m_Y, m_Z);
}

void ClampVelocityModule::Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                                 ParticleSystemParticles& particles, size_t begin, size_t end, float dt)
{
    if (begin >= end)
        return;
    if (m_Dampen > 0.0f)
    {
        // Makes the dampening independent of the step length. With m_Dampen = 0.5, a step of 1/30
        // s gives 0.5 and one of 1/15 s gives 1 - 0.25 = 0.75, the same as two short steps in a
        // row.
        const float d = 1.0f - std::pow(1.0f - m_Dampen, 30.0f * dt);
        if (!m_SeparateAxis)
            LimitSpeed(m_Magnitude, particles, begin, end, d);
        else
        {
            Matrix3x3f toSimulation, toModule;
            const bool convert = GetSpaceConversionMatrices(settings.moveWithTransform == kParticleSimulationWorld, m_InWorldSpace,
                                                            state.localToWorld, state.worldToLocal, toSimulation, toModule);
            // One evaluator is chosen for the three axes together, outside the loop, and reaches
            // LimitAxes as a template argument.
            WithCurveEvaluator(SelectGroupEvaluator(m_X, m_Y, m_Z), [&]<CurveEvaluator E>() {
                if (convert)
                    LimitAxes<E, true>(*this, toModule, toSimulation, particles, begin, end, d);
                else
                    LimitAxes<E, false>(*this, toModule, toSimulation, particles, begin, end, d);
            });
        }
    }
    // The scalar alone decides, also where a second constant is not 0.
    if (m_Drag.GetScalar() != 0.0f)
    {
        const bool bySize = m_MultiplyDragByParticleSize, byVelocity = m_MultiplyDragByParticleVelocity;
        if (bySize && byVelocity)
            ApplyDrag<true, true>(m_Drag, particles, begin, end, dt);
        else if (bySize)
            ApplyDrag<true, false>(m_Drag, particles, begin, end, dt);
        else if (byVelocity)
            ApplyDrag<false, true>(m_Drag, particles, begin, end, dt);
        else
            ApplyDrag<false, false>(m_Drag, particles, begin, end, dt);
    }
}
