#include "Modules/ParticleSystem/Modules/LightsModule.h"

LightsModule::LightsModule(MemLabelId) : ParticleSystemModule(false)
{
}

void LightsModule::Reset()
{
    SetEnabled(false);
}
