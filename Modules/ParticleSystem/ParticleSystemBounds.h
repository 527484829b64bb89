#pragma once
// The box of a system's particles in its simulation space: from the live
// particles, or in procedural mode from the start speeds, lifetimes and the
// shape, grown by the particles' size.
class ParticleSystem;

// Writes the state's boundsMin and boundsMax.
void UpdateParticleSystemBounds(ParticleSystem& system);

struct AABB;

// The state's box in world space: as it is for world simulation, else carried
// by the simulation space's local-to-world matrix.
AABB ParticleSystemWorldBounds(const ParticleSystem& system);
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;
AABB ParticleSystemWorldBounds(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state);
