#include "Modules/ParticleSystem/Modules/ShapeModule.h"

ShapeModule::ShapeModule(MemLabelId) : ParticleSystemModule(true)
{
}

void ShapeModule::Reset()
{
    SetEnabled(true);
}
