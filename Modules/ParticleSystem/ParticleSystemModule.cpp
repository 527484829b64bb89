// The ParticleSystem module's entry: start-up creates the particles module
// interface and publishes it to the core; shutdown takes it back. The flag
// makes a second start-up or shutdown do nothing.
#include <new>
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"
#include "Runtime/Modules/ParticlesModuleInterface.h"

namespace
{
class ParticlesModuleImplementation final : public ParticlesModule
{
public:
    // Does nothing while the manager pointer is null, so the core can call this through the
    // published interface before the manager exists or after it is gone.
    void SyncAllJobs() override
    {
        if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
            manager->SyncAllJobs();
    }
};

ModuleFlag gParticleSystemModuleFlag;
ParticlesModuleImplementation* gParticlesModule = nullptr;
const ComponentRequirementPair kParticleSystemRequirements[] = {
    {"ParticleSystem", "Transform"},
    {"ParticleSystemRenderer", "Transform"},
    {"ParticleSystemRenderer", "Transform"},
};
ModuleDescriptor gParticleSystemDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_ParticleSystem()
{
    // Refilled with the same values on each call; the pointer handed out is to one static
    // descriptor, so callers do not own it.
    gParticleSystemDescriptor = {kParticleSystemRequirements, sizeof(kParticleSystemRequirements) / sizeof(kParticleSystemRequirements[0])};
    return &gParticleSystemDescriptor;
}

void ParticleSystemModuleStartup()
{
    if (!gParticleSystemModuleFlag.BeginStartup())
        return;
    // The block carries the label kMemParticles, and shutdown has to free it under that same
    // label.
    void* memory = AllocateMemory(sizeof(ParticlesModuleImplementation), 16, kMemParticles, 0, __FILE__, __LINE__);
    gParticlesModule = new (memory) ParticlesModuleImplementation();
    SetParticlesModule(gParticlesModule);
}

void ParticleSystemModuleShutdown()
{
    if (!gParticleSystemModuleFlag.BeginShutdown())
        return;
    // Withdrawn before the object is destroyed, so the core is not left holding a pointer to freed
    // memory.
    SetParticlesModule(nullptr);
    if (!gParticlesModule)
        return;
    // Built by placement new, so the destructor is called by hand first and the storage is freed
    // after it.
    gParticlesModule->~ParticlesModuleImplementation();
    FreeMemory(gParticlesModule, kMemParticles);
    gParticlesModule = nullptr;
}
