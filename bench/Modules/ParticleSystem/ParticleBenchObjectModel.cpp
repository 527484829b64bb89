/*
 * Starts the object model on the first call and gives later callers the remembered result, so
 * benchmarks may ask in any order.
 */
#include "bench/Modules/ParticleSystem/ParticleBenchObjectModel.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/ObjectModelStart.h"

bool StartParticleBenchObjectModel()
{
    // A failed start is remembered too and not tried again.
    static const bool started = [] {
        InitializeBaseObjectModule();
        return StartObjectModelClasses() && GetParticleSystemManagerPtr() != nullptr;
    }();
    return started;
}
