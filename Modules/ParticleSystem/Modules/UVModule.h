#pragma once
// The module of the texture-sheet animation: every particle shows one frame
// of a grid of tiles in one texture (mode 0) or of a list of sprites (mode
// 1). It writes each particle's sheet position (how far through the sheet,
// or one row of it, its frame lies, in [0, 1)) and builds the table of sprite
// rectangles the geometry indexes by frame.
#include <cstddef>
#include <cstdint>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
struct ParticleSystemParticles;
struct ParticleRendererDrawData;

// One sprite of sprite mode: its UV rectangle, its pivot offset in units of
// the particle's size and the factors on the particle's width and height
// (the sprite's size over the width of the first usable sprite).
struct ParticleSpriteFrame
{
    float uMin, vMin, uMax, vMax;
    float pivotOffsetX, pivotOffsetY;
    float widthFactor, heightFactor;
};

// One entry of the sprite list.
struct SheetSpriteData
{
    static const char* GetTypeString() { return "SpriteData"; }
    PPtr<Object> sprite;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(sprite, "sprite");
    }
};

enum UVModuleTimeMode : int32_t
{
    kUVTimeLifetime = 0,
    kUVTimeSpeed = 1,
    kUVTimeFps = 2,
};

enum UVModuleRowMode : int32_t
{
    kUVRowCustom = 0,
    kUVRowRandom = 1,
    kUVRowMeshIndex = 2,
};

class UVModule : public ParticleSystemModule
{
public:
    explicit UVModule(MemLabelId label);
    // Disabled grid of 1 x 1 at lifetime time, the 0.9999 ramp, one cycle,
    // random rows, every UV channel; the sprite list keeps its first entry.
    void Reset();
    // "rowIndex" into [0, tilesY - 1].
    void CheckConsistency();

    static const char* GetTypeString() { return "UVModule"; }

    // The sheet positions of every particle into out (count rounded up to
    // four entries). meshCount: the meshes of the particle renderer. Reads
    // only settings and particles; evaluated curves refresh their caches.
    void Update(const ParticleSystemParticles& particles, float* out, int32_t meshCount) const;
    // The time-mode routines Update picks by "timeMode".
    void UpdateByLifetime(const ParticleSystemParticles& particles, float* out, int32_t meshCount) const;
    void UpdateBySpeed(const ParticleSystemParticles& particles, float* out, int32_t meshCount) const;
    void UpdateByFps(const ParticleSystemParticles& particles, float* out, int32_t meshCount) const;
    // The multiplier the kernels get: fps over the tile count (taken in 64
    // bits) in fps mode, else the cycles.
    float GetKernelMultiplier() const;

    // Main thread (it resolves and may load sprites): both words of the
    // renderer's sprite texture key cleared; in sprite mode of an enabled
    // module the frame table rebuilt and the first word set to the first
    // sprite's texture.
    void BuildSpriteFrames(ParticleRendererDrawData& renderer);

    int32_t mode = 0; // 0 grid, 1 sprites
    int32_t timeMode = kUVTimeLifetime;
    float fps = 30.0f;
    MinMaxCurve frameOverTime;
    MinMaxCurve startFrame;
    Vector2f speedRange{0.0f, 1.0f};
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = 0; // 0 whole sheet, 1 single row
    int32_t rowIndex = 0;
    float cycles = 1.0f;
    int32_t uvChannelMask = -1; // the UV channels the sheet animates (bit per channel)
    int32_t rowMode = kUVRowRandom;
    // The share of particles flipped in u and v, kept for old data: the
    // renderer takes it over once.
    float flipU = 0.0f;
    float flipV = 0.0f;
    dynamic_array<SheetSpriteData> spriteList;
    // Rebuilt per render preparation in sprite mode; not stored.
    dynamic_array<ParticleSpriteFrame> sprites;

    // The sheet changes the particles' UVs: enabled, with more than one
    // tile or in sprite mode.
    bool IsTextureSheetActive() const { return GetEnabled() && (tilesX > 1 || tilesY > 1 || mode == 1); }
    // The frames the geometry shows: the tiles, or the sprite frames in sprite mode.
    float GetFrameCount() const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TransferEnabled(transfer);
        transfer.Transfer(mode, "mode");
        mode = mode > 0 ? 1 : 0;
        TransferIntClamped(timeMode, transfer, "timeMode", kUVTimeLifetime, kUVTimeFps);
        TransferFloatClamped(fps, transfer, "fps", 0.0001f, 100000.0f);
        TransferMinMaxCurveBelowOne(frameOverTime, transfer, "frameOverTime");
        TransferMinMaxCurveBelowOne(startFrame, transfer, "startFrame");
        TransferParticleSpeedRange(speedRange, transfer, "speedRange");
        TransferIntClamped(tilesX, transfer, "tilesX", 1, INT32_MAX);
        TransferIntClamped(tilesY, transfer, "tilesY", 1, INT32_MAX);
        transfer.Transfer(animationType, "animationType");
        animationType = animationType > 0 ? 1 : 0;
        transfer.Transfer(rowIndex, "rowIndex");
        TransferFloatClamped(cycles, transfer, "cycles", 0.0001f, 100000.0f);
        transfer.Transfer(uvChannelMask, "uvChannelMask");
        TransferIntClamped(rowMode, transfer, "rowMode", kUVRowCustom, kUVRowMeshIndex);
        if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        {
            // Old data chose between a random row and the fixed one.
            if (transfer.IsVersionAtMost(1))
            {
                bool randomRow = true;
                transfer.Transfer(randomRow, "randomRow");
                rowMode = randomRow ? kUVRowRandom : kUVRowCustom;
            }
        }
        transfer.Transfer(spriteList, "sprites");
        transfer.Align();
        transfer.Transfer(flipU, "flipU");
        transfer.Transfer(flipV, "flipV");
    }
};
