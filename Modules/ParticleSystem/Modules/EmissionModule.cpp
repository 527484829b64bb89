#include "Modules/ParticleSystem/Modules/EmissionModule.h"

EmissionModule::EmissionModule(MemLabelId) : ParticleSystemModule(true)
{
}

void EmissionModule::Reset()
{
    SetEnabled(true);
}
