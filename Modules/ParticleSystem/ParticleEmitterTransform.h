#pragma once
// The matrices and scales of a system's simulation space and emitter: the
// three scaling modes share the hierarchy's scale between the simulation
// matrix and the shape, and a custom simulation space takes another Transform.
class ParticleSystem;
class ShapeModule;
class Transform;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;

// Which Transform the emitter follows: 0 its own, 1 that of the renderer its
// shape emits from, 2 its own inside a custom simulation space.
enum ParticleEmitterTransformKind : int
{
    kParticleEmitterOwnTransform = 0,
    kParticleEmitterShapeSource = 1,
    kParticleEmitterCustomSpace = 2,
};

ParticleEmitterTransformKind GetParticleEmitterTransformKind(const ParticleSystemReadOnlyState& settings, const ShapeModule& shape);

// The Transform of the shape's source renderer (a skinned one's root bone),
// or null when the shape has no renderer source or it does not resolve.
Transform* ResolveShapeSourceTransform(const ShapeModule& shape);

// localToWorld, worldToLocal, emitterToSimulation, the emitter's rotations,
// shapeScale and emitterScale from `emitter` (and the custom space when it
// is given). A shape source takes the whole hierarchy's scale whatever the
// scaling mode, so the particles land on the renderer as it is drawn.
void UpdateParticleEmitterTransform(ParticleSystemState& state, const ParticleSystemReadOnlyState& settings, Transform& emitter,
                                    Transform* customSpace, bool followsShapeSource = false);

// The shape's source renderer when it resolves, else the system's own
// Transform, and the custom space, when they resolve.
void UpdateParticleEmitterTransform(ParticleSystem& system);
