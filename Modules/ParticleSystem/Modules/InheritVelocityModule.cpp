#include "Modules/ParticleSystem/Modules/InheritVelocityModule.h"

InheritVelocityModule::InheritVelocityModule(MemLabelId label) : ParticleSystemModule(false), m_Curve(label)
{
    Reset();
}

void InheritVelocityModule::Reset()
{
    SetEnabled(false);
    m_Curve.Reset(kMinMaxCurveScalar, 0.0f);
}
