/*
 * Fires sub-emitters for one parent particle at a time. TriggerSubEmitter decides whether an entry
 * fires, counts what it emits, gathers what is inherited and passes one or two requests to the
 * current sink. TriggerDeathSubEmitters runs it for each death entry with a fresh generator. A
 * request points at locals of TriggerSubEmitter, so a sink must be done with it, or have copied
 * what it needs, before it returns.
 */
#include "Modules/ParticleSystem/ParticleSubEmitters.h"
#include "Modules/ParticleSystem/ParticleRecordLifetime.h"
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemScriptEmission.h"

namespace
{
// Added to the parent's seed for the probability draw of every sub-emitter.
constexpr uint32_t kSubEmitterProbabilitySeed = 1520730008u;

// One sink shared by all systems, held in a plain pointer without a lock, so it has to be set
// while no update is triggering sub-emitters.
ParticleSubEmissionSink gSubEmissionSink = &EmitFromParentParticle;
} // namespace

void SetParticleSubEmissionSink(ParticleSubEmissionSink sink)
{
    gSubEmissionSink = sink ? sink : &EmitFromParentParticle;
}

ParticleScriptRecord GatherParentParticle(const ParticleSystemParticles& p, size_t i)
{
    ParticleScriptRecord record;
    ReadParticleRecords(p, &record, 1, i);
    return record;
}

// Systems that simulate in world space already hold world values and are left alone. Otherwise the
// position goes through the point transform and the velocity through the vector transform.
void ParentParticleToWorld(Vector3f& position, Vector3f& velocity, const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state)
{
    if (settings.moveWithTransform == kParticleSimulationWorld)
        return;
    position = state.localToWorld.MultiplyPoint3(position);
    velocity = state.localToWorld.MultiplyVector3(velocity);
}

// A flag that is not set leaves its field as the caller initialised it. The flags are independent,
// so they may be combined freely.
void ApplySubEmitterInheritance(InheritedParticleValues& record, int32_t flags, const ParticleScriptRecord& parent,
                                const ParticleSystem& parentSystem, float durationValue)
{
    const ParticleSystemModules& modules = parentSystem.GetModules();
    if (flags & kSubEmitterInheritColor)
    {
        // The parent's colour as its colour modules show it now.
        uint32_t color = parent.color;
        if (modules.color.GetEnabled())
            modules.color.EvaluateSingleParticle(parent, color);
        // Works on the colour the previous module left, so the two effects add up in this order.
        if (modules.colorBySpeed.GetEnabled())
            modules.colorBySpeed.EvaluateSingleParticle(parent, color);
        record.color = color;
    }
    if (flags & kSubEmitterInheritSize)
    {
        // The parent's size as its size modules make it now.
        Vector3f size = parent.startSize;
        if (modules.size.GetEnabled())
            modules.size.EvaluateSingleParticle(parent, true, size);
        if (modules.sizeBySpeed.GetEnabled())
            modules.sizeBySpeed.EvaluateSingleParticle(parent, true, size);
        // Without 3D size only x counts; y and z are replaced by it even if a size module changed
        // them.
        record.size = (parent.flags & kParticleRecord3DSize) ? size : Vector3f(size.x, size.x, size.x);
    }
    if (flags & kSubEmitterInheritRotation)
    {
        record.rotation = parent.rotation;
        record.axisOfRotation = parent.axisOfRotation;
    }
    // The time the parent has left, not its full lifetime: a parent with 2 of 5 s left passes on
    // 2.
    if (flags & kSubEmitterInheritLifetime)
        record.lifetime = parent.remainingLifetime;
    if (flags & kSubEmitterInheritDuration)
        record.time = durationValue;
}

