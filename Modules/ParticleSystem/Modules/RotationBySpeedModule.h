#pragma once
// The module of rotation by speed. Its settings and kernels arrive with the
// particle simulation; until then it keeps its enabled flag.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    explicit RotationBySpeedModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "RotationBySpeedModule"; }

    // Until its stored form arrives: rotate about three axes.
    bool separateAxes = false;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
};
