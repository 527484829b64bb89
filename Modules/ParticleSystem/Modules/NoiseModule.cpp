#include "Modules/ParticleSystem/Modules/NoiseModule.h"

NoiseModule::NoiseModule(MemLabelId) : ParticleSystemModule(false)
{
}

void NoiseModule::Reset()
{
    SetEnabled(false);
}
