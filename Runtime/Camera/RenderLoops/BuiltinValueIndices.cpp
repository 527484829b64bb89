/*
 * Resolves the names of built-in shader parameters to integer indices once and hands out the same
 * table from then on. The three small helpers each query one name table, LookUpBuiltinValueIndices
 * fills the struct through them, and GetBuiltinValueIndices keeps the result in a function-local
 * static. Later changes to the name tables therefore don't reach the cached indices.
 */
#include "Runtime/Camera/RenderLoops/BuiltinValueIndices.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

namespace
{
// The index starts at 0 and is returned without checking the lookup, so a name that leaves it
// unwritten can't be told apart from index 0.
int32_t BuiltinVectorIndexOf(const char* name)
{
    int32_t index = 0;
    GetBuiltinVectorIndex(name, index);
    return index;
}

int32_t BuiltinMatrixIndexOf(const char* name)
{
    int32_t index = 0;
    GetBuiltinMatrixIndex(name, index);
    return index;
}

int32_t BuiltinTextureIndexOf(const char* name)
{
    int32_t index = 0;
    GetBuiltinTextureIndex(name, index);
    return index;
}

BuiltinValueIndices LookUpBuiltinValueIndices()
{
    // The name tables have to be filled before the first lookup below, because the results are
    // kept for good.
    if (!BuiltinShaderParamNames::IsInitialized())
        BuiltinShaderParamNames::Initialize();
    BuiltinValueIndices indices;
    indices.worldTransformParams = BuiltinVectorIndexOf("quarn_WorldTransformParams");
    indices.lodFade = BuiltinVectorIndexOf("quarn_LODFade");
    indices.firstSH = BuiltinVectorIndexOf("quarn_SHAr");
    // Just the first vector of the run is looked up. In the order the struct gives, firstSpecCube
    // + 4 is the HDR vector of probe 1.
    indices.firstSpecCube = BuiltinVectorIndexOf("quarn_SpecCube0_HDR");
    indices.firstProbeVolume = BuiltinVectorIndexOf("quarn_ProbeVolumeMin");
    indices.probesOcclusion = BuiltinVectorIndexOf("quarn_ProbesOcclusion");
    indices.lightmapST = BuiltinVectorIndexOf("quarn_LightmapST");
    indices.dynamicLightmapST = BuiltinVectorIndexOf("quarn_DynamicLightmapST");
    indices.lightColor0 = BuiltinVectorIndexOf("_LightColor0");
    indices.occlusionMaskSelector = BuiltinVectorIndexOf("quarn_OcclusionMaskSelector");
    indices.probeVolumeWorldToObject = BuiltinMatrixIndexOf("quarn_ProbeVolumeWorldToObject");
    indices.lightmapMatrix = BuiltinMatrixIndexOf("quarn_LightmapMatrix");
    indices.specCube0Texture = BuiltinTextureIndexOf("quarn_SpecCube0");
    indices.specCube1Texture = BuiltinTextureIndexOf("quarn_SpecCube1");
    indices.probeVolumeSHTexture = BuiltinTextureIndexOf("quarn_ProbeVolumeSH");
    indices.lightmapTexture = BuiltinTextureIndexOf("quarn_Lightmap");
    indices.lightmapIndTexture = BuiltinTextureIndexOf("quarn_LightmapInd");
    indices.shadowMaskTexture = BuiltinTextureIndexOf("quarn_ShadowMask");
    indices.dynamicLightmapTexture = BuiltinTextureIndexOf("quarn_DynamicLightmap");
    indices.dynamicDirectionalityTexture = BuiltinTextureIndexOf("quarn_DynamicDirectionality");
    return indices;
}
} // namespace

const BuiltinValueIndices& GetBuiltinValueIndices()
{
    // Initialised on the first call, and C++ makes concurrent first callers wait for it.
    static const BuiltinValueIndices indices = LookUpBuiltinValueIndices();
    return indices;
}
