#include "Modules/ParticleSystem/ParticleSystemProcedural.h"
#include <cmath>
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"

bool IsCurveOptimizable(const MinMaxCurve& curve)
{
    return curve.GetState() == kMinMaxCurveScalar || curve.GetState() == kMinMaxCurveTwoScalars || curve.IsOptimized();
}

bool SupportsProcedural(const ParticleSystemReadOnlyState& settings, const ParticleSystemModules& modules)
{
    if (settings.moveWithTransform != kParticleSimulationLocal || settings.stopAction != kParticleStopActionNone)
        return false;
    if (modules.emission.GetEmissionData().rateOverDistance.GetScalar() != 0.0f)
        return false;
    if (modules.externalForces.GetEnabled() || modules.clampVelocity.GetEnabled() || modules.rotationBySpeed.GetEnabled() ||
        modules.collision.GetEnabled() || modules.trigger.GetEnabled() || modules.sub.GetEnabled() || modules.noise.GetEnabled())
        return false;
    if (modules.initial.GetEnabled() && std::isinf(modules.initial.startLifetime.GetScalar()))
        return false;
    const VelocityModule& velocity = modules.velocity;
    if (velocity.GetEnabled() &&
        (!IsCurveOptimizable(velocity.x) || !IsCurveOptimizable(velocity.y) || !IsCurveOptimizable(velocity.z) ||
         velocity.orbitalX.GetScalar() != 0.0f || velocity.orbitalY.GetScalar() != 0.0f || velocity.orbitalZ.GetScalar() != 0.0f ||
         velocity.radial.GetScalar() != 0.0f))
        return false;
    return true;
}
