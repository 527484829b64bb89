#include "Modules/ParticleSystem/Modules/InitialModule.h"
#include <atomic>
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Utilities/LogAssert.h"

InitialModule::InitialModule(MemLabelId label)
    : ParticleSystemModule(true), startLifetime(label), startSpeed(label), startColor(label), startSize(label), startSizeY(label),
      startSizeZ(label), startRotationX(label), startRotationY(label), startRotation(label), gravityModifier(label),
      randomizeRotationDirection(0.0f), maxNumParticles(1000), size3D(false), rotation3D(false)
{
    Reset();
}

void InitialModule::Reset()
{
    SetEnabled(true);
    randomizeRotationDirection = 0.0f;
    maxNumParticles = 1000;
    size3D = false;
    rotation3D = false;
    gravityModifier.Reset(kMinMaxCurveScalar, 0.0f);
    startLifetime.Reset(kMinMaxCurveScalar, 5.0f);
    startSpeed.Reset(kMinMaxCurveScalar, 5.0f);
    startColor.Reset(kMinMaxGradientColor);
    startSize.Reset(kMinMaxCurveScalar, 1.0f);
    startSizeY.Reset(kMinMaxCurveScalar, 1.0f);
    startSizeZ.Reset(kMinMaxCurveScalar, 1.0f);
    startRotationX.Reset(kMinMaxCurveScalar, 0.0f);
    startRotationY.Reset(kMinMaxCurveScalar, 0.0f);
    startRotation.Reset(kMinMaxCurveScalar, 0.0f);
    inherited = InheritedParticleValues();
    legacyInheritVelocity = 0.0f;
}

namespace
{
// Set by the first system that falls back to the standard gravity, never cleared.
std::atomic<bool> gWarnedOfStandardGravity{false};
} // namespace

Vector3f InitialModule::GetGravity() const
{
    if (gravityModifier.GetScalar() == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    if (IPhysics* physics = GetIPhysics())
        return physics->GetGravity();
    if (!gWarnedOfStandardGravity.exchange(true, std::memory_order_relaxed))
        SubmitLogEntry(MakeLogEntry("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value  "
                                    "of 9.81m/sec/sec for gravity. Disable stripping in Player Settings to fix this.",
                                    kLogModeWarningWithFileLine, "Modules/ParticleSystem/Modules/InitialModule.cpp", __LINE__));
    return Vector3f(0.0f, -9.81f, 0.0f);
}

void ResetParticleGravityWarningForTests()
{
    gWarnedOfStandardGravity.store(false, std::memory_order_relaxed);
}
