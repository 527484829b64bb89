// The script emission calls of the component and the emission a sub-emitter
// trigger asks of its system.
#include "Modules/ParticleSystem/ParticleSystemScriptEmission.h"
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/ParticleRecordLifetime.h"
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemChannels.h"
#include "Modules/ParticleSystem/ParticleSystemClassHooks.h"
#include "Modules/ParticleSystem/ParticleSystemEmission.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/ParticleSystemStep.h"
#include "Modules/ParticleSystem/ParticleSystemTimeSteps.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// A negative limit counts as 0; cast straight to size_t it would turn into a huge one.
size_t ParticleLimitOf(const ParticleSystem& system)
{
    return static_cast<size_t>(std::max(system.GetModules().initial.maxNumParticles, 0));
}

// The update's job done, the system playing and its channels in line.
void PrepareScriptEmission(ParticleSystem& system, bool invalidatesProcedural)
{
    // The jobs are synced before anything below touches the state and the particle arrays. The
    // channels come last, so the slots a caller allocates afterwards already have the arrays that
    // the modules and the render mode need; without a renderer the mode counts as 0, billboard.
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SyncJobs(system, true);
    if (invalidatesProcedural)
        system.GetState().invalidateProcedural = 1;
    system.StartForEmission();
    const ParticleSystemRenderer* renderer = ParticleRendererOf(system);
    EnsureParticleChannels(system.GetParticles(), system.GetState(),
                           GatherParticleChannelNeeds(system.GetModules(), renderer ? renderer->GetRenderMode() : 0));
}

// The two keep flags are only set here, not cleared, so one record with a 3D rotation or size
// leaves them on for the records after it. The channels have to be there before the record is
// written.
void KeepParticleRecordChannels(ParticleSystem& system, const ParticleScriptRecord& record)
{
    const uint32_t keep = EnableParticleRecordChannels(system.GetParticles(), record);
    if (keep & kParticleRecord3DRotation)
        system.GetState().keep3DRotation = 1;
    if (keep & kParticleRecord3DSize)
        system.GetState().keep3DSize = 1;
}

void RaiseParticleMaxSize(ParticleSystemState& state, const Vector3f& size)
{
    state.maxSize = std::max({state.maxSize, size.x, size.y, size.z});
}

// In world or custom space the emitter's matrix; in local space the identity.
ParticleEmitterFrame ScriptEmitterFrame(const ParticleSystem& system)
{
    ParticleEmitterFrame frame;
    const ParticleSystemState& state = system.GetState();
    const int32_t space = system.GetReadOnlyState().moveWithTransform;
    // The emitter's velocity counts in world space only; in custom space the frame has the
    // emitter's matrix but a zero velocity.
    frame.worldSpace = space == kParticleSimulationWorld;
    frame.velocity = frame.worldSpace ? state.emitterVelocity : Vector3f(0.0f, 0.0f, 0.0f);
    if (space != kParticleSimulationLocal)
        frame.matrix = state.emitterToSimulation;
    else
        frame.matrix.SetIdentity();
    return frame;
}

Vector3f ParticleStartSizeAt(const ParticleSystemParticles& p, size_t i)
{
    const float x = p.startSize[0][i];
    return p.uses3DSize ? Vector3f(x, p.startSize[1][i], p.startSize[2][i]) : Vector3f(x, x, x);
}
} // namespace

void ParticleSystem::StartForEmission()
{
    ParticleSystemState& state = *m_State;
    // Only a system of an active game object that is not yet at playState 1 goes through the
    // start. One already playing keeps its seeds, noise scroll and emission timing, so repeated
    // script emission does not restart them.
    if (GameObject* gameObject = GetGameObjectPtr(); gameObject && gameObject->IsActive() && state.playState != 1)
    {
        state.playState = 1;
        state.stopEmitting = 1;
        state.resetEmitterPosition = 1;
        if (!state.isSubEmitter && state.needRestart)
        {
            // The seed is settled first because the emission random and the initial, force and
            // light modules are seeded from it below. With autoRandomSeed off the stored seed is
            // used again.
            if (m_ReadOnlyState->autoRandomSeed)
                if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
                    m_ReadOnlyState->randomSeed = manager->NextRandomSeed();
            SeedParticleRandom(state.emissionState.random, m_ReadOnlyState->randomSeed);
            m_Modules->initial.ResetSeed(*m_ReadOnlyState);
            m_Modules->force.ResetSeed(*m_ReadOnlyState);
            m_Modules->lights.Seed(m_ReadOnlyState->randomSeed);
            m_Modules->noise.ResetScrollOffset();
            state.emissionState.timing = EmissionTiming();
        }
        SetParticleTransformInterest(*this, true);
    }
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->AddToLive(*this);
}

