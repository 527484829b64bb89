#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"

ParticleSystemReadOnlyState::ParticleSystemReadOnlyState(MemLabelId label) : startDelay(label)
{
    Reset();
}

void ParticleSystemReadOnlyState::Reset()
{
    lengthInSec = 5.0f;
    startDelay.Reset(kMinMaxCurveScalar, 0.0f);
    simulationSpeed = 1.0f;
    looping = true;
    prewarm = false;
    playOnAwake = true;
    useUnscaledTime = false;
    autoRandomSeed = true;
    cullingMode = kParticleCullingAutomatic;
    stopAction = kParticleStopActionNone;
    randomSeed = 0;
}
