#pragma once
// Which sizes particle geometry is drawn with.
struct ParticleSystemModules;
struct ParticleSystemParticles;

// Whether a size module (or the noise's size amount) writes the current
// sizes the quads are drawn with; without one they are the start sizes.
bool ParticleSizesWrittenByModules(const ParticleSystemParticles& particles, const ParticleSystemModules& modules);
