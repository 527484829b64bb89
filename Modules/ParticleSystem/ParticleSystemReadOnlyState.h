#pragma once
// The main settings of a particle system that its update reads.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include "Modules/ParticleSystem/MinMaxCurve.h"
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
    transfer.Transfer(lengthInSec, "lengthInSec");
    lengthInSec = std::isnan(lengthInSec) ? 0.05f : std::clamp(lengthInSec, 0.05f, 100000.0f);
    transfer.Transfer(simulationSpeed, "simulationSpeed");
    simulationSpeed = std::isnan(simulationSpeed) ? 0.0f : std::clamp(simulationSpeed, 0.0f, 100.0f);
    transfer.Transfer(stopAction, "stopAction");
    stopAction = std::clamp<int32_t>(stopAction, kParticleStopActionNone, kParticleStopActionCallback);
    transfer.Transfer(cullingMode, "cullingMode");
    cullingMode = std::clamp<int32_t>(cullingMode, kParticleCullingAutomatic, kParticleCullingAlwaysSimulate);
    transfer.Transfer(ringBufferMode, "ringBufferMode");
    ringBufferMode = std::clamp<int32_t>(ringBufferMode, kParticleRingBufferOff, kParticleRingBufferLoopUntilReplaced);
    transfer.Transfer(ringBufferLoopRange, "ringBufferLoopRange");
    ringBufferLoopRange.x = std::isnan(ringBufferLoopRange.x) ? 0.0f : std::clamp(ringBufferLoopRange.x, 0.0f, 1.0f);
    ringBufferLoopRange.y = std::isnan(ringBufferLoopRange.y) ? 0.0f : std::clamp(ringBufferLoopRange.y, 0.0f, 1.0f);
    transfer.Transfer(looping, "looping");
    transfer.Transfer(prewarm, "prewarm");
    transfer.Transfer(playOnAwake, "playOnAwake");
    transfer.Transfer(useUnscaledTime, "useUnscaledTime");
    transfer.Transfer(autoRandomSeed, "autoRandomSeed");
    transfer.Transfer(useRigidbodyForVelocity, "useRigidbodyForVelocity");
    transfer.Align();
    transfer.Transfer(startDelay, "startDelay");
    startDelay.ClampAndBuildPositive();
    transfer.Align();
    transfer.Transfer(moveWithTransform, "moveWithTransform");
    moveWithTransform = std::clamp<int32_t>(moveWithTransform, kParticleSimulationLocal, kParticleSimulationCustom);
    transfer.Align();
    transfer.Transfer(moveWithCustomTransform, "moveWithCustomTransform");
    transfer.Transfer(scalingMode, "scalingMode");
    scalingMode = std::clamp<int32_t>(scalingMode, 0, 2);
    // A seed drawn at play is not worth storing: its slot holds 0.
    int32_t seed = autoRandomSeed ? 0 : static_cast<int32_t>(randomSeed);
    transfer.Transfer(seed, "randomSeed");
    if (!autoRandomSeed)
        randomSeed = static_cast<uint32_t>(seed);
}
