#pragma once
// The module of colour over lifetime. Its settings and kernels arrive with the
// particle simulation; until then it keeps its enabled flag.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class ColorModule : public ParticleSystemModule
{
public:
    explicit ColorModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "ColorModule"; }

    // One particle's colour (r, g, b, a bytes) times the module's colour; the
    // module has no colours yet, so it stays.
    uint32_t EvaluateSingleParticle(uint32_t color) const { return color; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
};
