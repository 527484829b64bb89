#include "Modules/ParticleSystem/Modules/ColorModule.h"

ColorModule::ColorModule(MemLabelId) : ParticleSystemModule(false)
{
}

void ColorModule::Reset()
{
    SetEnabled(false);
}
