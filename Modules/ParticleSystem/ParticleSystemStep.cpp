#include "Modules/ParticleSystem/ParticleSystemStep.h"
#include <algorithm>
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"

namespace
{
constexpr float kParticleStepDeadAge = 100.00001f;
constexpr float kParticleStepLastAge = 99.99999f;
constexpr uint32_t kParticleGravitySeedOffset = 0xE2B7C3C3u;

ParticleModuleKernels gBuiltinParticleKernels;
ParticleModuleKernels* gParticleKernels = &gBuiltinParticleKernels;

// Without a physics world the particles fall at the standard gravity.
Vector3f ParticleGravityInSimulationSpace(const ParticleStepContext& context, float scale)
{
    const Vector3f g(0.0f, -9.81f * scale, 0.0f);
    if (context.settings.moveWithTransform == kParticleSimulationWorld)
        return g;
    return context.state.worldToLocal.MultiplyVector3(g);
}

// The initial module's step: gravity into the velocities, the per-step
// velocities cleared, the spin cleared when a rotation module rebuilds it.
void RunInitialParticleStep(ParticleStepContext& context, size_t from, size_t to, float step)
{
    ParticleSystemParticles& p = context.particles;
    MinMaxCurve& modifier = context.modules.initial.gravityModifier;
    if (modifier.GetScalar() != 0.0f)
    {
        const float t = context.state.t / context.settings.lengthInSec;
        const uint16_t mode = modifier.GetState();
        if (mode == kMinMaxCurveTwoScalars || mode == kMinMaxCurveTwoCurves)
        {
            const Vector3f a = ParticleGravityInSimulationSpace(context, step);
            for (size_t i = from; i < to; ++i)
            {
                const float m = modifier.Evaluate(t, RandomFromSeed(p.randomSeed[i] + kParticleGravitySeedOffset));
                p.velocity[0][i] += a.x * m;
                p.velocity[1][i] += a.y * m;
                p.velocity[2][i] += a.z * m;
            }
        }
        else
        {
            const Vector3f a = ParticleGravityInSimulationSpace(context, step * modifier.Evaluate(t, 0.0f));
            for (size_t i = from; i < to; ++i)
            {
                p.velocity[0][i] += a.x;
                p.velocity[1][i] += a.y;
                p.velocity[2][i] += a.z;
            }
        }
    }
    for (int32_t axis = 0; axis < 3; ++axis)
        std::fill(p.animatedVelocity[axis].begin() + from, p.animatedVelocity[axis].begin() + to, 0.0f);
    const bool resetSpin = context.modules.rotation.GetEnabled() || context.modules.rotationBySpeed.GetEnabled();
    if (resetSpin && p.usesRotationalSpeed)
        for (int32_t axis = p.uses3DRotation ? 0 : 2; axis < 3; ++axis)
            std::fill(p.rotationalSpeed[axis].begin() + from, p.rotationalSpeed[axis].begin() + to, 0.0f);
}

bool ParticleTrailsFreezeDead(const ParticleSystemModules& modules)
{
    return modules.trails.GetEnabled() && modules.trails.mode == 0 && !modules.trails.dieWithParticles;
}

bool ParticleTrailHoldsPoints(const ParticleSystemParticles& p, size_t i)
{
    return p.trails.GetCapacity() > i && const_cast<ParticleTrails&>(p.trails).Counts()[i] > 0;
}
} // namespace

void ParticleModuleKernels::Run(ParticleModuleStage stage, ParticleStepContext& context, size_t from, size_t to, float step, bool)
{
    if (stage == ParticleModuleStage::Initial)
        RunInitialParticleStep(context, from, to, step);
}

void SetParticleModuleKernels(ParticleModuleKernels* kernels)
{
    gParticleKernels = kernels ? kernels : &gBuiltinParticleKernels;
}

ParticleModuleKernels& GetParticleModuleKernels()
{
    return *gParticleKernels;
}

bool NeedsParticleSizesPerStep(const ParticleSystemModules& m)
{
    if (m.clampVelocity.GetEnabled() && m.clampVelocity.dragScalar != 0.0f && m.clampVelocity.multiplyDragByParticleSize)
        return true;
    if (m.collision.GetEnabled())
        return true;
    if (m.lights.GetEnabled() && m.lights.sizeAffectsRange)
        return true;
    if (m.trails.GetEnabled() && m.trails.sizeAffectsLifetime)
        return true;
    return m.trigger.GetEnabled();
}

void RunParticlePreSimulationPass(ParticleStepContext& context, size_t from, size_t to, float step, bool fullStep)
{
    ParticleModuleKernels& kernels = GetParticleModuleKernels();
    const ParticleSystemModules& m = context.modules;
    using Stage = ParticleModuleStage;
    if (fullStep && m.shape.GetEnabled())
        kernels.Run(Stage::ShapeLoopPositions, context, from, to, step, false);
    if (from >= to)
        return;
    kernels.Run(Stage::Initial, context, from, to, step, false);
    const struct
    {
        Stage stage;
        bool runs;
    } order[] = {
        {Stage::ExternalForces, m.externalForces.GetEnabled()},
        {Stage::Rotation, m.rotation.GetEnabled()},
        {Stage::Velocity, m.velocity.GetEnabled()},
        {Stage::Noise, fullStep && m.noise.GetEnabled()},
        {Stage::InheritVelocity, m.inheritVelocity.GetEnabled()},
        {Stage::Force, m.force.GetEnabled()},
        {Stage::ClampVelocity, m.clampVelocity.GetEnabled()},
        {Stage::RotationBySpeed, m.rotationBySpeed.GetEnabled()},
        {Stage::CustomData, m.customData.GetEnabled()},
    };
    for (const auto& entry : order)
        if (entry.runs)
            kernels.Run(entry.stage, context, from, to, step, false);
}

