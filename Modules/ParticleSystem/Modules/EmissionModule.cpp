#include "Modules/ParticleSystem/Modules/EmissionModule.h"

EmissionModule::EmissionModule(MemLabelId label) : ParticleSystemModule(false), m_Data(label)
{
    Reset();
}

void EmissionModule::Reset()
{
    SetEnabled(true);
    m_Data.Reset();
}
