#include "Modules/ParticleSystem/Modules/ExternalForcesModule.h"

ExternalForcesModule::ExternalForcesModule(MemLabelId) : ParticleSystemModule(false)
{
}

void ExternalForcesModule::Reset()
{
    SetEnabled(false);
}
