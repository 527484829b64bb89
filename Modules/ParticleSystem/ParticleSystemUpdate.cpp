/*
 * Carries one particle system through an update. The emitter velocity and the channels are settled
 * first; then the frame time, scaled by the simulation speed, joins the owed time and
 * UpdateParticleTimeSteps cuts that into steps. Each step calls back into ParticleUpdateSteps,
 * which simulates what exists before it emits anything new. All of this shares one
 * ParticleStepContext, whose procedural flag makes the steps work on recorded batches instead.
 * Shape emission is finished and the bounds updated at the end, even when no step ran.
 */
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/ParticleSystemBounds.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemChannels.h"
#include "Modules/ParticleSystem/ParticleSystemEmission.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemProcedural.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemStep.h"
#include "Modules/ParticleSystem/ParticleSystemTimeSteps.h"

namespace
{
// What each step of the update drives: the modules over every particle and
// the emission of the step's part of the cycle.
class ParticleUpdateSteps : public ParticleStepTarget
{
public:
    ParticleUpdateSteps(ParticleSystem& system, ParticleStepContext& context) : m_System(system), m_Context(context) {}

    // A procedural step only ages what earlier steps recorded.
    void SimulateStep(float s) override
    {
        if (m_Context.flags & kParticleUpdateProcedural)
        {
            AgeEmissionBatches(m_Context.state, s);
            return;
        }
        // The count is read afresh for each step, because emission and kills change it in between.
        UpdateParticleModules(m_Context, 0, static_cast<size_t>(m_Context.particles.count), nullptr, s);
    }

    void EmitStep(float from, float to, float e, float owedSteps) override
    {
        uint64_t continuous = 0;
        const uint64_t n = m_Context.modules.emission.CountOverTime(m_Context.state.emissionState, continuous, from, to,
                                                                    m_Context.settings.lengthInSec);
        if (m_Context.flags & kParticleUpdateProcedural)
            RecordEmissionBatch(m_Context, continuous, n, to, e);
        else
            EmitParticles(m_Context, continuous, n, to, e, owedSteps);
    }

    // UpdateParticleTimeSteps calls this before it simulates the step and reads stopEmitting again
    // before it emits.
    void ReachedEnd() override { m_System.Stop(kParticleStopEmitting); }

private:
    ParticleSystem& m_System;
    ParticleStepContext& m_Context;
};

void EmitParticlesOverDistance(ParticleStepContext& context, float dt)
{
    ParticleSystemState& state = context.state;
    const ParticleSystemReadOnlyState& settings = context.settings;
    EmissionModule& emission = context.modules.emission;
    if (state.stopEmitting || !emission.GetEnabled() || !(emission.GetEmissionData().rateOverDistance.GetScalar() > 0.0f))
        return;
    // accumulatedDt already includes this update's dt, so this is the cycle time once all owed
    // time is used. With a length of 5, t at 4.5 and 1 s owed, a looping system gets 0.5, an end
    // before its start, and a non-looping one gets 5.
    float tEnd = state.accumulatedDt + state.t;
    tEnd = settings.looping ? std::fmod(tEnd, settings.lengthInSec) : std::min(tEnd, settings.lengthInSec);
    const uint64_t n = emission.CountOverDistance(state.emissionState, state.emitterVelocity, state.t, tEnd, dt, settings.lengthInSec);
    EmitParticles(context, n, n, tEnd, dt, 0.0f);
}

void FinishParticleShapeEmission(ParticleSystem& system)
{
    ParticleStepContext context{system.GetReadOnlyState(), system.GetState(), system.GetModules(), system.GetParticles()};
    // The range is empty because this stage is run for the system as a whole, not for particles.
    GetParticleModuleKernels().Run(ParticleModuleStage::ShapeFinishEmission, context, 0, 0, 0.0f, false);
}
} // namespace

void UpdateParticleEmitterVelocity(ParticleSystemState& state, float dt)
{
    if (!(dt > 0.0001f))
        return;
    // On one axis, an emitter that moved 3 while its body moved 2 in 0.5 s, with a body velocity
    // of 4, gets (3 - 2) / 0.5 + 4 = 6.
    const Vector3f position = state.emitterToSimulation.GetPosition();
    // Moving with a body: its velocity, plus the emitter's motion relative to
    // it (none for an emitter fixed to the body).
    if (state.hasRigidbodyVelocity)
        state.emitterVelocity =
            ((position - state.previousEmitterPosition) - (state.rigidbodyPosition - state.rigidbodyPreviousPosition)) / dt +
            state.rigidbodyVelocity;
    else
        state.emitterVelocity = (position - state.previousEmitterPosition) / dt;
}

void UpdateParticleSystem(ParticleSystemUpdateData& data, uint64_t rayBudget, const ParticleSystemTimeSource& time)
{
    ParticleSystem& system = *data.system;
    ParticleSystemState& state = system.GetState();
    ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    ParticleSystemParticles& particles = system.GetParticles();
    ParticleStepContext context{settings, state, system.GetModules(), particles, data.flags};
    context.update = &data;
    context.time = &time;
    // Rounds the budget up to a multiple of four: 5 becomes 8, 8 stays 8.
    state.rayBudget = (rayBudget + 3) & ~uint64_t(3);
    if (state.resetEmitterPosition)
    {
        // Must come before the velocity update: with both positions equal, a jump of the emitter
        // does not count as its motion.
        state.previousEmitterPosition = state.emitterToSimulation.GetPosition();
        state.resetEmitterPosition = 0;
    }
    UpdateParticleEmitterVelocity(state, data.dt);
    particles.collisionEvents.clear();
    EnsureParticleChannels(particles, state, GatherParticleChannelNeeds(system.GetModules(), data.renderMode));
    const float dt = data.dt * std::max(settings.simulationSpeed, 0.0f);
    const float step = ComputeParticleStepDelta(time, (data.flags & kParticleUpdateFixedStep) != 0, dt);
    // When the step is too short, as with a simulation speed of 0 and no fixed step, this dt is
    // dropped and not added to the owed time.
    if (step >= 0.00001f)
    {
        state.accumulatedDt += dt;
        EmitParticlesOverDistance(context, dt);
        ParticleUpdateSteps steps(system, context);
        UpdateParticleTimeSteps(state, settings, data.flags, system.GetModules().emission.GetEnabled(), step, steps);
        // Sizes that no module reads during the steps are computed once here, over the final
        // particles, instead of in each step.
        if (data.flags & kParticleUpdateProcedural)
            RebuildProcedural(context);
        else if (!NeedsParticleSizesPerStep(system.GetModules()))
            UpdateParticleSizes(context, 0, static_cast<size_t>(particles.count));
    }
    // Sub-emitters come after the steps, since particles dying in a step can still trigger them.
    for (ParticleSubEmitterJobEntry& entry : data.subEmitters)
        if (entry.system)
            FinishParticleShapeEmission(*entry.system);
    FinishParticleShapeEmission(system);
    UpdateParticleSystemBounds(system);
}
