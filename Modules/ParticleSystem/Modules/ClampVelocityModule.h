#pragma once
// The module of the limit of particle velocity and drag. Its settings and kernels arrive with the
// particle simulation; until then it keeps its enabled flag.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class ClampVelocityModule : public ParticleSystemModule
{
public:
    explicit ClampVelocityModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "ClampVelocityModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
};
