#pragma once
// The module of the start values of new particles, the gravity of each step
// and the values a sub-emitter trigger hands to its children.
#include <limits>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/MinMaxGradient.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"

// The record a sub-emitter trigger fills before it emits child particles;
// the neutral one changes nothing.
struct InheritedParticleValues
{
    uint32_t color = 0xFFFFFFFFu; // multiplier, r g b a bytes
    Vector3f size = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f rotation = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f axisOfRotation = Vector3f(0.0f, 0.0f, 1.0f);
    float lifetime = 1.0f;
    float time = std::numeric_limits<float>::infinity(); // infinity: the emitter's curve time
    uint32_t randomSeed = 0;
};

class InitialModule : public ParticleSystemModule
{
public:
    explicit InitialModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "InitialModule"; }

    MinMaxCurve startLifetime; // seconds
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize; // x, or all axes without size3D
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve startRotationX; // radians
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation; // about z
    MinMaxCurve gravityModifier;
    float randomizeRotationDirection; // [0, 1]
    int32_t maxNumParticles;
    bool size3D;
    bool rotation3D;
    InheritedParticleValues inherited;
    // Draws the seeds of new particles; seed 0's state until reseeded.
    Rand random{0u, 1u, 0x6C078966u, 0x714ACB3Fu};
    // The emitter velocity share that old data kept here; read, never written.
    float legacyInheritVelocity = 0.0f;

    // The world's gravity pulling on the particles: zero when the
    // modifier's scalar is 0 (nothing else is asked), else the physics
    // gravity, or the standard gravity with a warning once per process when
    // no physics module is present.
    Vector3f GetGravity() const;

    // The first module of every system: always enabled, so always stored as
    // enabled.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        SetEnabled(true);
        TransferEnabled(transfer);
        TransferMinMaxCurveLifetime(startLifetime, transfer, "startLifetime");
        TransferMinMaxCurveReal(startSpeed, transfer, "startSpeed");
        transfer.Transfer(startColor, "startColor");
        TransferMinMaxCurvePositive(startSize, transfer, "startSize");
        TransferMinMaxCurvePositive(startSizeY, transfer, "startSizeY");
        TransferMinMaxCurvePositive(startSizeZ, transfer, "startSizeZ");
        TransferMinMaxCurveAngle(startRotationX, transfer, "startRotationX");
        TransferMinMaxCurveAngle(startRotationY, transfer, "startRotationY");
        TransferMinMaxCurveAngle(startRotation, transfer, "startRotation");
        TransferFloatClamped01(randomizeRotationDirection, transfer, "randomizeRotationDirection");
        TransferIntClampedNonNegative(maxNumParticles, transfer, "maxNumParticles");
        transfer.Transfer(size3D, "size3D");
        transfer.Transfer(rotation3D, "rotation3D");
        transfer.Align();
        if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        {
            if (transfer.IsVersionAtMost(1))
            {
                legacyInheritVelocity = 0.0f;
                transfer.Transfer(legacyInheritVelocity, "inheritVelocity");
            }
            if (transfer.IsVersionAtMost(2))
            {
                // The modifier was a plain factor.
                float modifier = 0.0f;
                transfer.Transfer(modifier, "gravityModifier");
                gravityModifier.Reset(kMinMaxCurveScalar, modifier);
                gravityModifier.ClampAndBuildReal();
                return;
            }
        }
        TransferMinMaxCurveReal(gravityModifier, transfer, "gravityModifier");
    }
};

// The standard-gravity warning may be given again (it is once per process).
void ResetParticleGravityWarningForTests();
