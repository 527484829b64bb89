#pragma once
// The main settings of a particle system that its update reads.
#include <cstdint>
#include "Modules/ParticleSystem/MinMaxCurve.h"

enum ParticleSystemStopAction : int32_t
{
    kParticleStopActionNone = 0,
    kParticleStopActionDisable = 1,
    kParticleStopActionDestroy = 2,
    kParticleStopActionCallback = 3,
};

enum ParticleSystemCullingMode : int32_t
{
    kParticleCullingAutomatic = 0,
    kParticleCullingPauseAndCatchup = 1,
    kParticleCullingPause = 2,
    kParticleCullingAlwaysSimulate = 3,
};

struct ParticleSystemReadOnlyState
{
    explicit ParticleSystemReadOnlyState(MemLabelId label);
    // The defaults of a new system.
    void Reset();

    float lengthInSec;
    MinMaxCurve startDelay;
    float simulationSpeed; // [0, 100]
    bool looping;
    bool prewarm;
    bool playOnAwake;
    bool useUnscaledTime;
    bool autoRandomSeed;
    int32_t cullingMode;
    int32_t stopAction;
    uint32_t randomSeed;
};
