#pragma once
// The module of size over lifetime. Its settings and kernels arrive with the
// particle simulation; until then it keeps its enabled flag.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class SizeModule : public ParticleSystemModule
{
public:
    explicit SizeModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "SizeModule"; }

    // Until its stored form arrives: size each axis.
    bool separateAxes = false;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
};
