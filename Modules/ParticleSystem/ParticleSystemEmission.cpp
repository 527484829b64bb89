/*
 * Adds new particles to the structure-of-arrays buffers in three steps driven by EmitParticles.
 * AllocateParticleSlots grows the buffers and picks a 4-aligned start past the live particles,
 * InitializeNewParticles fills those slots and simulates the part of the step each particle has
 * already lived, and PlaceNewParticles closes the alignment gap and applies the ring limit.
 * Between the first and the last step the particle count includes the gap and the padding, so the
 * three belong together in this order. EstimateParticleCapacity stands apart and sizes the buffers
 * beforehand.
 */
#include "Modules/ParticleSystem/ParticleSystemEmission.h"
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemStep.h"

namespace
{
constexpr size_t kParticleCapacityLimit = 50000;
constexpr float kParticleEmitDeadAge = 100.00001f;
// The two constants draw independent random values from one particle seed, so a fast start does
// not imply a large share of the emitter's velocity.
constexpr uint32_t kParticleStartSpeedSeed = 2527743459u;
constexpr uint32_t kParticleInheritVelocitySeed = 3401255u;

size_t RoundUpToFour(size_t n)
{
    return (n + 3) & ~size_t(3);
}

// A new particle dead after its first partial step fires its death
// sub-emitters and takes the last new one.
void KillDeadNewParticles(ParticleStepContext& context, size_t first, size_t& n)
{
    ParticleSystemParticles& p = context.particles;
    // Runs backwards so that the last new particle, which fills the hole, has been tested already.
    // With first 8, n 3 and slot 9 dead, slot 10 is copied to 9 and n becomes 2.
    for (size_t i = first + n; i-- > first;)
    {
        while (i < first + n && p.agePercent[i] > 100.0f)
        {
            TriggerParticleDeath(context, i);
            p.CopyParticle(i, first + n - 1);
            --n;
        }
    }
}
} // namespace

size_t EstimateParticleCapacity(ParticleSystemModules& modules, const ParticleSystemReadOnlyState& settings)
{
    const float lifetime = std::max(modules.initial.startLifetime.FindMaxValue(), 0.0f);
    ParticleSystemEmissionData& data = modules.emission.GetEmissionData();
    const double rates = double(std::max(data.rateOverTime.FindMaxValue(), 0.0f)) + double(std::max(data.rateOverDistance.FindMaxValue(), 0.0f));
    // A lifetime of 5 with a summed rate of 10 and pulses of 30 gives 80, which rounds up to 96.
    // The sum stays in double and is capped before the cast, because a huge or infinite value does
    // not fit size_t. Rounding comes last, so the cap of 50000 reserves 50016.
    double estimate = std::ceil(double(lifetime) * rates) + double(modules.emission.LargestPulseSum(lifetime));
    // Curves whose values are not numbers reserve nothing.
    if (!(estimate >= 0.0))
        estimate = 0.0;
    estimate = std::min(estimate, double(kParticleCapacityLimit));
    if (settings.ringBufferMode == kParticleRingBufferOff)
        estimate = std::min(estimate, double(std::max(modules.initial.maxNumParticles, 0)));
    const size_t capacity = static_cast<size_t>(std::max(estimate, 0.0));
    return (capacity + 31) & ~size_t(31);
}

size_t AllocateParticleSlots(ParticleStepContext& context, size_t& n, size_t& placeAt)
{
    ParticleSystemParticles& p = context.particles;
    const size_t count = static_cast<size_t>(p.count);
    placeAt = count;
    const size_t limit = static_cast<size_t>(std::max(context.modules.initial.maxNumParticles, 0));
    if (context.settings.ringBufferMode == kParticleRingBufferOff)
    {
        // The comparison comes first because limit - count is unsigned and would wrap once the
        // count is past the limit.
        n = count >= limit ? 0 : std::min(n, limit - count);
        if (n == 0)
            return count;
    }
    else
    {
        // A ring keeps no more than its limit; beyond that, and beyond what
        // a buffer is ever reserved for, a huge rate or pulse over a long step
        // would only exhaust memory.
        n = std::min(n, std::max(limit, kParticleCapacityLimit));
    }
    // With 5 live particles and n 6, placeAt is 5, first is 8, the size becomes 16 and 32 slots
    // are reserved. Slots 5 to 7 hold no valid particle until PlaceNewParticles fills or cuts
    // them.
    const size_t first = RoundUpToFour(count);
    const size_t size = RoundUpToFour(first + n);
    p.Reserve((size + 31) & ~size_t(31));
    p.Resize(size);
    return first;
}