void ParticleSystem::Emit(int32_t count)
{
    // Checked before the preparation, so a count of 0 or less neither syncs jobs nor starts the
    // system.
    if (count <= 0)
        return;
    PrepareScriptEmission(*this, true);
    if (m_Modules->shape.GetEnabled())
        m_Modules->shape.PrepareEmission(*this, m_State->worldToLocal);
    ParticleStepContext context{*m_ReadOnlyState, *m_State, *m_Modules, *m_Particles};
    const size_t oldCount = static_cast<size_t>(m_Particles->count);
    // A ring keeps at most the particle limit, so more are never made.
    size_t n = static_cast<size_t>(count);
    if (m_ReadOnlyState->ringBufferMode != kParticleRingBufferOff)
        n = std::min(n, static_cast<size_t>(std::max(m_Modules->initial.maxNumParticles, 0)));
    EmitParticles(context, 0, n, m_State->t, 0.0f, 0.0f);
    // Sizes are computed here only if no module needs them in every step; otherwise
    // RunParticlePostSimulationPass writes them. The start is rounded down to a group of four:
    // with 10 old particles it is 8, so particles 8 and 9 are computed again with the new ones.
    if (!NeedsParticleSizesPerStep(*m_Modules))
        UpdateParticleSizes(context, oldCount / 4 * 4, static_cast<size_t>(m_Particles->count));
    GetParticleModuleKernels().Run(ParticleModuleStage::ShapeFinishEmission, context, 0, 0, 0.0f, false);
}

void ParticleSystem::EmitParticle(const ParticleScriptRecord& particle)
{
    ParticleSystemState& state = *m_State;
    state.invalidateProcedural = 1;
    ParticleScriptRecord record = particle;
    record.remainingLifetime = std::min(record.remainingLifetime, record.startLifetime);
    RaiseParticleMaxSize(state, record.startSize);
    // Written as a negation so that a NaN lifetime is turned away along with 0 and negative ones.
    if (!(record.remainingLifetime > 0.0f))
        return;
    PrepareScriptEmission(*this, true);
    KeepParticleRecordChannels(*this, record);
    ParticleStepContext context{*m_ReadOnlyState, state, *m_Modules, *m_Particles};
    const size_t oldCount = static_cast<size_t>(m_Particles->count);
    // AllocateParticleSlots may change both: n comes back as the number it made room for, possibly
    // 0, and placeAt is handed on to PlaceNewParticles as the place the particles go to.
    size_t n = 1;
    size_t placeAt = 0;
    const size_t first = AllocateParticleSlots(context, n, placeAt);
    if (n > 0)
    {
        record.emitterVelocity = ScriptEmitterFrame(*this).velocity;
        // Runs to the new count, not to first + n, so any padding slots behind the particle are
        // filled with the record too.
        for (size_t slot = first; slot < static_cast<size_t>(m_Particles->count); ++slot)
            WriteParticleRecords(*m_Particles, &record, 1, slot);
        if (m_Modules->lights.GetEnabled())
            GetParticleModuleKernels().Run(ParticleModuleStage::LightsStart, context, first, first + n, 0.0f, false);
    }
    // The new particle moves down over the alignment gap, so no slot between
    // the old count and it is left unwritten.
    PlaceNewParticles(context, first, placeAt, n, ParticleLimitOf(*this));
    UpdateParticleSizes(context, oldCount / 4 * 4, static_cast<size_t>(m_Particles->count));
}

