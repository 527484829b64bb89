#pragma once
// The module of the start values of new particles, the gravity of each step
// and the values a sub-emitter trigger hands to its children.
#include <limits>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/MinMaxGradient.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"

struct ParticleEmitParams;
struct ParticleScriptRecord;
struct ParticleSystemParticles;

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
    // Draws the start values of new particles, one lane per particle of a
    // group of four; every lane in seed 0's state until reseeded.
    RandomLanes random;
    // The emitter velocity share that old data kept here; read, never written.
    float legacyInheritVelocity = 0.0f;

    // The world's gravity pulling on the particles: zero when the
    // modifier's scalar is 0 (nothing else is asked), else the physics
    // gravity, or the standard gravity with a warning once per process when
    // no physics module is present.
    Vector3f GetGravity() const;

    // Seeds the generator from the settings' random seed (four lanes 367
    // apart), so that the same seed replays the same start values.
    void ResetSeed(const ParticleSystemReadOnlyState& settings);

    // The start values of the particles from first (a multiple of four) up
    // to the count, at the emitter matrix's translation moving along its
    // normalized z axis, with the inherited values applied; curve time
    // curveTime unless an inherited time is set. Per group of four the draws
    // are: seed, lifetime, size (and y, z with 3D sizes and size3D), rotation
    // about z (and x, y with 3D rotation and rotation3D), colour.
    void StartParticles(ParticleSystemParticles& particles, const Matrix4x4f& emitter, size_t first, float curveTime);
    // The particles of one queued batch, made at the running count, which
    // grows by the particles made (never more than the batch's count): each
    // group of four is dropped, after its lifetime draw alone, when all four
    // would be dead at their age. The arrays must hold count + 4 entries.
    void StartBatch(const ParticleSystemReadOnlyState& settings, ParticleSystemParticles& particles, const Matrix4x4f& emitter,
                    const Vector3f& emitterVelocity, const ParticleEmissionBatch& batch, size_t& count);
    // A script emission's records: every property whose flag in params is
    // clear is filled, property after property over all records, at the
    // playback time's curve time; the start rotation is not flipped.
    void StartScriptParticles(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                              const ParticleSystemParticles& particles, const Matrix4x4f& emitter, const ParticleEmitParams& params,
                              ParticleScriptRecord* records, size_t count);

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

// Particle i's optional channels at their newborn values: no spin, the
// given emitter velocity and axis of rotation, no noise, speed modifier 1,
// emission accumulators 0, no light, custom data 0.
void ResetNewbornParticleChannels(ParticleSystemParticles& particles, size_t i, const Vector3f& emitterVelocity, const Vector3f& axis);

// The standard-gravity warning may be given again (it is once per process).
void ResetParticleGravityWarningForTests();
