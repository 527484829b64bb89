/*
 * Advances a range of particles by one step. UpdateParticleModules ties the parts together: the
 * pre-simulation pass lets the modules change velocities and spin, SimulateParticles ages, moves,
 * kills and rotates, and the post-simulation pass handles collisions, triggers, lights, trails,
 * sizes and sub-emitters. The passes reach the modules through the current ParticleModuleKernels,
 * whose Run picks the module by stage. A kill moves the last particle into the gap and shortens
 * the arrays, so indices and ends taken before SimulateParticles may no longer hold after it.
 */
#include "Modules/ParticleSystem/ParticleSystemStep.h"
#include <algorithm>
#include "Modules/ParticleSystem/ParticleSubEmitters.h"
#include "Modules/ParticleSystem/ParticleSystemBounds.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemRendererData.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Ages are percentages, and a particle is dead above 100. The first cap sits just over that, so a
// capped particle still counts as dead; the second sits just under it, so one that waits for its
// replacement does not.
constexpr float kParticleStepDeadAge = 100.00001f;
constexpr float kParticleStepLastAge = 99.99999f;
constexpr uint32_t kParticleGravitySeedOffset = 0xE2B7C3C3u;

ParticleModuleKernels gBuiltinParticleKernels;
// Never null: SetParticleModuleKernels goes back to the built-in kernels when given null.
ParticleModuleKernels* gParticleKernels = &gBuiltinParticleKernels;

Vector3f WorldVectorInSimulationSpace(const ParticleStepContext& context, const Vector3f& v)
{
    if (context.settings.moveWithTransform == kParticleSimulationWorld)
        return v;
    return context.state.worldToLocal.MultiplyVector3(v);
}

// The initial module's step: gravity into the velocities, the per-step
// velocities cleared, the spin cleared when a rotation module rebuilds it
// (resetSpin).
void RunInitialParticleStep(ParticleStepContext& context, size_t from, size_t to, float step, bool resetSpin)
{
    ParticleSystemParticles& p = context.particles;
    MinMaxCurve& modifier = context.modules.initial.gravityModifier;
    const float t = context.state.t / context.settings.lengthInSec;
    const uint16_t mode = modifier.GetState();
    const Vector3f g = context.modules.initial.GetGravity();
    if (mode == kMinMaxCurveTwoScalars || mode == kMinMaxCurveTwoCurves)
    {
        // Each particle's own factor, the same in every step.
        const Vector3f a = WorldVectorInSimulationSpace(context, g * step);
        if (SqrMagnitude(a) > 0.0f)
            for (size_t i = from; i < to; ++i)
            {
                // Taken from the particle's own seed, not from a running generator, so it does not
                // depend on the range or the order in which particles are stepped.
                const float m = modifier.Evaluate(t, RandomFromSeed(p.randomSeed[i], kParticleGravitySeedOffset));
                p.velocity[0][i] += a.x * m;
                p.velocity[1][i] += a.y * m;
                p.velocity[2][i] += a.z * m;
            }
    }
    else if (SqrMagnitude(g) > 1e-8f)
    {
        // One change of velocity serves the whole range here: gravity of -9.81 on y, a modifier of
        // 0.5 and a step of 0.02 add -0.0981.
        const Vector3f a = WorldVectorInSimulationSpace(context, g * (modifier.Evaluate(t, 0.0f) * step));
        for (int32_t axis = 0; axis < 3; ++axis)
        {
            const float add = (&a.x)[axis];
            if (add == 0.0f)
                continue;
            float* __restrict velocity = p.velocity[axis].data();
            for (size_t i = from; i < to; ++i)
                velocity[i] += add;
        }
    }
    // These channels hold the current step's share only. They have to be empty before the other
    // modules run, or the shares of earlier steps would pile up.
    for (int32_t axis = 0; axis < 3; ++axis)
        std::fill(p.animatedVelocity[axis].begin() + from, p.animatedVelocity[axis].begin() + to, 0.0f);
    if (resetSpin && p.usesRotationalSpeed)
        for (int32_t axis = p.uses3DRotation ? 0 : 2; axis < 3; ++axis)
            std::fill(p.rotationalSpeed[axis].begin() + from, p.rotationalSpeed[axis].begin() + to, 0.0f);
}

