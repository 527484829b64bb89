#include "Modules/ParticleSystem/Modules/ExternalForcesModule.h"

ExternalForcesModule::ExternalForcesModule(MemLabelId) : ParticleSystemModule(false)
{
}

void ExternalForcesModule::Reset()
{
    SetEnabled(false);
}

void ExternalForcesModule::ReleaseForceFields(dynamic_array<ParticleForceFieldEntry>& fields)
{
    // Nothing gathers fields yet, so no entry holds a reference to drop.
    fields.clear_dealloc();
}
