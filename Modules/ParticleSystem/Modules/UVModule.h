#pragma once
// The module of the texture-sheet animation. Its frame output arrives with
// the particle simulation; until then it keeps its tile counts.
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class UVModule : public ParticleSystemModule
{
public:
    explicit UVModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "UVModule"; }

    int32_t tilesX;
    int32_t tilesY;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
    }
};
