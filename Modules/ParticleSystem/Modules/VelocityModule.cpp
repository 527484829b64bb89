#include "Modules/ParticleSystem/Modules/VelocityModule.h"

VelocityModule::VelocityModule(MemLabelId label)
    : ParticleSystemModule(false), x(label), y(label), z(label), orbitalX(kMemParticles), orbitalY(kMemParticles),
      orbitalZ(kMemParticles), orbitalOffsetX(kMemParticles), orbitalOffsetY(kMemParticles), orbitalOffsetZ(kMemParticles),
      radial(kMemParticles), speedModifier(label)
{
    for (MinMaxCurve* curve : {&x, &y, &z, &orbitalX, &orbitalY, &orbitalZ, &orbitalOffsetX, &orbitalOffsetY, &orbitalOffsetZ, &radial,
                               &speedModifier})
        curve->Reset(kMinMaxCurveScalar, 1.0f);
    Reset();
}

void VelocityModule::Reset()
{
    SetEnabled(false);
    for (MinMaxCurve* curve : {&x, &y, &z, &orbitalX, &orbitalY, &orbitalZ, &orbitalOffsetX, &orbitalOffsetY, &orbitalOffsetZ, &radial})
        curve->Reset(kMinMaxCurveScalar, 0.0f);
    speedModifier.Reset(kMinMaxCurveScalar, 1.0f);
}
