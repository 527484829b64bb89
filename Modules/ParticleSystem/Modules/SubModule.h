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

struct ParticleStepContext;
struct ParticleSubEmitterJobEntry;

class SubModule : public ParticleSystemModule
{
public:
    static constexpr int32_t kTypeCount = 5;

    explicit SubModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "SubModule"; }

    void AddSubEmitter(const ParticleSystem& system, int32_t trigger, int32_t inheritFlags = 0, float probability = 1.0f);
    // The size of the list, enabled or not; a list of one entry without a
    // live system counts 0. Callers size the arrays of GetSubEmitterSystems with it.
    int32_t GetSubEmitterCount() const;
    // While enabled: the entries whose system exists and whose own game
    // object is active, ordered by type and then by the system's instance
    // id, the first of equal (type, system) entries only. Writes each one's
    // system, properties and probability (either of the last two may be
    // null) and the count of each type; returns how many it wrote. Main thread.
    int32_t GetSubEmitterSystems(ParticleSystem** systems, int32_t* properties, float* probabilities, int32_t (&counts)[kTypeCount]) const;
    // The same systems appended to out; the count appended.
    int32_t GetSubEmitterSystems(dynamic_array<ParticleSystem*>& out) const;
    // Before the system's job, on the main thread: the update record's
    // entries in one block, a run per type in type order, each sub-emitter
    // prepared; with birth entries the particles keep an emission carry for
    // the first two.
    void GatherSubEmitters(ParticleSystemUpdateData& data) const;
    // The sub-emitter never emits by its own schedule: its parent emits into
    // it. Its arrays and shape are brought up to date and the entry filled.
    static void PrepareSubEmitter(ParticleSubEmitterJobEntry& entry, ParticleSystem& emitter, int32_t properties, float probability);
    // Birth emission of one step of [from, to) inside the parent's job (the
    // lanes: each group of four's step times).
    void Update(ParticleStepContext& context, size_t from, size_t to, const float (&stepTimes)[4]) const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TransferEnabled(transfer);
        transfer.Transfer(subEmitters, "subEmitters");
        if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        {
            if (transfer.IsVersionAtMost(1))
                TransferSixReferences(transfer);
        }
    }

    dynamic_array<SubEmitterData> subEmitters;

private:
    // Data of the first version held at most two systems per type, birth,
    // collision and death, as six references; a list without any keeps one
    // empty birth entry.
    template <class TransferFunction>
    void TransferSixReferences(TransferFunction& transfer)
    {
        static const char* const kNames[6] = {"subEmitterBirth",     "subEmitterBirth1", "subEmitterCollision",
                                              "subEmitterCollision1", "subEmitterDeath",  "subEmitterDeath1"};
        subEmitters.clear();
        for (int32_t k = 0; k < 6; ++k)
        {
            PPtr<ParticleSystem> reference;
            transfer.Transfer(reference, kNames[k]);
            if (reference.IsNull())
                continue;
            SubEmitterData& entry = subEmitters.emplace_back();
            entry.emitter = reference;
            entry.type = k / 2;
        }
        if (subEmitters.empty())
            subEmitters.emplace_back();
    }
};
