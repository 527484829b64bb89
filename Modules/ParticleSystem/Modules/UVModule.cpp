#include "Modules/ParticleSystem/Modules/UVModule.h"

UVModule::UVModule(MemLabelId) : ParticleSystemModule(false), tilesX(1), tilesY(1)
{
}

void UVModule::Reset()
{
    SetEnabled(false);
    tilesX = 1;
    tilesY = 1;
}
