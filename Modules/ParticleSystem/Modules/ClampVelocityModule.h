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

    // Until its stored form arrives: the drag scalar and whether size scales it.
    float dragScalar = 0.0f;
    bool multiplyDragByParticleSize = false;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
};
