#include "Modules/ParticleSystem/Modules/CustomDataModule.h"

CustomDataModule::CustomDataModule(MemLabelId) : ParticleSystemModule(false)
{
}

void CustomDataModule::Reset()
{
    SetEnabled(false);
}
