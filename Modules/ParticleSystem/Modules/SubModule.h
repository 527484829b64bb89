#pragma once
// The module of the sub-emitters that particles spawn into: entries by
// trigger type (birth, collision, death, trigger, manual). The per-particle
// triggering arrives with the particle simulation.
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystem;

// The system is kept by instance id, so a destroyed one is skipped.
struct SubEmitterEntry
{
    int32_t systemInstanceID;
    int32_t trigger; // 0 birth, 1 collision, 2 death, 3 trigger, 4 manual
    int32_t inheritFlags;
    float probability;
};

class SubModule : public ParticleSystemModule
{
public:
    explicit SubModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "SubModule"; }

    void AddSubEmitter(const ParticleSystem& system, int32_t trigger);
    int32_t GetSubEmitterCount() const { return static_cast<int32_t>(m_Entries.size()); }
    // Appends the systems of the entries that have one, in entry order; the count appended.
    int32_t GetSubEmitterSystems(dynamic_array<ParticleSystem*>& out) const;
    // One job entry per sub-emitter with a system.
    void GatherSubEmitters(ParticleSystemUpdateData& data) const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }

private:
    dynamic_array<SubEmitterEntry> m_Entries;
};
