#pragma once
// Where a system's emitter velocity comes from when it moves with a rigid
// body: a 3D Rigidbody on its game object or a parent first (none when it is
// kinematic), else a Rigidbody2D there (none when kinematic), asked through
// the physics modules' interfaces. Without a body's velocity the emitter's
// velocity is its transform's motion.
class ParticleSystem;

// Once per update on the main thread. Clears hasRigidbodyVelocity unless
// the world plays, useRigidbodyForVelocity is set and a moving body is
// found; with one, its velocity and its position now and at the last
// update (its position now on the first update and after a reset).
void UpdateParticleRigidbodyVelocitySource(ParticleSystem& system, bool worldPlaying);
