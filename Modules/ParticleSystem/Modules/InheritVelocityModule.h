#pragma once
// The module of the emitter velocity particles inherit. Its settings and kernels arrive with the
// particle simulation; until then it keeps its enabled flag.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class InheritVelocityModule : public ParticleSystemModule
{
public:
    explicit InheritVelocityModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "InheritVelocityModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
};
