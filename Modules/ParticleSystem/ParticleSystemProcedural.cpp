#include "Modules/ParticleSystem/ParticleSystemProcedural.h"
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/ParticleSystemEmission.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemStep.h"
#include "Runtime/Math/Matrix3x3.h"

namespace
{
constexpr uint32_t kProceduralStartSpeedSeed = 2527743459u;
// A ring buffer sets no limit; one rebuild makes no more particles than one emission may.
constexpr uint64_t kProceduralParticleLimit = 50000;

size_t RoundUpToFourLanes(size_t n)
{
    return (n + 3) & ~size_t(3);
}

bool ShapeAllowsProcedural(const ShapeModule& shape)
{
    switch (shape.type)
    {
    case kShapeCone:
    case kShapeConeVolume:
    case kShapeCircle:
    case kShapeDonut: return shape.arc.mode == kShapeModeRandom;
    case kShapeLine: return shape.radius.mode == kShapeModeRandom;
    default: return true;
    }
}

} // namespace

bool IsCurveOptimizable(const MinMaxCurve& curve)
{
    return curve.GetState() == kMinMaxCurveScalar || curve.GetState() == kMinMaxCurveTwoScalars || curve.IsOptimized();
}

bool SupportsProcedural(const ParticleSystemReadOnlyState& settings, const ParticleSystemModules& modules)
{
    if (settings.moveWithTransform != kParticleSimulationLocal || settings.stopAction != kParticleStopActionNone)
        return false;
    if (modules.emission.GetEmissionData().rateOverDistance.GetScalar() != 0.0f)
        return false;
    if (modules.externalForces.GetEnabled() || modules.clampVelocity.GetEnabled() || modules.rotationBySpeed.GetEnabled() ||
        modules.collision.GetEnabled() || modules.trigger.GetEnabled() || modules.sub.GetEnabled() || modules.noise.GetEnabled())
        return false;
    if (modules.trails.GetEnabled() && modules.trails.mode == 0)
        return false;
    const InitialModule& initial = modules.initial;
    if (initial.GetEnabled() && (initial.gravityModifier.GetState() != kMinMaxCurveScalar || std::isinf(initial.startLifetime.GetScalar())))
        return false;
    if (modules.shape.GetEnabled() && !ShapeAllowsProcedural(modules.shape))
        return false;
    // The rotation module turns its particles in closed form, and the force module's closed form takes any curve.
    const VelocityModule& velocity = modules.velocity;
    if (velocity.GetEnabled() &&
        (!IsCurveOptimizable(velocity.x) || !IsCurveOptimizable(velocity.y) || !IsCurveOptimizable(velocity.z) ||
         velocity.orbitalX.GetScalar() != 0.0f || velocity.orbitalY.GetScalar() != 0.0f || velocity.orbitalZ.GetScalar() != 0.0f ||
         velocity.radial.GetScalar() != 0.0f))
        return false;
    // The closed form moves particles at their own speed: a speed modifier
    // other than the constant 1 scales every step, which it cannot.
    const MinMaxCurve& speedModifier = velocity.speedModifier;
    if (velocity.GetEnabled() && (speedModifier.GetState() != kMinMaxCurveScalar || speedModifier.GetScalar() != 1.0f))
        return false;
    return true;
}

void RecordEmissionBatch(ParticleStepContext& context, uint64_t c, uint64_t n, float emitTime, float dt)
{
    if (n == 0)
        return;
    ParticleSystemState& state = context.state;
    uint64_t allowed = n;
    if (context.settings.ringBufferMode == kParticleRingBufferOff)
    {
        uint64_t recorded = 0;
        for (const ParticleEmissionBatch& batch : state.emissionBatches)
            recorded += batch.count;
        const uint64_t limit = uint64_t(std::max(context.modules.initial.maxNumParticles, 0));
        allowed = recorded >= limit ? 0 : std::min(n, limit - recorded);
    }
    allowed = std::min<uint64_t>(allowed, UINT32_MAX);
    if (allowed == 0)
        return;
    const uint64_t continuous = std::min(c, n);
    const uint32_t pulses = uint32_t(std::min(n - continuous, allowed));
    const uint32_t spaced = uint32_t(std::min(continuous, allowed - pulses));
    const EmissionTiming& timing = state.emissionState.timing;
    const float spacing = timing.fractionStep * dt;
    // A pulse's particles are born at the end of the step that counts them,
    // as a stepped system emits them: none of the step is theirs.
    if (pulses > 0)
        state.emissionBatches.push_back(ParticleEmissionBatch{emitTime, 0.0f, timing.fractionOffset, spacing, pulses, 0});
    if (spaced > 0)
        state.emissionBatches.push_back(ParticleEmissionBatch{emitTime, 0.0f, timing.fractionOffset, spacing, spaced, spaced});
}

void AgeEmissionBatches(ParticleSystemState& state, float step)
{
    for (ParticleEmissionBatch& batch : state.emissionBatches)
        batch.age += step;
}

