#include "Modules/ParticleSystem/Modules/SizeModule.h"

SizeModule::SizeModule(MemLabelId) : ParticleSystemModule(false)
{
}

void SizeModule::Reset()
{
    SetEnabled(false);
}
