#pragma once
// The module of the sub-emitters that particles spawn into: entries by
// trigger type (birth, collision, death, trigger, manual), each with what
// the new particles inherit from their parent and how likely a parent
// particle triggers it. The triggering itself is ParticleSubEmitters.h.
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystem;

enum ParticleSubEmitterType : int32_t
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
    kSubEmitterTrigger = 3,
    kSubEmitterManual = 4,
};

// What the sub-emitter's particles take over from their parent.
enum ParticleSubEmitterInheritance : int32_t
{
    kSubEmitterInheritColor = 1,
    kSubEmitterInheritSize = 2,
    kSubEmitterInheritRotation = 4, // with the axis of rotation
    kSubEmitterInheritLifetime = 8,
    kSubEmitterInheritDuration = 16,
};

// The system is kept by instance id, so a destroyed one is skipped.
struct SubEmitterEntry
{
    int32_t systemInstanceID;
    int32_t trigger; // ParticleSubEmitterType
    int32_t inheritFlags;
    float probability;
};

class SubModule : public ParticleSystemModule
{
public:
    explicit SubModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "SubModule"; }

    void AddSubEmitter(const ParticleSystem& system, int32_t trigger, int32_t inheritFlags = 0, float probability = 1.0f);
    int32_t GetSubEmitterCount() const { return static_cast<int32_t>(m_Entries.size()); }
    // Appends the systems of the entries that have one, in entry order; the count appended.
    int32_t GetSubEmitterSystems(dynamic_array<ParticleSystem*>& out) const;
    // One job entry per sub-emitter with a system, by trigger type (authored
    // order within a type), with the count of each type.
    void GatherSubEmitters(ParticleSystemUpdateData& data) const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }

private:
    dynamic_array<SubEmitterEntry> m_Entries;
};
