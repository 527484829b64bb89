/*
 * Gives a particle system's main settings their defaults and settles looping, prewarm and start
 * delay against one another.
 */
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"

// Reset does not touch moveWithCustomTransform, so it gets its initial value here.
ParticleSystemReadOnlyState::ParticleSystemReadOnlyState(MemLabelId label) : startDelay(label), moveWithCustomTransform()
{
    startDelay.Reset(kMinMaxCurveScalar, 1.0f);
    Reset();
}

void ParticleSystemReadOnlyState::Reset()
{
    startDelay.Reset(kMinMaxCurveScalar, 0.0f);
    lengthInSec = 5.0f;
    simulationSpeed = 1.0f;
    randomSeed = 0;
    autoRandomSeed = true;
    looping = true;
    prewarm = false;
    playOnAwake = true;
    useUnscaledTime = false;
    useRigidbodyForVelocity = true;
    stopAction = kParticleStopActionNone;
    cullingMode = kParticleCullingAutomatic;
    moveWithTransform = kParticleSimulationLocal;
    scalingMode = 1;
    ringBufferMode = kParticleRingBufferOff;
    ringBufferLoopRange = Vector2f(0.0f, 1.0f);
}

void ParticleSystemReadOnlyState::CheckConsistency()
{
    // Prewarm clears the delay only while looping is on, so a system that does not loop keeps its
    // start delay.
    if (!looping)
        prewarm = false;
    else if (prewarm)
        startDelay.Reset(kMinMaxCurveScalar, 0.0f);
}
