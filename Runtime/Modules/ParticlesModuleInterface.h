#pragma once
// The particle system as the engine core sees it, published by the particle
// module through SetParticlesModule (ModuleInterfaces.h); null while absent.
class ParticlesModule
{
public:
    virtual ~ParticlesModule() = default;
    // Completes the pending update job of every live particle system.
    virtual void SyncAllJobs() = 0;
};