// How a step ages particles: loopBelow > 0 loops the ages of the particles
// below it inside [loopEnd - loopBack, loopEnd).
struct ParticleAgeRule
{
    float percentPerLifetime; // 100 * step
    float cap;
    // A particle index, not a number of loops; 0 turns looping off, as no index lies below it.
    size_t loopBelow;
    float loopEnd;
    float loopBack;
};

inline float AgedParticle(float age, float inverse, size_t i, const ParticleAgeRule& rule)
{
    // With a step of 0.02 and a lifetime of 4 seconds the age grows by 2 * 0.25 = 0.5 percent. For
    // a loop range of 0.2 to 0.8, an age of 80.5 goes back by 60 to 20.5.
    float a = age + rule.percentPerLifetime * inverse;
    if (i < rule.loopBelow && a >= rule.loopEnd)
        a -= rule.loopBack;
    return std::min(a, rule.cap);
}

void AgeParticles(ParticleSystemParticles& p, size_t from, size_t to, const ParticleAgeRule& rule)
{
    float* __restrict age = p.agePercent.data();
    const float* __restrict inverse = p.invStartLifetime.data();
    for (size_t i = from; i < to; ++i)
        age[i] = AgedParticle(age[i], inverse[i], i, rule);
}

// position += (velocity + animatedVelocity) * step, times the speed
// modifier when there is one; with `age` the ageing in the same pass.
template <bool Age>
void MoveParticles(ParticleSystemParticles& p, size_t from, size_t to, float step, const ParticleAgeRule& rule)
{
    float* __restrict age = p.agePercent.data();
    const float* __restrict inverse = p.invStartLifetime.data();
    float* __restrict px = p.position[0].data();
    float* __restrict py = p.position[1].data();
    float* __restrict pz = p.position[2].data();
    const float* __restrict vx = p.velocity[0].data();
    const float* __restrict vy = p.velocity[1].data();
    const float* __restrict vz = p.velocity[2].data();
    const float* __restrict ax = p.animatedVelocity[0].data();
    const float* __restrict ay = p.animatedVelocity[1].data();
    const float* __restrict az = p.animatedVelocity[2].data();
    const float* __restrict modifier = p.usesSpeedModifier ? p.speedModifier.data() : nullptr;
    for (size_t i = from; i < to; ++i)
    {
        if constexpr (Age)
            age[i] = AgedParticle(age[i], inverse[i], i, rule);
        const float s = modifier ? modifier[i] * step : step;
        px[i] += (vx[i] + ax[i]) * s;
        py[i] += (vy[i] + ay[i]) * s;
        pz[i] += (vz[i] + az[i]) * s;
    }
}

bool ParticleTrailsFreezeDead(const ParticleSystemModules& modules)
{
    // Only trails of mode 0 that outlive their particles need this: the dead particle keeps its
    // slot, standing still, until its trail has no points left.
    return modules.trails.GetEnabled() && modules.trails.mode == 0 && !modules.trails.dieWithParticles;
}

bool ParticleTrailHoldsPoints(const ParticleSystemParticles& p, size_t i)
{
    // The capacity is tested first because the counts may not reach as far as i. The cast is for
    // the accessor only; nothing is written.
    return p.trails.GetCapacity() > i && const_cast<ParticleTrails&>(p.trails).Counts()[i] > 0;
}
} // namespace

Vector3f ParticleGravityInSimulationSpace(const ParticleStepContext& context, float scale)
{
    return WorldVectorInSimulationSpace(context, context.modules.initial.GetGravity() * scale);
}

