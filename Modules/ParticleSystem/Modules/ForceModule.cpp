#include "Modules/ParticleSystem/Modules/ForceModule.h"

ForceModule::ForceModule(MemLabelId) : ParticleSystemModule(false)
{
}

void ForceModule::Reset()
{
    SetEnabled(false);
}
