#include "Modules/ParticleSystem/Modules/TrailModule.h"

TrailModule::TrailModule(MemLabelId) : ParticleSystemModule(false)
{
}

void TrailModule::Reset()
{
    SetEnabled(false);
    ribbonCount = 1;
    attachRibbonsToTransform = false;
    generateLightingData = false;
}