// The range, step and flag are passed on only where a stage takes them, and the flag's meaning
// depends on the stage: for Noise it says whether the field scrolls, for the size stages whether
// an earlier one has written the sizes. Stages without a case do nothing.
void ParticleModuleKernels::Run(ParticleModuleStage stage, ParticleStepContext& context, size_t from, size_t to, float step, bool flag)
{
    ParticleSystemModules& m = context.modules;
    switch (stage)
    {
    case ParticleModuleStage::Initial:
        RunInitialParticleStep(context, from, to, step,
                               context.modules.rotation.GetEnabled() || context.modules.rotationBySpeed.GetEnabled());
        break;
    case ParticleModuleStage::ShapeLoopPositions: context.modules.shape.AdvanceLoopPositions(context.settings, context.state, step); break;
    case ParticleModuleStage::ShapeSample:
        // Does nothing unless the caller has set shapeEmission for this run. Only the 3x3 part of
        // the emitter's matrix is copied, so its translation is not handed to SampleShape here.
        if (const ParticleShapeEmission* emission = context.shapeEmission)
        {
            Matrix3x3f emitter;
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row)
                    emitter.Get(row, column) = emission->emitter->Get(row, column);
            context.modules.shape.SampleShape(context.state, context.particles, *emission->timing, emitter, from,
                                              emission->deriveAxisFromDirection, emission->count);
        }
        break;
    case ParticleModuleStage::ShapeFinishEmission: context.modules.shape.FinishEmission(); break;
    case ParticleModuleStage::ExternalForces:
        // The forces need the update record, so a context without one skips the stage even when
        // the module is enabled.
        if (context.update)
        {
            const float steps[4] = {step, step, step, step};
            m.externalForces.Update(*context.update, context.settings, context.state, ParticleSystemWorldBounds(context.settings, context.state),
                                    context.particles, from, to, steps);
        }
        break;
    case ParticleModuleStage::Velocity:
    {
        const float steps[4] = {step, step, step, step};
        context.modules.velocity.Update(context.settings, context.state, context.particles, from, to, steps);
        break;
    }
    case ParticleModuleStage::Rotation:
        context.modules.rotation.Update(context.particles, from, to, context.modules.initial.randomizeRotationDirection);
        break;
    case ParticleModuleStage::RotationBySpeed:
        context.modules.rotationBySpeed.Update(context.particles, from, to, context.modules.initial.randomizeRotationDirection);
        break;
    case ParticleModuleStage::Size: context.modules.size.Update(context.particles, from, to); break;
    case ParticleModuleStage::SizeBySpeed: context.modules.sizeBySpeed.Update(context.particles, from, to, flag); break;
    case ParticleModuleStage::Noise: m.noise.Update(context.settings, context.particles, from, to, step, flag, context.state.t); break;
    case ParticleModuleStage::InheritVelocity: m.inheritVelocity.Update(context.settings, context.state, context.particles, from, to); break;
    case ParticleModuleStage::Force: m.force.Update(context.settings, context.state, context.particles, from, to, step); break;
    case ParticleModuleStage::ClampVelocity: m.clampVelocity.Update(context.settings, context.state, context.particles, from, to, step); break;
    case ParticleModuleStage::NoiseSize: m.noise.UpdateSize(context.particles, flag, from, to); break;
    case ParticleModuleStage::CustomData: m.customData.Update(context.particles, from, to); break;
    case ParticleModuleStage::Trails: m.trails.Update(context.settings, context.state, context.particles, from, to, step); break;
    case ParticleModuleStage::ResetTrails: TrailModule::EmptyRings(context.particles, from, to); break;
    case ParticleModuleStage::Lights:
        // Sizes per axis on mesh particles take the cube root of all three.
        m.lights.Update(context.settings, context.state, context.modules, context.particles, from, to,
                        context.update && context.update->renderMode == kParticleRenderModeMesh);
        break;
    case ParticleModuleStage::LightsStart: m.lights.SelectParticles(context.particles, from, to - from); break;
    case ParticleModuleStage::Collision:
    case ParticleModuleStage::Trigger:
    case ParticleModuleStage::SubEmitters:
    {
        const float even[4] = {step, step, step, step};
        // Steps that differ per lane are used when the context carries them; otherwise the four
        // lanes share the one step.
        const float (&steps)[4] = context.laneSteps ? *context.laneSteps : even;
        if (stage == ParticleModuleStage::Collision)
            context.modules.collision.Update(context, from, to, steps);
        else if (stage == ParticleModuleStage::Trigger)
            context.modules.trigger.Update(context, from, to, steps);
        else
            context.modules.sub.Update(context, from, to, steps);
        break;
    }
    default: break;
    }
}

