#pragma once
// The module of custom data streams of particles. Its settings and kernels arrive with the
// particle simulation; until then it keeps its enabled flag.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class CustomDataModule : public ParticleSystemModule
{
public:
    explicit CustomDataModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "CustomDataModule"; }

    // Until its stored form arrives: per stream, 0 off.
    int32_t modes[2] = {0, 0};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
};
