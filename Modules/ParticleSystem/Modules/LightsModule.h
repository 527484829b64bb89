#pragma once
// The module of the lights that follow particles. Its settings and kernels arrive with the
// particle simulation; until then it keeps its enabled flag.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class LightsModule : public ParticleSystemModule
{
public:
    explicit LightsModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "LightsModule"; }

    // Until its stored form arrives: the light range grows with the particle size.
    bool sizeAffectsRange = false;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
};
