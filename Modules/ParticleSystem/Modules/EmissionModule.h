#pragma once
// The module of how many particles are emitted over time, distance and in pulses. Its settings and kernels arrive with the
// particle simulation; until then it keeps its enabled flag.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class EmissionModule : public ParticleSystemModule
{
public:
    explicit EmissionModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "EmissionModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
};
