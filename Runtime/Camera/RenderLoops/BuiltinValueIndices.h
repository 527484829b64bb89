#pragma once
// The built-in vector, matrix and texture indices the per-draw setters write,
// looked up once by name, and their property ids in per-batch sheets.
#include <cstdint>
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

struct BuiltinValueIndices
{
    int32_t worldTransformParams = 0;
    int32_t lodFade = 0;
    // "quarn_SHAr" to "quarn_SHC", consecutive.
    int32_t firstSH = 0;
    // HDR, BoxMax, BoxMin, ProbePosition of probe 0, then of probe 1.
    int32_t firstSpecCube = 0;
    // Min, SizeInv, Params.
    int32_t firstProbeVolume = 0;
    int32_t probesOcclusion = 0;
    int32_t lightmapST = 0;
    int32_t dynamicLightmapST = 0;
    int32_t lightColor0 = 0;
    int32_t occlusionMaskSelector = 0;
    int32_t probeVolumeWorldToObject = 0;
    int32_t lightmapMatrix = 0;
    int32_t specCube0Texture = 0;
    int32_t specCube1Texture = 0;
    int32_t probeVolumeSHTexture = 0;
    int32_t lightmapTexture = 0;
    int32_t lightmapIndTexture = 0;
    int32_t shadowMaskTexture = 0;
    int32_t dynamicLightmapTexture = 0;
    int32_t dynamicDirectionalityTexture = 0;
};

// Needs the built-in name tables (graphics start-up).
const BuiltinValueIndices& GetBuiltinValueIndices();

inline ShaderPropertyID BuiltinVectorPropertyID(int32_t index)
{
    return ShaderPropertyID{int32_t(0x40000000u + uint32_t(index))};
}
inline ShaderPropertyID BuiltinMatrixPropertyID(int32_t index)
{
    return ShaderPropertyID{int32_t(0x80000000u + uint32_t(index))};
}
inline ShaderPropertyID BuiltinTexturePropertyID(int32_t index)
{
    return ShaderPropertyID{int32_t(0xC0000000u + uint32_t(index))};
}
