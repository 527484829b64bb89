#include "Modules/ParticleSystem/Modules/InheritVelocityModule.h"

InheritVelocityModule::InheritVelocityModule(MemLabelId) : ParticleSystemModule(false)
{
}

void InheritVelocityModule::Reset()
{
    SetEnabled(false);
}
