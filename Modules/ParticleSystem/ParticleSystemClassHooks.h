#pragma once
// What the particle system class sets up once at start-up and takes down at
// clean-up: the old field name, the manager, the animation binding, the
// transform interests, the mesh messages, the player-loop entries and the
// after-scene-load update.
#include <cstdint>

class ParticleSystem;
class ParticleSystemRenderer;

void InitializeParticleSystemClass();
void CleanupParticleSystemClass();

// The two transform interests, -1 while not registered.
int32_t GetParticleSystemTRSInterest();
int32_t GetParticleSystemHierarchyInterest();
// Turns both interests of the system's Transform on or off.
void SetParticleTransformInterest(ParticleSystem& system, bool on);
// The renderer on the system's game object; null without one.
ParticleSystemRenderer* ParticleRendererOf(const ParticleSystem& system);

// The player-loop entries.
void ParticleSystemBeginUpdateAll();
void ParticleSystemEndUpdateAll();
