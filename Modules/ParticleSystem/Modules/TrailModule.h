#pragma once
// The module of trails behind particles. Its settings and kernels arrive with the
// particle simulation; until then it keeps its enabled flag.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class TrailModule : public ParticleSystemModule
{
public:
    explicit TrailModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "TrailModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
};
