/*
 * Sets up and releases the runtime state and per-job record that the particle modules work on, and
 * moves the cycle clock. The update record points at a system, settings and state that it never
 * frees, while its collision planes and force field references are given back in its destructor.
 * Sub-emitter entries lie in one array grouped by trigger type and are found through the per-type
 * counts.
 */
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include <algorithm>
#include "Modules/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/Allocator/MemoryManager.h"

void SeedParticleRandom(Rand& random, uint32_t seed)
{
    random.x = seed;
    // The added 1 keeps the state from being all zero: seed 0 gives x 0, y 1, z 1812433254. The
    // products wrap modulo 2^32.
    random.y = 1812433253u * random.x + 1u;
    random.z = 1812433253u * random.y + 1u;
    random.w = 1812433253u * random.z + 1u;
}

ParticleSystemState::ParticleSystemState(MemLabelId label)
    : accumulatedDt(0.0f), startDelayLeft(0.0f), playState(0), needRestart(1), stopEmitting(0), rayBudget(0), nextCollisionQuery(0),
      isSubEmitter(0),
      supportsProcedural(1), invalidateProcedural(0), refreshTransform(0), keep3DRotation(0), keep3DSize(0), culled(0),
      resetEmitterPosition(1), cullTime(0.0), stopTime(0.0), numLoops(0), emitterRotation(0.0f, 0.0f, 0.0f, 1.0f),
      previousEmitterPosition(0.0f, 0.0f, 0.0f), emitterVelocity(0.0f, 0.0f, 0.0f), shapeScale(1.0f, 1.0f, 1.0f),
      emitterScale(1.0f, 1.0f, 1.0f), hasRigidbodyVelocity(0), rigidbodyPreviousPosition(0.0f, 0.0f, 0.0f),
      rigidbodyPosition(0.0f, 0.0f, 0.0f), rigidbodyVelocity(0.0f, 0.0f, 0.0f), boundsMin(0.0f, 0.0f, 0.0f),
      boundsMax(0.0f, 0.0f, 0.0f), maxSize(0.0f), t(0.0f), ringBufferIndex(0), emissionBatches(label), collisionForces(label)
{
    localToWorld.SetIdentity();
    emitterToSimulation.SetIdentity();
    worldToLocal.SetIdentity();
    emitterRotationMatrix.SetIdentity();
    SeedParticleRandom(emissionState.random, 0);
}

ParticleSystemUpdateData::ParticleSystemUpdateData(ParticleSystem& inSystem, ParticleSystemReadOnlyState& settings,
                                                   ParticleSystemState& inState, uint32_t inFlags, float inDt)
    : system(&inSystem), readOnlyState(&settings), state(&inState), dt(inDt), flags(inFlags), subEmitters(kMemTempJobAlloc),
      triggerEntryCounts{0, 0, 0, 0, 0}, scratch(kMemTempJobAlloc), forceFields(kMemTempJobAlloc)
{
}

ParticleSystemUpdateData::~ParticleSystemUpdateData()
{
    subEmitters.clear_dealloc();
    FreeCollisionPlanes();
    ExternalForcesModule::ReleaseForceFields(forceFields);
}

void ParticleSystemUpdateData::FreeCollisionPlanes()
{
    if (collisionPlanes)
        FreeMemory(collisionPlanes, kMemTempJobAlloc);
    // Cleared after the free, so a second call, such as the destructor's, finds nothing to
    // release.
    collisionPlanes = nullptr;
    collisionPlaneCount = 0;
}

const ParticleSubEmitterJobEntry* ParticleSystemUpdateData::SubEmittersOfType(int32_t type) const
{
    size_t first = 0;
    // The counts of the lower types add up to the offset: with counts 2, 0, 3, type 2 starts at
    // entry 2. A type without entries still gets a pointer, so its count must be checked before
    // reading.
    for (int32_t t = 0; t < type; ++t)
        first += size_t(triggerEntryCounts[t]);
    return subEmitters.data() + first;
}

void AdvanceTime(ParticleSystemState& state, const ParticleSystemReadOnlyState& settings, float dt)
{
    state.t += dt;
    if (!settings.looping)
    {
        state.t = std::min(state.t, settings.lengthInSec);
        return;
    }
    // Without this exit a looping cycle of length 0 would never leave the loop below.
    if (settings.lengthInSec <= 0.0f)
    {
        state.t = 0.0f;
        return;
    }
    // A step may span several cycles: with length 5, t 4.5 and dt 11, t goes 15.5, 10.5, 5.5, 0.5
    // and numLoops gains 3.
    while (state.t >= settings.lengthInSec)
    {
        state.t -= settings.lengthInSec;
        ++state.numLoops;
    }
}
