#pragma once
// Everything read from a system's six GI data files, keyed by its data hash,
// and the five blocks through which albedo and emission reach the solver,
// made on first use.
#include <cstdint>
#include "Runtime/Utilities/Hash128.h"

struct GIInputWorkspace;
struct GIVisibilityData;
struct GIRadSystemCore;
struct GIMaterialData;
class GIRGBXTexture;
struct ChartMask;

struct RadiosityData
{
    GIInputWorkspace* inputWorkspace = nullptr;
    GIVisibilityData* visibilityData = nullptr;
    GIRadSystemCore* systemCore = nullptr;
    GIMaterialData* materialData = nullptr;
    GIRGBXTexture* rgbxTexture = nullptr;
    ChartMask* chartMask = nullptr;
    Hash128 dataHash;
    uint8_t* albedoTextureData = nullptr;   // width x height x 4, zeroed
    uint8_t* emissiveTextureData = nullptr; // width x height x 8, zeroed
    void* dynamicMaterialWorkspace = nullptr;
    void* albedoBuffer = nullptr;
    void* emissiveBuffer = nullptr;

    // Each makes the blocks when its own is missing; null when that fails.
    uint8_t* GetAlbedoTextureData();
    uint8_t* GetEmissiveTextureData();
    void* GetDynamicMaterialWorkspace();
    void* GetAlbedoBuffer();
    void* GetEmissiveBuffer();
    // The system core's texture size; false without a core.
    bool GetAlbedoTextureSize(int32_t& width, int32_t& height) const;
    // Needs the core, the material data and the input workspace; true when
    // all five blocks exist afterwards.
    bool AllocateAlbedoResources();

private:
    template <class T>
    T* EnsureBlock(T* const& block)
    {
        if (!block)
            AllocateAlbedoResources();
        return block;
    }
};

// Releases every object and block the record holds, each once, and nulls
// them; the data hash stays.
void ReleaseRadiosityData(RadiosityData& data);
