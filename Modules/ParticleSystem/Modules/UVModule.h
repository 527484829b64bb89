#pragma once
// The module of the texture-sheet animation. Its frame output arrives with
// the particle simulation; until then it keeps its tile counts.
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Utilities/dynamic_array.h"

// One sprite of sprite mode: its UV rectangle, its pivot offset in units of
// the particle's size and the factors on the particle's width and height.
struct ParticleSpriteFrame
{
    float uMin, vMin, uMax, vMax;
    float pivotOffsetX, pivotOffsetY;
    float widthFactor, heightFactor;
};

class UVModule : public ParticleSystemModule
{
public:
    explicit UVModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "UVModule"; }

    int32_t tilesX;
    int32_t tilesY;
    // Until their stored form arrives: 0 grid, 1 sprites; the UV channels
    // the sheet animates (bit per channel); the share of particles flipped
    // in u and v, which the renderer takes over; the sprites of sprite mode.
    int32_t mode = 0;
    int32_t uvChannelMask = -1;
    float flipU = 0.0f;
    float flipV = 0.0f;
    int32_t spriteCount = 0;
    // The sprite table of sprite mode, one frame a sprite, until the
    // module's sprite list arrives.
    dynamic_array<ParticleSpriteFrame> sprites;

    // The sheet changes the particles' UVs: enabled, with more than one
    // tile or in sprite mode.
    bool IsTextureSheetActive() const { return GetEnabled() && (tilesX > 1 || tilesY > 1 || mode == 1); }
    // The texture of the view's sprites (0 none): the sprite table arrives
    // with the module's sprite mode.
    void PrepareRenderData(uint32_t& spriteTexture) const { spriteTexture = 0; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
    }
};
