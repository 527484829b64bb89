#include "Modules/ParticleSystem/Modules/RotationModule.h"

RotationModule::RotationModule(MemLabelId) : ParticleSystemModule(false)
{
}

void RotationModule::Reset()
{
    SetEnabled(false);
}
