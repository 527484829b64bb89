#pragma once
// The matrices and scales of a system's simulation space and emitter: the
// three scaling modes share the hierarchy's scale between the simulation
// matrix and the shape, and a custom simulation space takes another Transform.
class ParticleSystem;
class Transform;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;

// Which Transform the emitter follows: 0 its own, 2 its own inside a custom
// simulation space.
enum ParticleEmitterTransformKind : int
{
    kParticleEmitterOwnTransform = 0,
    kParticleEmitterCustomSpace = 2,
};

ParticleEmitterTransformKind GetParticleEmitterTransformKind(const ParticleSystemReadOnlyState& settings);

// localToWorld, worldToLocal, emitterToSimulation, the emitter's rotations,
// shapeScale and emitterScale from `emitter` (and the custom space when it
// is given).
void UpdateParticleEmitterTransform(ParticleSystemState& state, const ParticleSystemReadOnlyState& settings, Transform& emitter,
                                    Transform* customSpace);

// The system's own Transform and its custom space, when they resolve.
void UpdateParticleEmitterTransform(ParticleSystem& system);
