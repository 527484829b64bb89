#pragma once
// The main settings of a particle system that its update reads.
#include <cstdint>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector2.h"

class Transform;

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

enum ParticleSystemSimulationSpace : int32_t
{
    kParticleSimulationLocal = 0,
    kParticleSimulationWorld = 1,
    kParticleSimulationCustom = 2,
};

enum ParticleSystemRingBufferMode : int32_t
{
    kParticleRingBufferOff = 0,
    kParticleRingBufferPauseUntilReplaced = 1,
    kParticleRingBufferLoopUntilReplaced = 2,
};

struct ParticleSystemReadOnlyState
{
    explicit ParticleSystemReadOnlyState(MemLabelId label);
    // The defaults of a new system; the custom simulation transform stays.
    void Reset();
    // Without looping there is no prewarm; a looping prewarm starts at once.
    void CheckConsistency();

    MinMaxCurve startDelay; // scalars >= 0
    float lengthInSec;      // [0.05, 100000]
    float simulationSpeed;  // [0, 100]
    uint32_t randomSeed;
    bool autoRandomSeed;
    bool looping;
    bool prewarm;
    bool playOnAwake;
    bool useUnscaledTime;
    bool useRigidbodyForVelocity;
    int32_t stopAction;        // ParticleSystemStopAction
    int32_t cullingMode;       // ParticleSystemCullingMode
    int32_t moveWithTransform; // ParticleSystemSimulationSpace
    int32_t scalingMode;       // [0, 2]
    PPtr<Transform> moveWithCustomTransform;
    int32_t ringBufferMode;      // ParticleSystemRingBufferMode
    Vector2f ringBufferLoopRange; // fractions of the lifetime, each [0, 1]

    // The stored main settings, laid out directly under the component's node.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template <class TransferFunction>
void ParticleSystemReadOnlyState::Transfer(TransferFunction& transfer)
{
    // Old layouts are those of the particle system's version, whose node this is.
    TransferFloatClamped(lengthInSec, transfer, "lengthInSec", 0.05f, 100000.0f);
    TransferFloatClamped(simulationSpeed, transfer, "simulationSpeed", 0.0f, 100.0f);
    TransferIntClamped(stopAction, transfer, "stopAction", kParticleStopActionNone, kParticleStopActionCallback);
    TransferIntClamped(cullingMode, transfer, "cullingMode", kParticleCullingAutomatic, kParticleCullingAlwaysSimulate);
    TransferIntClamped(ringBufferMode, transfer, "ringBufferMode", kParticleRingBufferOff, kParticleRingBufferLoopUntilReplaced);
    transfer.Transfer(ringBufferLoopRange, "ringBufferLoopRange");
    ringBufferLoopRange.x = ClampParticleSetting(ringBufferLoopRange.x, 0.0f, 1.0f);
    ringBufferLoopRange.y = ClampParticleSetting(ringBufferLoopRange.y, 0.0f, 1.0f);
    transfer.Transfer(looping, "looping");
    transfer.Transfer(prewarm, "prewarm");
    transfer.Transfer(playOnAwake, "playOnAwake");
    transfer.Transfer(useUnscaledTime, "useUnscaledTime");
    transfer.Transfer(autoRandomSeed, "autoRandomSeed");
    transfer.Transfer(useRigidbodyForVelocity, "useRigidbodyForVelocity");
    transfer.Align();
    if (transfer.IsVersionAtMost(1))
    {
        // The delay was a plain number of seconds.
        float delay = 0.0f;
        transfer.Transfer(delay, "startDelay");
        if (WasFieldStored(transfer))
            startDelay.Reset(kMinMaxCurveScalar, delay);
        startDelay.ClampAndBuildNonNegative();
    }
    else
    {
        TransferMinMaxCurveNonNegative(startDelay, transfer, "startDelay");
    }
    transfer.Align();
    if (transfer.IsVersionAtMost(4))
    {
        // A flag: moving with the transform was the local space.
        bool local = true;
        transfer.Transfer(local, "moveWithTransform");
        if (WasFieldStored(transfer))
            moveWithTransform = local ? kParticleSimulationLocal : kParticleSimulationWorld;
    }
    else
    {
        TransferIntClamped(moveWithTransform, transfer, "moveWithTransform", kParticleSimulationLocal, kParticleSimulationCustom);
    }
    transfer.Align();
    transfer.Transfer(moveWithCustomTransform, "moveWithCustomTransform");
    if (transfer.IsVersionAtMost(1))
        scalingMode = 2; // not stored: the shape's own scale alone
    else
        TransferIntClamped(scalingMode, transfer, "scalingMode", 0, 2);
    if (transfer.IsVersionAtMost(3))
    {
        // A seed of 0 stood for an automatic one.
        int32_t seed = 0;
        transfer.Transfer(seed, "randomSeed");
        if (WasFieldStored(transfer))
        {
            randomSeed = static_cast<uint32_t>(seed);
            autoRandomSeed = seed == 0;
        }
        return;
    }
    // A seed drawn at play is not worth storing: its slot holds 0.
    int32_t seed = autoRandomSeed ? 0 : static_cast<int32_t>(randomSeed);
    transfer.Transfer(seed, "randomSeed");
    if (!autoRandomSeed)
        randomSeed = static_cast<uint32_t>(seed);
}
