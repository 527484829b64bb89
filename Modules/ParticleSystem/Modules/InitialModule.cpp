#include "Modules/ParticleSystem/Modules/InitialModule.h"

InitialModule::InitialModule(MemLabelId label) : ParticleSystemModule(true), startLifetime(label), maxNumParticles(1000)
{
    Reset();
}

void InitialModule::Reset()
{
    SetEnabled(true);
    startLifetime.Reset(kMinMaxCurveScalar, 5.0f);
    maxNumParticles = 1000;
}
