#pragma once
// Which optional particle channels the settings need, and bringing the
// buffers in line with them before each update and script emission.
#include <cstdint>

struct ParticleSystemModules;
struct ParticleSystemParticles;
struct ParticleSystemState;

struct ParticleChannelNeeds
{
    bool meshRenderMode = false;
    bool initialEnabled = false;
    bool initialRotation3D = false;
    bool initialSize3D = false;
    bool shapeAlignToDirection = false;
    bool rotationEnabled = false;
    bool rotationSeparateAxes = false;
    bool rotationBySpeedEnabled = false;
    bool rotationBySpeedSeparateAxes = false;
    bool sizeEnabled = false;
    bool sizeSeparateAxes = false;
    bool sizeBySpeedEnabled = false;
    bool sizeBySpeedSeparateAxes = false;
    bool inheritVelocityOverLifetimeCurve = false; // enabled, at birth, a curve
    bool noiseEnabled = false;
    bool noiseSumStream = false;     // the renderer streams the noise sum
    bool noiseImpulseStream = false; // the renderer streams the noise impulse
    bool noiseSizeAmount = false;    // its scalar not 0
    bool variableSpeedModifier = false;
    bool trailsEnabled = false;
    bool trailsPerParticle = false;
    bool trailsSplitRibbons = false;
    bool lightsEnabled = false;
    bool customDataEnabled = false;
    int32_t customDataModes[2] = {0, 0};
};

// renderMode: the renderer's; 4 draws meshes.
ParticleChannelNeeds GatherParticleChannelNeeds(const ParticleSystemModules& modules, int32_t renderMode);

// Creates what the needs ask for; only 3D size and 3D rotation are cleared
// again, unless the state keeps them (a script set them).
void EnsureParticleChannels(ParticleSystemParticles& particles, const ParticleSystemState& state, const ParticleChannelNeeds& needs);

// No particles left: trigger lists and inside bits empty, pending procedural
// batches dropped, the cull and stop times and the ring index back at 0.
void ClearParticles(ParticleSystemParticles& particles, ParticleSystemState& state);