void TriggerSubEmitter(ParticleEmissionState& random, const ParticleSystemUpdateData& data, const ParticleSystemParticles& parent,
                       int32_t type, size_t entryIndex, size_t parentIndex, float windowStart, float windowEnd, float triggerValue0,
                       float triggerValue1, float emissionValue, const ParticleSystemTimeSource& time)
{
    const ParticleSubEmitterJobEntry& entry = data.SubEmittersOfType(type)[entryIndex];
    if (!entry.system)
        return;
    // The draw depends only on the parent's seed. A birth entry with an unchanged probability
    // therefore decides the same way in each step of that particle, and entries of equal
    // probability fire together. A probability of 0, below 0 or NaN never fires.
    const uint32_t seed = parent.randomSeed[parentIndex];
    // A probability of 1 always fires: no draw exceeds 1.
    if (!(entry.probability > 0.0f) || !(entry.probability >= RandomFromSeed(seed, kSubEmitterProbabilitySeed)))
        return;

    const size_t i = parentIndex;
    Vector3f position(parent.position[0][i], parent.position[1][i], parent.position[2][i]);
    // The motion handed on includes what the modules add on top of the particle's own velocity.
    Vector3f velocity(parent.velocity[0][i] + parent.animatedVelocity[0][i], parent.velocity[1][i] + parent.animatedVelocity[1][i],
                      parent.velocity[2][i] + parent.animatedVelocity[2][i]);
    ParentParticleToWorld(position, velocity, *data.readOnlyState, *data.state);

    ParticleSystem& sub = *entry.system;
    EmissionModule& emission = sub.GetModules().emission;
    uint64_t distanceCount = 0, continuous = 0, total = 0;
    // Holds the generator as it stands between the two counts, so the distance request continues
    // from there and the time request from the state after both.
    ParticleEmissionState afterDistance = random;
    if (type == kSubEmitterBirth)
    {
        const float dt = windowEnd - windowStart;
        distanceCount = emission.CountOverDistance(random, velocity, windowStart, windowEnd, dt, emissionValue);
        afterDistance = random;
        total = emission.CountOverTime(random, continuous, windowStart, windowEnd, emissionValue);
    }
    else if (emission.GetEmissionData().burstCount != 0)
    {
        total = emission.CountPulsesAtOnce(random, triggerValue1);
    }
    // Leaves before the parent's record is gathered and its modules evaluated, work that is needed
    // only when something is emitted.
    if (distanceCount == 0 && total == 0)
        return;

    InheritedParticleValues inherited;
    if (entry.inheritFlags != 0)
        ApplySubEmitterInheritance(inherited, entry.inheritFlags, GatherParentParticle(parent, i), *data.system, triggerValue1);
    // Passed on whatever the flags say, even when nothing else is inherited.
    inherited.randomSeed = seed;

    ParticleSubEmissionRequest request{};
    request.position = position;
    request.velocity = velocity;
    request.inherited = &inherited;
    request.dtEmit = windowEnd - windowStart;
    request.normStart = triggerValue0;
    request.normEnd = triggerValue1;
    request.parentAccumulatedDt = data.state->accumulatedDt;
    // Distance emission goes first, and its whole count is given as continuous. The same request
    // is then reused, so both share place, motion and inherited values.
    if (distanceCount > 0)
    {
        request.emissionState = &afterDistance;
        request.n = request.c = distanceCount;
        gSubEmissionSink(sub, entry.data, request, time);
    }
    if (total > 0)
    {
        request.emissionState = &random;
        request.n = total;
        // Stays 0 for pulses fired at once, since only the birth branch fills it.
        request.c = continuous;
        gSubEmissionSink(sub, entry.data, request, time);
    }
}

void TriggerDeathSubEmitters(const ParticleSystemUpdateData& data, const ParticleSystemParticles& particles, size_t index,
                             const ParticleSystemTimeSource& time)
{
    const int32_t count = data.triggerEntryCounts[kSubEmitterDeath];
    for (int32_t entry = 0; entry < count; ++entry)
    {
        // Each death draws from its own generator, seeded from the parent's
        // emission generator and the particle, so that it repeats.
        ParticleEmissionState random;
        SeedParticleRandom(random.random, data.state->emissionState.random.x + particles.randomSeed[index]);
        // The window is empty and both trigger values are 1, so an entry that inherits duration
        // receives 1.
        TriggerSubEmitter(random, data, particles, kSubEmitterDeath, size_t(entry), index, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, time);
    }
}
