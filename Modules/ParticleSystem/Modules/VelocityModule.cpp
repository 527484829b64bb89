#include "Modules/ParticleSystem/Modules/VelocityModule.h"

VelocityModule::VelocityModule(MemLabelId) : ParticleSystemModule(false)
{
}

void VelocityModule::Reset()
{
    SetEnabled(false);
}