void ParticleSystem::EmitWithParams(const ParticleEmitParams& params, int32_t count)
{
    if (count <= 0)
        return;
    PrepareScriptEmission(*this, true);
    KeepParticleRecordChannels(*this, params.particle);
    ParticleSystemState& state = *m_State;
    ParticleStepContext context{*m_ReadOnlyState, state, *m_Modules, *m_Particles};
    // Never more than can be placed: a ring keeps at most the limit.
    size_t n = static_cast<size_t>(count);
    if (m_ReadOnlyState->ringBufferMode != kParticleRingBufferOff)
        n = std::min(n, ParticleLimitOf(*this));
    size_t placeAt = 0;
    const size_t first = AllocateParticleSlots(context, n, placeAt);
    const size_t end = first + n;
    if (n > 0)
    {
        const ParticleEmitterFrame frame = ScriptEmitterFrame(*this);
        const float normTime = state.t / m_ReadOnlyState->lengthInSec;
        // The records of the parameters, what they leave unset from the start settings.
        dynamic_array<ParticleScriptRecord> records(kMemTempAlloc);
        records.resize_uninitialized(n);
        for (ParticleScriptRecord& record : records)
        {
            record = params.particle;
            record.animatedVelocity = record.emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
            record.emitAccumulator[0] = record.emitAccumulator[1] = 0.0f;
        }
        m_Modules->initial.StartScriptParticles(*m_ReadOnlyState, state, *m_Particles, frame.matrix, params, records.data(), n);
        // The reset goes before WriteParticleRecords, so where both write a channel the record's
        // value is the one that stays.
        for (size_t i = first; i < end; ++i)
            ResetNewbornParticleChannels(*m_Particles, i, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f));
        WriteParticleRecords(*m_Particles, records.data(), n, first);
        for (size_t i = first; i < end; ++i)
            RaiseParticleMaxSize(state, ParticleStartSizeAt(*m_Particles, i));
        ParticleModuleKernels& kernels = GetParticleModuleKernels();
        // A position given by the script keeps the shape out unless applyShapeToPosition asks for
        // it; with no position set, an enabled shape is sampled.
        if ((!params.positionSet || params.applyShapeToPosition) && m_Modules->shape.GetEnabled())
        {
            m_Modules->shape.PrepareEmission(*this, state.worldToLocal);
            const EmissionTiming noTiming;
            const ParticleShapeEmission shapeEmission{&noTiming, &frame.matrix, !params.axisOfRotationSet, end - first};
            // The built-in sampling stage does nothing without this pointer. It points to a local
            // of this block, so it is cleared right after the run.
            context.shapeEmission = &shapeEmission;
            kernels.Run(ParticleModuleStage::ShapeSample, context, first, end, 0.0f, false);
            context.shapeEmission = nullptr;
            kernels.Run(ParticleModuleStage::ShapeFinishEmission, context, first, end, 0.0f, false);
            // A velocity set by the script has to win over what the sampling may have written, so
            // it is put back afterwards, axis by axis.
            if (params.velocitySet)
                for (size_t i = first; i < end; ++i)
                    for (int32_t a = 0; a < 3; ++a)
                        m_Particles->velocity[a][i] = (&params.particle.velocity.x)[a];
        }
        if (m_Modules->lights.GetEnabled())
            kernels.Run(ParticleModuleStage::LightsStart, context, first, end, 0.0f, false);
        if (m_Modules->trails.GetEnabled() && m_Modules->trails.mode == 0)
            kernels.Run(ParticleModuleStage::ResetTrails, context, first, end, 0.0f, false);
        if (m_Modules->trigger.GetEnabled())
        {
            // One bit per particle, 32 to a word: particle 37 is bit 5 of word 1. Clearing it
            // starts the particle as outside, whatever the slot held before.
            m_Particles->SetUsesInsideBits(true);
            for (size_t i = first; i < end; ++i)
                m_Particles->insideBits[i / 32] &= ~(1u << (i % 32));
        }
        ApplyStartSpeedAndInheritVelocity(context, first, end, frame.velocity, normTime, !params.velocitySet, frame.worldSpace);
        UpdateParticleSizes(context, first, end);
    }
    PlaceNewParticles(context, first, placeAt, n, ParticleLimitOf(*this));
}