void SetParticleModuleKernels(ParticleModuleKernels* kernels)
{
    // The pointer is kept, not a copy of the object, so the kernels must live for as long as they
    // are set.
    gParticleKernels = kernels ? kernels : &gBuiltinParticleKernels;
}

ParticleModuleKernels& GetParticleModuleKernels()
{
    return *gParticleKernels;
}

// Picks out the modules that work with the current size while stepping. If none is active, the
// emission paths compute the sizes once after their steps instead of in each one.
bool NeedsParticleSizesPerStep(const ParticleSystemModules& m)
{
    if (m.clampVelocity.GetEnabled() && m.clampVelocity.m_Drag.GetScalar() != 0.0f && m.clampVelocity.m_MultiplyDragByParticleSize)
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
    // Done before the test for an empty range, so the loop position moves on even while there are
    // no particles to step.
    if (fullStep && m.shape.GetEnabled())
        kernels.Run(Stage::ShapeLoopPositions, context, from, to, step, false);
    if (from >= to)
    {
        // The noise field scrolls whether particles are there or not, so
        // those born later meet it where it has moved to.
        if (fullStep && m.noise.GetEnabled())
            kernels.Run(Stage::Noise, context, from, from, step, true);
        return;
    }
    kernels.Run(Stage::Initial, context, from, to, step, false);
    // The order counts: Initial has cleared the per-step velocities, the velocity modules then
    // build them up, ClampVelocity follows to limit the result, and RotationBySpeed comes after it
    // and sees the limited speed.
    const struct
    {
        Stage stage;
        bool runs;
    } order[] = {
        {Stage::ExternalForces, m.externalForces.GetEnabled()},
        {Stage::Rotation, m.rotation.GetEnabled()},
        {Stage::Velocity, m.velocity.GetEnabled()},
        {Stage::Noise, m.noise.GetEnabled()},
        {Stage::InheritVelocity, m.inheritVelocity.GetEnabled()},
        {Stage::Force, m.force.GetEnabled()},
        {Stage::ClampVelocity, m.clampVelocity.GetEnabled()},
        {Stage::RotationBySpeed, m.rotationBySpeed.GetEnabled()},
        {Stage::CustomData, m.customData.GetEnabled()},
    };
    // The noise field scrolls in full steps only.
    for (const auto& entry : order)
        if (entry.runs)
            kernels.Run(entry.stage, context, from, to, step, entry.stage == Stage::Noise && fullStep);
}

void RunParticlePostSimulationPass(ParticleStepContext& context, size_t from, size_t to, float step)
{
    ParticleModuleKernels& kernels = GetParticleModuleKernels();
    const ParticleSystemModules& m = context.modules;
    using Stage = ParticleModuleStage;
    // Kills may have left fewer particles than the caller's end.
    to = std::min(to, static_cast<size_t>(context.particles.count));
    if (m.collision.GetEnabled())
        kernels.Run(Stage::Collision, context, from, to, step, false);
    if (m.trigger.GetEnabled())
        kernels.Run(Stage::Trigger, context, from, to, step, false);
    if (m.lights.GetEnabled())
        kernels.Run(Stage::Lights, context, from, to, step, false);
    // If trails are off or of another mode but ring storage is still there, the rings are emptied,
    // so that old points do not show up when trails come back.
    if (m.trails.GetEnabled() && m.trails.mode == 0)
        kernels.Run(Stage::Trails, context, from, to, step, false);
    else if (context.particles.trails.GetCapacity() > 0)
        kernels.Run(Stage::ResetTrails, context, from, to, step, false);
    // The stages above have run by now, so sizes written here serve the sub-emitters and the next
    // step.
    if (NeedsParticleSizesPerStep(m))
        UpdateParticleSizes(context, from, to);
    if (m.sub.GetEnabled())
        kernels.Run(Stage::SubEmitters, context, from, to, step, false);
}

