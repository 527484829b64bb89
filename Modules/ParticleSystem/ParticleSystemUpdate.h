#pragma once
// The body of one system's update job: the emitter velocity, the channels,
// emission over distance, the simulation steps with their emission, and the
// release of the shapes' emission data.
#include <cstdint>

class ParticleSystem;
class ParticleSystemTimeSource;
struct ParticleSystemState;
struct ParticleSystemUpdateData;

// (position - previous) / dt, or from the rigidbody's motion when it has one;
// with dt at most 0.0001 the velocity stays.
void UpdateParticleEmitterVelocity(ParticleSystemState& state, float dt);

void UpdateParticleSystem(ParticleSystemUpdateData& data, uint64_t rayBudget, const ParticleSystemTimeSource& time);