void RunParticlePostSimulationPass(ParticleStepContext& context, size_t from, size_t to, float step)
{
    ParticleModuleKernels& kernels = GetParticleModuleKernels();
    const ParticleSystemModules& m = context.modules;
    using Stage = ParticleModuleStage;
    to = std::min(to, static_cast<size_t>(context.particles.count));
    if (m.collision.GetEnabled())
        kernels.Run(Stage::Collision, context, from, to, step, false);
    if (m.trigger.GetEnabled())
        kernels.Run(Stage::Trigger, context, from, to, step, false);
    if (m.lights.GetEnabled())
        kernels.Run(Stage::Lights, context, from, to, step, false);
    if (m.trails.GetEnabled() && m.trails.mode == 0)
        kernels.Run(Stage::Trails, context, from, to, step, false);
    else if (context.particles.trails.GetCapacity() > 0)
        kernels.Run(Stage::ResetTrails, context, from, to, step, false);
    if (NeedsParticleSizesPerStep(m))
        UpdateParticleSizes(context, from, to);
    if (m.sub.GetEnabled())
        kernels.Run(Stage::SubEmitters, context, from, to, step, false);
}

void UpdateParticleSizes(ParticleStepContext& context, size_t from, size_t to)
{
    ParticleModuleKernels& kernels = GetParticleModuleKernels();
    const ParticleSystemModules& m = context.modules;
    bool written = false;
    const std::pair<ParticleModuleStage, bool> order[] = {
        {ParticleModuleStage::Size, m.size.GetEnabled()},
        {ParticleModuleStage::SizeBySpeed, m.sizeBySpeed.GetEnabled()},
        {ParticleModuleStage::NoiseSize, m.noise.GetEnabled()},
    };
    for (const auto& [stage, runs] : order)
    {
        if (!runs)
            continue;
        kernels.Run(stage, context, from, to, 0.0f, written);
        written = true;
    }
}

void KillParticle(ParticleStepContext& context, size_t index)
{
    ParticleSystemParticles& p = context.particles;
    const size_t last = static_cast<size_t>(p.count) - 1;
    p.CopyParticle(index, last);
    p.Resize(last);
}

void SimulateParticles(ParticleStepContext& context, size_t from, size_t& to, float step, int64_t* killCount)
{
    ParticleSystemParticles& p = context.particles;
    const ParticleSystemReadOnlyState& settings = context.settings;
    const int32_t ring = settings.ringBufferMode;
    const size_t maxParticles = static_cast<size_t>(std::max(context.modules.initial.maxNumParticles, 0));
    const float cap = ring == kParticleRingBufferPauseUntilReplaced ? kParticleStepLastAge : kParticleStepDeadAge;
    const float loopEnd = 100.0f * settings.ringBufferLoopRange.y;
    const float loopBack = 100.0f * (settings.ringBufferLoopRange.y - settings.ringBufferLoopRange.x);
    float* age = p.agePercent.data();
    const float* inverse = p.invStartLifetime.data();
    for (size_t i = from; i < to; ++i)
    {
        float a = age[i] + 100.0f * step * inverse[i];
        if (ring == kParticleRingBufferLoopUntilReplaced && i < maxParticles && a >= loopEnd)
            a -= loopBack;
        age[i] = std::min(a, cap);
    }
    const bool freezeDead = ParticleTrailsFreezeDead(context.modules);
    if (freezeDead)
        for (size_t i = from; i < to; ++i)
            if (age[i] > 100.0f)
                for (int32_t axis = 0; axis < 3; ++axis)
                    p.velocity[axis][i] = p.animatedVelocity[axis][i] = 0.0f;
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        float* position = p.position[axis].data();
        const float* velocity = p.velocity[axis].data();
        const float* animated = p.animatedVelocity[axis].data();
        if (p.usesSpeedModifier)
        {
            const float* modifier = p.speedModifier.data();
            for (size_t i = from; i < to; ++i)
                position[i] += (velocity[i] + animated[i]) * modifier[i] * step;
        }
        else
        {
            for (size_t i = from; i < to; ++i)
                position[i] += (velocity[i] + animated[i]) * step;
        }
    }
    if (ring != kParticleRingBufferPauseUntilReplaced)
    {
        const size_t scanFrom = ring == kParticleRingBufferLoopUntilReplaced ? std::max(from, maxParticles / 4 * 4) : from;
        // From the end backwards: the particle moved into a slot comes from
        // behind it and is examined there too.
        for (size_t i = to; i-- > scanFrom;)
        {
            if (i >= static_cast<size_t>(p.count))
                continue;
            while (i < static_cast<size_t>(p.count) && p.agePercent[i] > 100.0f &&
                   (ring != kParticleRingBufferLoopUntilReplaced || i >= maxParticles) && !(freezeDead && ParticleTrailHoldsPoints(p, i)))
            {
                KillParticle(context, i);
                if (killCount && *killCount > 0)
                    --*killCount;
            }
        }
    }
    to = std::min(to, static_cast<size_t>(p.count));
    if (p.usesRotationalSpeed)
        for (int32_t axis = p.uses3DRotation ? 0 : 2; axis < 3; ++axis)
            for (size_t i = from; i < to; ++i)
                p.rotation[axis][i] += p.rotationalSpeed[axis][i] * step;
}

void UpdateParticleModules(ParticleStepContext& context, size_t from, size_t to, int64_t* killCount, float step)
{
    RunParticlePreSimulationPass(context, from, to, step, true);
    SimulateParticles(context, from, to, step, killCount);
    RunParticlePostSimulationPass(context, from, to, step);
}
