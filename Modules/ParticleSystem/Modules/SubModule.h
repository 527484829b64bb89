#pragma once
// The module of the sub-emitters that particles spawn into: entries by
// trigger type (birth, collision, death, trigger, manual), each with what
// the new particles inherit from their parent and how likely a parent
// particle triggers it. The triggering itself is ParticleSubEmitters.h.
#include <cstddef>
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/BaseClasses/PPtr.h"

class ParticleSystem;

enum ParticleSubEmitterType : int32_t
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
    kSubEmitterTrigger = 3,
    kSubEmitterManual = 4, // kept and gathered; no emission path fires it
};

// What the sub-emitter's particles take over from their parent.
enum ParticleSubEmitterInheritance : int32_t
{
    kSubEmitterInheritColor = 1,
    kSubEmitterInheritSize = 2,
    kSubEmitterInheritRotation = 4, // with the axis of rotation
    kSubEmitterInheritLifetime = 8, // since record version 2
    kSubEmitterInheritDuration = 16, // since record version 3
};

// One entry of the list. Every transfer holds `type` to 0..4 and
// `emitProbability` to [0, 1] in memory (a writer stores the value as it was).
struct SubEmitterData
{
    static const char* GetTypeString() { return "SubEmitterData"; }
    // The stored bytes of one entry: a reference (12), type, properties, probability.
    static constexpr uint64_t kMinimumSerializedSize = 24;

    PPtr<ParticleSystem> emitter;
    int32_t type = kSubEmitterBirth;     // ParticleSubEmitterType
    int32_t properties = 0;              // ParticleSubEmitterInheritance bits
    float emitProbability = 1.0f;

    void ClampValues();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(emitter, "emitter");
        transfer.Transfer(type, "type");
        transfer.Transfer(properties, "properties");
        transfer.Transfer(emitProbability, "emitProbability");
        if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        {
            // The inheritance bits that older records did not have.
            if (transfer.IsVersionAtMost(1))
                properties &= ~kSubEmitterInheritLifetime;
            if (transfer.IsVersionAtMost(2))
                properties &= ~kSubEmitterInheritDuration;
        }
        ClampValues();
    }
};

// Type, then the emitter's instance id (signed).
bool CompareSubEmitterReferences(const SubEmitterData* a, const SubEmitterData* b);

// Sorts [first, last) ascending by `less` in place: median-of-three (of
// nine above 64) partitions while at least 32 references and budget is left
// (the budget cut to three quarters at each), recursing into the smaller
// part; then a heap sort if 32 or more remain, else an insertion sort.
using SubEmitterReferenceLess = bool (*)(const SubEmitterData*, const SubEmitterData*);
void SortSubEmitterReferences(const SubEmitterData** first, const SubEmitterData** last, ptrdiff_t budget, SubEmitterReferenceLess less);

class SubModule : public ParticleSystemModule
{
public:
    explicit SubModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "SubModule"; }

    void AddSubEmitter(const ParticleSystem& system, int32_t trigger, int32_t inheritFlags = 0, float probability = 1.0f);
    int32_t GetSubEmitterCount() const { return static_cast<int32_t>(subEmitters.size()); }
    // Appends the systems of the entries that have one, in entry order; the count appended.
    int32_t GetSubEmitterSystems(dynamic_array<ParticleSystem*>& out) const;
    // One job entry per sub-emitter with a system, ordered by type and then
    // by the system's instance id, the first of equal (system, type)
    // entries only, with the count of each type.
    void GatherSubEmitters(ParticleSystemUpdateData& data) const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TransferEnabled(transfer);
        transfer.Transfer(subEmitters, "subEmitters");
    }

    dynamic_array<SubEmitterData> subEmitters;
};
