#pragma once
// The module of velocity over lifetime. Its settings and kernels arrive with the
// particle simulation; until then it keeps its enabled flag.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class VelocityModule : public ParticleSystemModule
{
public:
    explicit VelocityModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "VelocityModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
};
