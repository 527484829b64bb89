#pragma once
// The module of the emitter shape new particles start on. Its settings and kernels arrive with the
// particle simulation; until then it keeps its enabled flag.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class ShapeModule : public ParticleSystemModule
{
public:
    explicit ShapeModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "ShapeModule"; }

    // Until its stored form arrives: turn particles to their direction.
    bool alignToDirection = false;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
};
