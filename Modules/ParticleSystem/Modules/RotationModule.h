#pragma once
// The module of rotation over lifetime. Its settings and kernels arrive with the
// particle simulation; until then it keeps its enabled flag.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class RotationModule : public ParticleSystemModule
{
public:
    explicit RotationModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "RotationModule"; }

    // Until its stored form arrives: rotate about three axes.
    bool separateAxes = false;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
};
