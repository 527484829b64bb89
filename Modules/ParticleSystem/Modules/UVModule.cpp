#include "Modules/ParticleSystem/Modules/UVModule.h"

UVModule::UVModule(MemLabelId label) : ParticleSystemModule(false), tilesX(1), tilesY(1), sprites(label)
{
}

void UVModule::Reset()
{
    SetEnabled(false);
    tilesX = 1;
    tilesY = 1;
    mode = 0;
    uvChannelMask = -1;
    flipU = flipV = 0.0f;
    spriteCount = 0;
    sprites.clear();
}
