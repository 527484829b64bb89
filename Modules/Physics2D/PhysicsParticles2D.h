#pragma once
// Particles against a 2D scene's colliders. The collision query gathers the
// candidate fixtures once for all particles of the call, then tests blocks
// of four particles against them with box tests, so the exact sweep (a
// circle of the particle's radius from its previous to its current position,
// by time of impact) runs only where a lane's box meets a candidate's. The
// queries only read the world: particle jobs of several systems may run them
// at once while no step, sync or fixture change runs.
#include <cstddef>
#include <cstdint>

class Component;
class PhysicsScene2D;
struct ParticleCollisionBlock2D;
struct ParticleCollisionForce;
struct ParticleCollisionOutput2D;
struct ParticleCollisionParameters2D;
struct ParticleTriggerBlock2D;

// Nothing for a missing or empty scene or at most 0 collision shapes.
void FindParticleCollisions2D(const PhysicsScene2D* scene, const float* stepLanes, const ParticleCollisionBlock2D* blocks, size_t blockCount,
                              int32_t particleCount, const ParticleCollisionParameters2D& parameters, ParticleCollisionOutput2D& output);
// A lane is inside when its previous position lies in a non-trigger
// collider or its path crosses one; every lane counts, padding included.
void FindParticlesInside2D(ParticleTriggerBlock2D* blocks, size_t blockCount, Component* const* colliders, int32_t colliderCount);
// Main thread: each force wakes its dynamic body and pushes it at the point; other bodies are skipped.
void ApplyParticleForces2D(const ParticleCollisionForce* forces, size_t count);