void ApplyStartSpeedAndInheritVelocity(ParticleStepContext& context, size_t from, size_t to, const Vector3f& emitterVelocity, float normTime,
                                       bool applySpeed, bool worldSpace)
{
    ParticleSystemParticles& p = context.particles;
    if (applySpeed)
    {
        MinMaxCurve& speed = context.modules.initial.startSpeed;
        for (size_t i = from; i < to; ++i)
        {
            // Scales the velocity already there, so this must run once per particle and after the
            // start values and the shape have set the direction.
            const float s = speed.Evaluate(normTime, RandomFromSeed(p.randomSeed[i], kParticleStartSpeedSeed));
            for (int32_t axis = 0; axis < 3; ++axis)
                p.velocity[axis][i] *= s;
        }
    }
    InheritVelocityModule& inherit = context.modules.inheritVelocity;
    if (!worldSpace || !inherit.GetEnabled() || inherit.m_Mode != 0)
        return;
    // A constant share, or one random between two constants, does not change over time and is
    // added to the velocity once. For other curve states the raw emitter velocity is stored per
    // particle instead.
    const uint16_t mode = inherit.m_Curve.GetState();
    if (mode == kMinMaxCurveScalar || mode == kMinMaxCurveTwoScalars)
    {
        for (size_t i = from; i < to; ++i)
        {
            const float share = inherit.m_Curve.Evaluate(normTime, RandomFromSeed(p.randomSeed[i], kParticleInheritVelocitySeed));
            p.velocity[0][i] += emitterVelocity.x * share;
            p.velocity[1][i] += emitterVelocity.y * share;
            p.velocity[2][i] += emitterVelocity.z * share;
        }
        return;
    }
    if (!p.usesEmitterVelocity)
        return;
    for (size_t i = from; i < to; ++i)
    {
        p.emitterVelocity[0][i] = emitterVelocity.x;
        p.emitterVelocity[1][i] = emitterVelocity.y;
        p.emitterVelocity[2][i] = emitterVelocity.z;
    }
}

