#pragma once
// The module of the wind zones and force fields that push a system's
// particles: which of them act (by layer mask, by list, or both), a
// multiplier over the particles' age, the gathering on the main thread
// before each update, the application in every step and the release after.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BitField.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ParticleSystemParticles;
struct AABB;
class ParticleForceFieldSource;

enum InfluenceFilter : int32_t
{
    kInfluenceLayerMask = 0,
    kInfluenceList = 1,
    kInfluenceLayerMaskAndList = 2,
};

// A stored reference to a force-field component.
struct ParticleForceFieldReference
{
    static constexpr uint64_t kMinimumSerializedSize = 12;
    static const char* GetTypeString() { return "PPtr<ParticleSystemForceField>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferInstanceIDAsReference(transfer, instanceID);
    }
    int32_t instanceID = 0;
};

class ExternalForcesModule : public ParticleSystemModule
{
public:
    explicit ExternalForcesModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "ExternalForcesModule"; }

    // Main thread, while the module is enabled and before the update's job:
    // fills the empty list of the update with the zones and fields that act.
    void GatherForces(ParticleSystemUpdateData& data) const;
    // In each step's pass over [first, end): every gathered entry in order;
    // dt per lane. worldBounds: the system's particle box in world space.
    void Update(const ParticleSystemUpdateData& data, const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                const AABB& worldBounds, ParticleSystemParticles& particles, size_t first, size_t end, const float dt[4]) const
    {
        UpdateEntries(data.forceFields, settings, state, worldBounds, particles, first, end, dt);
    }
    void UpdateEntries(const dynamic_array<ParticleForceFieldEntry>& entries, const ParticleSystemReadOnlyState& settings,
                       const ParticleSystemState& state, const AABB& worldBounds, ParticleSystemParticles& particles, size_t first, size_t end,
                       const float dt[4]) const;
    // Drops the references the entries of a job's list hold, then frees it.
    static void ReleaseForceFields(dynamic_array<ParticleForceFieldEntry>& fields);

    // A zone's strength at the wind clock: the main strength with its pulse.
    static float WindStrength(float windTime, float main, float pulseMagnitude, float pulseFrequency);

    MinMaxCurve multiplierCurve; // over the particles' age; scalars at least 0
    int32_t influenceFilter;     // an InfluenceFilter
    BitField influenceMask;      // bit n: layer n
    dynamic_array<ParticleForceFieldReference> influenceList;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TransferEnabled(transfer);
        TransferHeldMinMaxCurve<&MinMaxCurve::ClampAndBuildNonNegative>(multiplierCurve, transfer, "multiplierCurve");
        TransferIntClamped(influenceFilter, transfer, "influenceFilter", kInfluenceLayerMask, kInfluenceLayerMaskAndList);
        transfer.Transfer(influenceMask, "influenceMask");
        transfer.Transfer(influenceList, "influenceList");
        if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        {
            if (transfer.IsVersionAtMost(1))
            {
                // The multiplier was a plain factor.
                float multiplier = 1.0f;
                transfer.Transfer(multiplier, "multiplier");
                multiplierCurve.Reset(kMinMaxCurveScalar, multiplier);
                multiplierCurve.Rebuild();
            }
        }
    }

private:
    void AddForceField(ParticleForceFieldSource& field, ParticleSystemUpdateData& data) const;
};
