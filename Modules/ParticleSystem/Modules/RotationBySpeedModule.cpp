#include "Modules/ParticleSystem/Modules/RotationBySpeedModule.h"

RotationBySpeedModule::RotationBySpeedModule(MemLabelId) : ParticleSystemModule(false)
{
}

void RotationBySpeedModule::Reset()
{
    SetEnabled(false);
}
