#include "Modules/ParticleSystem/Modules/TriggerModule.h"

TriggerModule::TriggerModule(MemLabelId) : ParticleSystemModule(false)
{
}

void TriggerModule::Reset()
{
    SetEnabled(false);
}
