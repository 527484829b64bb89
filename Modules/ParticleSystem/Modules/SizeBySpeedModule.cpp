#include "Modules/ParticleSystem/Modules/SizeBySpeedModule.h"

SizeBySpeedModule::SizeBySpeedModule(MemLabelId) : ParticleSystemModule(false)
{
}

void SizeBySpeedModule::Reset()
{
    SetEnabled(false);
}