void InitializeNewParticles(ParticleStepContext& context, const EmissionTiming& timing, const ParticleEmitterFrame& emitter, size_t first,
                            float normStart, float normEnd, size_t c, size_t& n, float dtEmit, float stepsAfter)
{
    ParticleSystemParticles& p = context.particles;
    ParticleSystemModules& modules = context.modules;
    ParticleModuleKernels& kernels = GetParticleModuleKernels();
    const size_t end = first + n;
    modules.initial.StartParticles(p, emitter.matrix, first, normEnd);
    if (modules.shape.GetEnabled())
    {
        const ParticleShapeEmission shapeEmission{&timing, &emitter.matrix, true, n};
        // Points to a local of this block, so it is reset before the block ends.
        context.shapeEmission = &shapeEmission;
        kernels.Run(ParticleModuleStage::ShapeSample, context, first, end, dtEmit, false);
        context.shapeEmission = nullptr;
    }
    if (modules.lights.GetEnabled())
        kernels.Run(ParticleModuleStage::LightsStart, context, first, end, dtEmit, false);
    // At simulation speed 0 no time passes, so the emitter did not move.
    const float speed = context.settings.simulationSpeed;
    const float emitterTime = speed > 0.0f ? dtEmit / speed : 0.0f;
    const bool sizesPerStep = NeedsParticleSizesPerStep(modules);
    // The collision and sub-emitter steps run per group of four, each lane
    // with its particle's part step: one world query a group, not one a particle.
    const bool groupSteps = modules.collision.GetEnabled() || modules.sub.GetEnabled();
    float lanes[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (size_t i = first; i < end; ++i)
    {
        const size_t k = i - first;
        // With fractionStep 0.25 and fractionOffset 0.5, particle k = 2 has lived 0.625 of the
        // step. Pulse particles get 0, which the clamp lifts to a tiny positive part step. An f of
        // 1 means born at the start of the step, so normTime then equals normStart.
        const float lived = k < c ? timing.fractionStep * (timing.fractionOffset + float(k)) : 0.0f;
        const float f = std::clamp(lived, 0.000001f, 1.0f);
        const float partDt = dtEmit * f;
        const float normTime = std::clamp(normEnd + f * (normStart - normEnd), 0.0f, 1.0f);
        ApplyStartSpeedAndInheritVelocity(context, i, i + 1, emitter.velocity, normTime, true, emitter.worldSpace);
        RunParticlePreSimulationPass(context, i, i + 1, partDt, false);
        if (modules.trails.GetEnabled() && modules.trails.mode == 0)
            kernels.Run(ParticleModuleStage::Trails, context, i, i + 1, 0.0f, false); // the birth point; the clock stays
        // Moves the particle back to where the emitter was at its birth. With stepsAfter 2, f 0.5
        // and emitterTime 0.02, back is 0.05, and an emitter speed of 10 shifts it by 0.5.
        const float back = (stepsAfter + f) * emitterTime;
        const float move = p.usesSpeedModifier ? p.speedModifier[i] * partDt : partDt;
        p.position[0][i] += (p.velocity[0][i] + p.animatedVelocity[0][i]) * move - back * emitter.velocity.x;
        p.position[1][i] += (p.velocity[1][i] + p.animatedVelocity[1][i]) * move - back * emitter.velocity.y;
        p.position[2][i] += (p.velocity[2][i] + p.animatedVelocity[2][i]) * move - back * emitter.velocity.z;
        p.agePercent[i] = std::min(p.agePercent[i] + partDt * 100.0f * p.invStartLifetime[i], kParticleEmitDeadAge);
        if (p.usesRotationalSpeed)
            for (int32_t axis = p.uses3DRotation ? 0 : 2; axis < 3; ++axis)
                p.rotation[axis][i] += p.rotationalSpeed[axis][i] * partDt;
        if (sizesPerStep)
            UpdateParticleSizes(context, i, i + 1);
        if (!groupSteps)
            continue;
        lanes[k & 3] = partDt;
        // Waits for a full group of four or the last particle. Six new particles run as slots 0 to
        // 3 and then 4 to 5 counted from first, with the two unused lanes at 0 because the array
        // is cleared after each group.
        if ((k & 3) != 3 && i + 1 < end)
            continue;
        const size_t group = i - (k & 3);
        context.laneSteps = &lanes;
        if (modules.collision.GetEnabled())
            kernels.Run(ParticleModuleStage::Collision, context, group, i + 1, partDt, false);
        if (modules.sub.GetEnabled())
            kernels.Run(ParticleModuleStage::SubEmitters, context, group, i + 1, partDt, false);
        context.laneSteps = nullptr;
        std::fill(lanes, lanes + 4, 0.0f);
    }
    // Comes after the loop because removing a particle earlier would change which k, and so which
    // birth time, belongs to a slot.
    KillDeadNewParticles(context, first, n);
}

void PlaceNewParticles(ParticleStepContext& context, size_t first, size_t placeAt, size_t n, size_t maxParticles)
{
    ParticleSystemParticles& p = context.particles;
    ParticleSystemState& state = context.state;
    if (first != placeAt)
    {
        // Fills the gap from the end of the new range, which needs at most three copies. With
        // placeAt 5, first 8 and n 6, slots 11 to 13 go to 5 to 7 and the count becomes 11.
        const size_t gap = std::min(first - placeAt, n);
        for (size_t j = 0; j < gap; ++j)
            p.CopyParticle(placeAt + j, first + n - gap + j);
    }
    p.Resize(placeAt + n);
    const size_t count = static_cast<size_t>(p.count);
    const int32_t ring = context.settings.ringBufferMode;
    if (ring == kParticleRingBufferOff || count <= maxParticles)
        return;
    if (maxParticles == 0)
    {
        state.ringBufferIndex = 0;
        if (ring == kParticleRingBufferPauseUntilReplaced)
        {
            for (size_t i = 0; i < count; ++i)
                TriggerParticleDeath(context, i);
            p.Resize(0);
        }
        return;
    }
    // The modulo brings a stored index back into range after the limit was lowered; a limit of 0
    // has returned above.
    size_t index = static_cast<size_t>(std::max(state.ringBufferIndex, 0)) % maxParticles;
    if (ring == kParticleRingBufferPauseUntilReplaced)
    {
        // With limit 100, count 103 and index 98, the extra particles replace 98, 99 and 0, and
        // the next index is 1.
        for (size_t i = maxParticles; i < count; ++i)
        {
            // The replaced particle dies.
            TriggerParticleDeath(context, index);
            p.CopyParticle(index, i);
            index = (index + 1) % maxParticles;
        }
        p.Resize(maxParticles);
    }
    else
    {
        // Here the replaced particles are not killed: each new one swaps places with the particle
        // at the ring index through a spare slot at the end, and the count stays above the limit.
        p.Resize(count + 1);
        const size_t scratch = count;
        for (size_t i = placeAt; i < count; ++i)
        {
            p.CopyParticle(scratch, index);
            p.CopyParticle(index, i);
            p.CopyParticle(i, scratch);
            index = (index + 1) % maxParticles;
        }
        p.Resize(count);
    }
    state.ringBufferIndex = static_cast<int32_t>(index);
}

void EmitParticles(ParticleStepContext& context, size_t c, size_t n, float tEnd, float dtEmit, float stepsAfter)
{
    if (n == 0)
        return;
    size_t placeAt = 0;
    const size_t first = AllocateParticleSlots(context, n, placeAt);
    if (n > 0)
    {
        const float inverseLength = 1.0f / context.settings.lengthInSec;
        ParticleEmitterFrame emitter;
        emitter.worldSpace = context.settings.moveWithTransform != kParticleSimulationLocal;
        emitter.velocity = emitter.worldSpace ? context.state.emitterVelocity : Vector3f(0.0f, 0.0f, 0.0f);
        if (emitter.worldSpace)
            emitter.matrix = context.state.emitterToSimulation;
        else
            emitter.matrix.SetIdentity();
        // Continuous particles come first in the range, so when the limit cuts n, pulse particles
        // are lost first: c 10 and n 15 cut to 8 leaves eight continuous ones.
        InitializeNewParticles(context, context.state.emissionState.timing, emitter, first, (tEnd - dtEmit) * inverseLength,
                               tEnd * inverseLength, std::min(c, n), n, dtEmit, stepsAfter);
    }
    // Also needed when no new particle survived, since it cuts the count back to placeAt.
    PlaceNewParticles(context, first, placeAt, n, static_cast<size_t>(std::max(context.modules.initial.maxNumParticles, 0)));
}