void UpdateParticleSizes(ParticleStepContext& context, size_t from, size_t to)
{
    ParticleModuleKernels& kernels = GetParticleModuleKernels();
    const ParticleSystemModules& m = context.modules;
    // False for the first enabled stage and true for those after it: with Size off and the other
    // two on, SizeBySpeed gets false and NoiseSize true. With none enabled nothing is written, and
    // the start sizes stay in use.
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

void TriggerParticleDeath(ParticleStepContext& context, size_t index)
{
    // Both pointers are optional in the context; without them, or without a death entry, a death
    // triggers nothing.
    if (context.update && context.time && context.update->triggerEntryCounts[kSubEmitterDeath] > 0)
        TriggerDeathSubEmitters(*context.update, context.particles, index, *context.time);
}

void KillParticle(ParticleStepContext& context, size_t index)
{
    // Comes first, while the slot still holds the dying particle; the copy below overwrites it
    // with the last one. The count must be at least 1, or the index of the last particle would
    // wrap around.
    TriggerParticleDeath(context, index);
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
    const bool freezeDead = ParticleTrailsFreezeDead(context.modules);
    // Particles loop in the loop mode only, and only those below the particle limit; any beyond it
    // age to death.
    const ParticleAgeRule ageRule{100.0f * step, cap, ring == kParticleRingBufferLoopUntilReplaced ? maxParticles : 0, loopEnd, loopBack};
    // Here ageing must come first and by itself: the particles it brings above 100 have their
    // velocities cleared before the move, so they stay where they died while their trails last.
    if (freezeDead)
    {
        AgeParticles(p, from, to, ageRule);
        for (size_t i = from; i < to; ++i)
            if (p.agePercent[i] > 100.0f)
                for (int32_t axis = 0; axis < 3; ++axis)
                    p.velocity[axis][i] = p.animatedVelocity[axis][i] = 0.0f;
        MoveParticles<false>(p, from, to, step, ageRule);
    }
    else
    {
        MoveParticles<true>(p, from, to, step, ageRule);
    }
    // In the pause mode the cap keeps ages below 100, so there is nothing to scan for.
    if (ring != kParticleRingBufferPauseUntilReplaced)
    {
        // Rounded down to a group of four, so with a limit of 10 the scan goes down to 8; the test
        // against maxParticles in the inner loop keeps 8 and 9 alive.
        const size_t scanFrom = ring == kParticleRingBufferLoopUntilReplaced ? std::max(from, maxParticles / 4 * 4) : from;
        // From the end backwards: the particle moved into a slot comes from
        // behind it and is examined there too.
        const float* age = p.agePercent.data();
        for (size_t i = std::min(to, static_cast<size_t>(p.count)); i-- > scanFrom;)
        {
            if (!(age[i] > 100.0f))
                continue;
            while (i < static_cast<size_t>(p.count) && p.agePercent[i] > 100.0f &&
                   (ring != kParticleRingBufferLoopUntilReplaced || i >= maxParticles) && !(freezeDead && ParticleTrailHoldsPoints(p, i)))
            {
                KillParticle(context, i);
                // Counts down the particles the caller still has, not up the kills;
                // EmitFromParentParticle reads its survivors from it. It stops at 0 and may be
                // null.
                if (killCount && *killCount > 0)
                    --*killCount;
            }
            // KillParticle resizes the arrays, so the pointer is fetched again.
            age = p.agePercent.data();
        }
    }
    // Handed back through the reference: the post-simulation pass that follows must not reach past
    // the survivors.
    to = std::min(to, static_cast<size_t>(p.count));
    // After the kills, so only particles still there are turned; without 3D rotation that is axis
    // 2 alone.
    if (p.usesRotationalSpeed)
        for (int32_t axis = p.uses3DRotation ? 0 : 2; axis < 3; ++axis)
            for (size_t i = from; i < to; ++i)
                p.rotation[axis][i] += p.rotationalSpeed[axis][i] * step;
}

void UpdateParticleModules(ParticleStepContext& context, size_t from, size_t to, int64_t* killCount, float step)
{
    // A full step, so the noise field scrolls and the shape's loop position advances.
    RunParticlePreSimulationPass(context, from, to, step, true);
    SimulateParticles(context, from, to, step, killCount);
    RunParticlePostSimulationPass(context, from, to, step);
}
