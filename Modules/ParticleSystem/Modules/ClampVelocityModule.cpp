#include "Modules/ParticleSystem/Modules/ClampVelocityModule.h"

ClampVelocityModule::ClampVelocityModule(MemLabelId) : ParticleSystemModule(false)
{
}

void ClampVelocityModule::Reset()
{
    SetEnabled(false);
}
