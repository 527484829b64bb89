#pragma once
// The module of the force fields that act on particles. Its settings and kernels arrive with the
// particle simulation; until then it keeps its enabled flag.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class ExternalForcesModule : public ParticleSystemModule
{
public:
    explicit ExternalForcesModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "ExternalForcesModule"; }

    // Drops the references the entries of a job's list hold, then frees it.
    static void ReleaseForceFields(dynamic_array<ParticleForceFieldEntry>& fields);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
};