void RebuildProcedural(ParticleStepContext& context)
{
    ParticleSystemState& state = context.state;
    dynamic_array<ParticleEmissionBatch>& batches = state.emissionBatches;
    if (batches.empty())
        return;
    ParticleSystemParticles& p = context.particles;
    ParticleSystemModules& modules = context.modules;
    const ParticleSystemReadOnlyState& settings = context.settings;
    const Vector3f g = ParticleGravityInSimulationSpace(context, modules.initial.gravityModifier.GetScalar());

    uint64_t total = 0;
    for (const ParticleEmissionBatch& batch : batches)
        total += batch.count;
    const uint64_t limit = std::max<uint64_t>(uint64_t(std::max(modules.initial.maxNumParticles, 0)), kProceduralParticleLimit);
    const size_t wanted = size_t(std::min(total, limit));
    // A batch's last group of four is written whole at the running count.
    p.Reserve((wanted + 4 + 31) & ~size_t(31));
    p.Resize(wanted + 4);

    // The start values of every batch's particles, one batch after the other;
    // groups of four already dead at their age are not made.
    ParticleEmitterFrame emitter;
    emitter.worldSpace = settings.moveWithTransform != kParticleSimulationLocal;
    emitter.velocity = emitter.worldSpace ? state.emitterVelocity : Vector3f(0.0f, 0.0f, 0.0f);
    if (emitter.worldSpace)
        emitter.matrix = state.emitterToSimulation;
    else
        emitter.matrix.SetIdentity();
    const float inverseLength = 1.0f / settings.lengthInSec;
    dynamic_array<size_t> starts(kMemTempAlloc);
    starts.resize_uninitialized(batches.size());
    size_t written = 0;
    for (size_t b = 0; b < batches.size(); ++b)
    {
        starts[b] = written;
        ParticleEmissionBatch batch = batches[b];
        batch.count = uint32_t(std::min<uint64_t>(batch.count, wanted - written));
        modules.initial.StartBatch(settings, p, emitter.matrix, emitter.velocity, batch, written);
    }
    if (written == 0)
    {
        p.Resize(0);
        batches.clear();
        return;
    }
    p.Resize(RoundUpToFourLanes(written));
    // Whole groups of four for the shape: the padding repeats the last particle.
    for (size_t i = written; i < size_t(p.count); ++i)
        p.CopyParticle(i, written - 1);
    if (modules.shape.GetEnabled())
    {
        Matrix3x3f matrix;
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                matrix.Get(row, column) = emitter.matrix.Get(row, column);
        const EmissionTiming noTiming;
        modules.shape.SampleShape(state, p, noTiming, matrix, 0, true, written);
    }
    if (modules.lights.GetEnabled())
        GetParticleModuleKernels().Run(ParticleModuleStage::LightsStart, context, 0, written, 0.0f, false);

    // Each particle flies its age from its birth: its start speed along its
    // direction, under the constant gravity.
    dynamic_array<uint8_t> alive(kMemTempAlloc);
    alive.resize_filled(batches.size(), 0);
    MinMaxCurve& startSpeed = modules.initial.startSpeed;
    for (size_t b = 0; b < batches.size(); ++b)
    {
        const size_t end = b + 1 < batches.size() ? starts[b + 1] : written;
        const float birth = batches[b].emitTime * inverseLength;
        for (size_t i = starts[b]; i < end; ++i)
        {
            // The age its start gave it.
            const float age = p.agePercent[i] * 0.01f / p.invStartLifetime[i];
            alive[b] |= p.agePercent[i] <= 100.0f ? 1 : 0;
            const float speed = startSpeed.Evaluate(birth, RandomFromSeed(p.randomSeed[i], kProceduralStartSpeedSeed));
            const float fall = 0.5f * age * age;
            for (int a = 0; a < 3; ++a)
            {
                const float launch = speed * p.velocity[a][i];
                p.position[a][i] += (&g.x)[a] * fall + launch * age;
                p.velocity[a][i] = (&g.x)[a] * age + launch;
            }
        }
    }
    // The linear velocity over each particle's life so far.
    if (modules.velocity.GetEnabled())
        modules.velocity.UpdateAnalytic(settings, state, p);
    p.Resize(written);
    // Records that made nothing, and those whose particles all died, are done.
    for (size_t b = batches.size(); b-- > 0;)
    {
        if (starts[b] < written && alive[b])
            continue;
        batches[b] = batches.back();
        batches.pop_back();
    }
    for (size_t i = size_t(p.count); i-- > 0;)
        while (i < size_t(p.count) && p.agePercent[i] > 100.0f)
            KillParticle(context, i);
    // The turn of each particle over its life so far.
    if (modules.rotation.GetEnabled())
        modules.rotation.IntegrateRotation(p, modules.initial.randomizeRotationDirection);
    if (modules.force.GetEnabled())
        modules.force.UpdateProcedural(settings, state, p);
    UpdateParticleSizes(context, 0, size_t(p.count));
}
