#pragma once
// The sub-emitter step of one parent particle: the probability test, the
// parent's place and motion in world space, how many particles the
// sub-emitter emits, what they inherit from the parent, and the hand-over
// to the sub-emitter's emission. Runs inside the parent's update job.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Vector3.h"

class ParticleSystem;
class ParticleSystemTimeSource;
struct InheritedParticleValues;
struct ParticleEmissionState;
struct ParticleScriptRecord;
struct ParticleSubEmissionRequest;
struct ParticleSystemParticles;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;
struct ParticleSystemUpdateData;

// What a sub-emitter's particles may take over from one parent particle: its
// record as scripts read it.
ParticleScriptRecord GatherParentParticle(const ParticleSystemParticles& particles, size_t index);

// A position and velocity of the parent's simulation space in world space.
void ParentParticleToWorld(Vector3f& position, Vector3f& velocity, const ParticleSystemReadOnlyState& settings,
                           const ParticleSystemState& state);

// Fills the record's inherited values by the flags (ParticleSubEmitterInheritance).
void ApplySubEmitterInheritance(InheritedParticleValues& record, int32_t flags, const ParticleScriptRecord& parent,
                                const ParticleSystem& parentSystem, float durationValue);

// Entry `entryIndex` of the trigger type for parent particle `parentIndex`:
// births count the sub-emitter's rates and pulses over [windowStart,
// windowEnd] seconds of the parent's step (emissionValue its duration);
// the other types fire all its pulses at once, at normalized time triggerValue1.
void TriggerSubEmitter(ParticleEmissionState& random, const ParticleSystemUpdateData& data, const ParticleSystemParticles& parent,
                       int32_t type, size_t entryIndex, size_t parentIndex, float windowStart, float windowEnd, float triggerValue0,
                       float triggerValue1, float emissionValue, const ParticleSystemTimeSource& time);
// Every death entry for the dying particle.
void TriggerDeathSubEmitters(const ParticleSystemUpdateData& data, const ParticleSystemParticles& particles, size_t index,
                             const ParticleSystemTimeSource& time);

// Where the requests go: EmitFromParentParticle unless a test records them
// (null puts it back).
using ParticleSubEmissionSink = void (*)(ParticleSystem& system, const ParticleSystemUpdateData* prepared,
                                         const ParticleSubEmissionRequest& request, const ParticleSystemTimeSource& time);
void SetParticleSubEmissionSink(ParticleSubEmissionSink sink);