void EmitFromParentParticle(ParticleSystem& system, const ParticleSystemUpdateData* prepared, const ParticleSubEmissionRequest& request,
                            const ParticleSystemTimeSource& time)
{
    if (request.n == 0 || !request.emissionState)
        return;
    ParticleSystemState& state = system.GetState();
    ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    ParticleSystemModules& modules = system.GetModules();
    const uint32_t flags = prepared ? prepared->flags : 0u;
    // In a playing world a parent that owes at least the start lifetime's scalar gets no
    // particles: with a lifetime of 0.5 and 0.6 seconds owed, they would be dead by the end of the
    // catch-up.
    if (time.IsWorldPlaying() && request.parentAccumulatedDt >= modules.initial.startLifetime.GetScalar())
        return;

    // Facing along the parent's motion, the system's own rotation after it.
    const float speed = Magnitude(request.velocity);
    const Vector3f d = speed > 0.00001f ? request.velocity / speed : Vector3f(0.0f, 0.0f, 0.0f);
    // The up vector shifts with the direction: for motion along z it is (0, 1, 0), along y it is
    // (0, 0, 1), so on neither axis is it parallel to the direction. A parent almost at rest has a
    // zero direction; when no rotation can be built, the identity is used.
    const float a = std::fabs(d.z);
    Matrix3x3f look;
    if (!LookRotationToMatrix(d, Vector3f(0.0f, a, 1.0f - a), look))
        look.SetIdentity();
    look.Multiply(state.emitterRotationMatrix);
    ParticleEmitterFrame frame;
    frame.worldSpace = true;
    frame.matrix.FromMatrix3x3(look);
    frame.matrix.m_Data[12] = request.position.x;
    frame.matrix.m_Data[13] = request.position.y;
    frame.matrix.m_Data[14] = request.position.z;
    frame.velocity = request.velocity;
    // So far the frame is in world space. For local and custom simulation the matrix and the
    // velocity both go through worldToLocal, so they agree with each other.
    if (settings.moveWithTransform != kParticleSimulationWorld)
    {
        Matrix4x4f local = state.worldToLocal;
        MultiplyMatrices4x4(local, frame.matrix);
        frame.matrix = local;
        frame.velocity = state.worldToLocal.MultiplyVector3(frame.velocity);
    }
    // Scales the three axis columns only. Axis 1, for instance, covers elements 4 to 6; the
    // translation in 12 to 14 stays, so the scale does not shift the parent's position.
    for (int32_t axis = 0; axis < 3; ++axis)
        for (int32_t row = 0; row < 3; ++row)
            frame.matrix.m_Data[axis * 4 + row] *= (&state.emitterScale.x)[axis];

    float owed = request.parentAccumulatedDt;
    float step = ComputeParticleStepDelta(time, true, owed);
    // Bounds the number of catch-up steps. With 12 seconds owed, a step of 0.02 and a length of 5,
    // the step becomes 1 and 12 steps do instead of 600; with 6 seconds owed it becomes 0.2, about
    // 30 steps. A system length below 1 or 0.2 takes the place of that value.
    if ((flags & kParticleUpdateNoBacklogCaps) == 0)
    {
        if (owed > 10.0f)
            step = step > 1.0f ? step : std::min(settings.lengthInSec, 1.0f);
        else if (owed > 5.0f)
            step = step > 0.2f ? step : std::min(settings.lengthInSec, 0.2f);
    }

    // Lent to the module for this emission only; it is reset once the new particles are
    // initialized, so later ones do not inherit from this parent.
    if (request.inherited)
        modules.initial.inherited = *request.inherited;
    ParticleSystemParticles& particles = system.GetParticles();
    ParticleStepContext context{settings, state, modules, particles, flags};
    // Its own particles dying in the catch-up fire its own sub-emitters.
    context.update = prepared;
    context.time = &time;
    size_t n = static_cast<size_t>(request.n);
    size_t placeAt = 0;
    const size_t first = AllocateParticleSlots(context, n, placeAt);
    if (n > 0)
    {
        InitializeNewParticles(context, request.emissionState->timing, frame, first, request.normStart, request.normEnd,
                               static_cast<size_t>(std::min(request.c, request.n)), n, request.dtEmit, 0.0f);
        // The alignment padding goes, so a kill takes the last new particle.
        particles.Resize(first + n);
    }
    modules.initial.inherited = InheritedParticleValues();
    // A step of 0 would never use up the owed time, so the loop below needs this lower limit.
    if (step > 0.0001f && n > 0)
    {
        int64_t alive = static_cast<int64_t>(n);
        // Whole steps only: 0.05 seconds owed at a step of 0.02 gives two, and the last 0.01 is
        // not simulated. SimulateParticles lowers alive for each kill, and as the new particles
        // are the last in the arrays, the survivors stay in one piece from first on.
        while (owed >= step && particles.count > 0 && alive > 0)
        {
            UpdateParticleModules(context, first, first + static_cast<size_t>(alive), &alive, step);
            owed -= step;
        }
        n = static_cast<size_t>(alive);
        if (!NeedsParticleSizesPerStep(modules))
            UpdateParticleSizes(context, first, first + n);
    }
    PlaceNewParticles(context, first, placeAt, n, ParticleLimitOf(system));
}
