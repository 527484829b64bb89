#include "Modules/ParticleSystem/Modules/ColorBySpeedModule.h"

ColorBySpeedModule::ColorBySpeedModule(MemLabelId) : ParticleSystemModule(false)
{
}

void ColorBySpeedModule::Reset()
{
    SetEnabled(false);
}
