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

    // One particle's size as the module would make it; the module has no
    // curves yet, so it stays.
    Vector3f EvaluateSingleParticle(const Vector3f& size) const { return size; }

    // Until its stored form arrives: size each axis.
    bool separateAxes = false;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
};
