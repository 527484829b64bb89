/*
 * Translates built-in shader parameter names to indices and back through four tables, one per
 * kind. Initialize fills each table from the constant lists below: its names, then any aliases,
 * then any array names, all sorted together by strcmp. Lookups by name binary-search that sorted
 * part, while lookups by index read plain arrays. Until Initialize runs, and again after Cleanup,
 * searches by name fail, names come back as "<noninit>" and array sizes as 0.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include <algorithm>
#include <cstring>

namespace
{
// Several entries may share an index, because aliases and array names point at an index that
// already has its own name. The names themselves must be unique within a table, or the search
// could return the index of either duplicate.
struct BuiltinParamNameIndex
{
    const char* name;
    int32_t index;
};

// Stands for `count` consecutive entries of a name list. Build writes the count to
// arraySizes[firstIndex], so firstIndex must be below the kind's name count.
struct BuiltinParamArrayName
{
    const char* name;
    int32_t firstIndex;
    uint16_t count;
};

// The position in a list is the built-in index, counted separately for each kind: quarn_MatrixV is
// 2 here but 1 in kMatrixNames, so an index means nothing without its kind.
constexpr const char* kInstanceMatrixNames[] = {
    "quarn_ObjectToWorld", "quarn_WorldToObject", "quarn_MatrixV", "quarn_MatrixInvV", "glstate_matrix_projection",
    "quarn_MatrixVP",
};

// The alias and array tables refer to these entries by number. Inserting a name shifts those
// behind it: a new entry ahead of _ShadowOffsets0 moves it from 48 to 49, and kVectorArrayNames
// has to follow. The static_asserts below check only the length of the list.
constexpr const char* kVectorNames[] = {
    "quarn_LightColor0", "quarn_LightColor1", "quarn_LightColor2", "quarn_LightColor3", "quarn_LightColor4",
    "quarn_LightColor5", "quarn_LightColor6", "quarn_LightColor7", "quarn_LightPosition0", "quarn_LightPosition1",
    "quarn_LightPosition2", "quarn_LightPosition3", "quarn_LightPosition4", "quarn_LightPosition5",
    "quarn_LightPosition6", "quarn_LightPosition7", "quarn_SpotDirection0", "quarn_SpotDirection1",
    "quarn_SpotDirection2", "quarn_SpotDirection3", "quarn_SpotDirection4", "quarn_SpotDirection5",
    "quarn_SpotDirection6", "quarn_SpotDirection7", "quarn_LightAtten0", "quarn_LightAtten1", "quarn_LightAtten2",
    "quarn_LightAtten3", "quarn_LightAtten4", "quarn_LightAtten5", "quarn_LightAtten6", "quarn_LightAtten7",
    "quarn_VertexLightParams", "glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0",
    "_WorldSpaceCameraPos", "quarn_WorldTransformParams", "_ProjectionParams", "_ScreenParams", "_ZBufferParams",
    "quarn_OrthoParams", "_LightPositionRange", "_LightProjectionParams", "quarn_Ambient", "quarn_LightmapFade",
    "quarn_OcclusionMaskSelector", "quarn_ProbesOcclusion", "_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2",
    "_ShadowOffsets3", "_LightShadowData", "quarn_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar",
    "quarn_ShadowSplitSpheres0", "quarn_ShadowSplitSpheres1", "quarn_ShadowSplitSpheres2",
    "quarn_ShadowSplitSpheres3", "quarn_ShadowSplitSqRadii", "quarn_ShadowCascadeScales",
    "quarn_ShadowFadeCenterAndType", "quarn_ShadowColor", "quarn_LODFade", "quarn_RenderingLayer", "quarn_LightmapST",
    "quarn_DynamicLightmapST", "quarn_SHAr", "quarn_SHAg", "quarn_SHAb", "quarn_SHBr", "quarn_SHBg", "quarn_SHBb",
    "quarn_SHC", "_Time", "_LastTime", "_SinTime", "_CosTime", "_PiTime", "quarn_DeltaTime", "quarn_4LightPosX0",
    "quarn_4LightPosY0", "quarn_4LightPosZ0", "quarn_4LightAtten0", "quarn_FogStart", "quarn_FogEnd",
    "quarn_FogDensity", "quarn_FogColor", "quarn_FogParams", "quarn_CameraWorldClipPlanes0",
    "quarn_CameraWorldClipPlanes1", "quarn_CameraWorldClipPlanes2", "quarn_CameraWorldClipPlanes3",
    "quarn_CameraWorldClipPlanes4", "quarn_CameraWorldClipPlanes5", "quarn_AmbientSky", "quarn_AmbientEquator",
    "quarn_AmbientGround", "quarn_IndirectSpecColor", "quarn_SpecCube0_HDR", "quarn_SpecCube0_BoxMax",
    "quarn_SpecCube0_BoxMin", "quarn_SpecCube0_ProbePosition", "quarn_SpecCube1_HDR", "quarn_SpecCube1_BoxMax",
    "quarn_SpecCube1_BoxMin", "quarn_SpecCube1_ProbePosition", "quarn_BillboardNormal", "quarn_BillboardTangent",
    "quarn_BillboardCameraParams", "quarn_ProbeVolumeMin", "quarn_ProbeVolumeSizeInv", "quarn_ProbeVolumeParams",
    "quarn_StereoEyeIndex", "quarn_LightData", "quarn_LightIndices0", "quarn_LightIndices1",
    "quarn_ReflectionProbeData", "quarn_MotionVectorsParams", "quarn_HalfStereoSeparation",
};

// The four shadow matrices at 6 to 9 must stay adjacent and in order, since both the aliases and
// the array entry count on it.
constexpr const char* kMatrixNames[] = {
    "glstate_matrix_projection", "quarn_MatrixV", "quarn_MatrixInvV", "quarn_MatrixVP", "quarn_WorldToCamera",
    "quarn_CameraToWorld", "quarn_WorldToShadow0", "quarn_WorldToShadow1", "quarn_WorldToShadow2",
    "quarn_WorldToShadow3", "quarn_LightmapMatrix", "quarn_Projector", "quarn_ProjectorDistance",
    "quarn_ProjectorClip", "quarn_GUIClipTextureMatrix", "quarn_WorldToLight", "quarn_CameraProjection",
    "quarn_CameraInvProjection", "quarn_ProbeVolumeWorldToObject", "quarn_MatrixPreviousM", "quarn_MatrixPreviousMI",
};

// Each spelling has its own index, gray 3 and grey 4, so code comparing indices sees two different
// entries.
constexpr const char* kTextureNames[] = {
    "white", "black", "red", "gray", "grey", "linearGray", "linearGrey", "grayscaleRamp", "greyscaleRamp", "bump",
    "blackCube", "lightmap", "quarn_Lightmap", "quarn_LightmapInd", "quarn_ShadowMask", "quarn_DynamicLightmap",
    "quarn_DynamicDirectionality", "quarn_DynamicNormal", "quarn_DitherMask", "_DitherMaskLOD", "_DitherMaskLOD2D",
    "quarn_RandomRotation16", "quarn_NHxRoughness", "quarn_SpecCube0", "quarn_SpecCube1", "quarn_ProbeVolumeSH",
};

constexpr BuiltinParamNameIndex kInstanceMatrixAliases[] = {
    {"_Object2World", 0},
    {"_World2Object", 1},
};

// The numbers follow the groups of eight in kVectorNames: diffuse starts at 0, position at 8,
// spotDirection at 16, attenuation at 24, plus the light's number. Light 2's position is 8 + 2 =
// 10, and asking for the name at 10 gives quarn_LightPosition2, not the alias.
constexpr BuiltinParamNameIndex kVectorAliases[] = {
    {"glstate_light0_diffuse", 0},
    {"glstate_light0_position", 8},
    {"glstate_light0_attenuation", 24},
    {"glstate_light0_spotDirection", 16},
    {"glstate_light1_diffuse", 1},
    {"glstate_light1_position", 9},
    {"glstate_light1_attenuation", 25},
    {"glstate_light1_spotDirection", 17},
    {"glstate_light2_diffuse", 2},
    {"glstate_light2_position", 10},
    {"glstate_light2_attenuation", 26},
    {"glstate_light2_spotDirection", 18},
    {"glstate_light3_diffuse", 3},
    {"glstate_light3_position", 11},
    {"glstate_light3_attenuation", 27},
    {"glstate_light3_spotDirection", 19},
};

// The forms without a digit and with 0 both give 6, the first shadow matrix. The order of entries
// is free, as Build sorts them.
constexpr BuiltinParamNameIndex kMatrixAliases[] = {
    {"_World2Shadow", 6},
    {"_World2Shadow0", 6},
    {"_World2Shadow1", 7},
    {"_World2Shadow2", 8},
    {"_World2Shadow3", 9},
    {"quarn_World2Shadow", 6},
    {"quarn_World2Shadow0", 6},
    {"quarn_World2Shadow1", 7},
    {"quarn_World2Shadow2", 8},
    {"quarn_World2Shadow3", 9},
    {"_WorldToCamera", 4},
    {"_CameraToWorld", 5},
    {"_GUIClipTextureMatrix", 14},
    {"_LightMatrix0", 15},
    {"_Projector", 11},
    {"_ProjectorDistance", 12},
    {"_ProjectorClip", 13},
};

// The first number is the position of the element whose name ends in 0, the second the length of
// the run: quarn_CameraWorldClipPlanes covers 90 to 95. The bare name and the one ending in 0
// therefore find the same index.
constexpr BuiltinParamArrayName kVectorArrayNames[] = {
    {"quarn_LightColor", 0, 8},
    {"quarn_LightPosition", 8, 8},
    {"quarn_SpotDirection", 16, 8},
    {"quarn_LightAtten", 24, 8},
    {"_ShadowOffsets", 48, 4},
    {"quarn_ShadowSplitSpheres", 56, 4},
    {"quarn_CameraWorldClipPlanes", 90, 6},
    {"quarn_LightIndices", 116, 2},
};

constexpr BuiltinParamArrayName kMatrixArrayNames[] = {
    {"quarn_WorldToShadow", 6, 4},
};

// Returned by Name in place of a null pointer, so a caller checking for a missing name has to
// compare with this text.
constexpr const char* kNonInitName = "<noninit>";

// Takes the length from the array's type, so passing a plain pointer does not compile. As a
// constant expression it can also size the tables and feed the static_asserts.
template <class T, size_t N>
constexpr size_t CountOf(const T (&)[N])
{
    return N;
}

// One kind: its names by index, its sorted lookup (names, aliases, array
// names) and, for vectors and matrices, the element counts by index.
template <int32_t kNameCount, size_t kLookupCapacity>
struct BuiltinNameTable
{
    // Null while the table is not built; Name and ArraySize test this before they index anything.
    const char* const* names = nullptr;
    BuiltinParamNameIndex lookup[kLookupCapacity] = {};
    uint32_t lookupCount = 0;
    // Later elements of an array keep 1: with quarn_LightPosition at 8, entry 8 holds 8 while
    // entries 9 to 15 hold 1.
    uint16_t arraySizes[kNameCount] = {};

    // Keeps the indexNames pointer without copying, so that list must have kNameCount entries and
    // outlive its use here. The aliases and arrays may be null when their counts are 0.
    void Build(const char* const* indexNames, const BuiltinParamNameIndex* aliases, size_t aliasCount,
               const BuiltinParamArrayName* arrays, size_t arrayCount)
    {
        names = indexNames;
        lookupCount = 0;
        for (int32_t i = 0; i < kNameCount; ++i)
        {
            lookup[lookupCount++] = {indexNames[i], i};
            arraySizes[i] = 1;
        }
        // The capacity test guards the fixed array. The tables below are sized to the sum of their
        // lists, for the vectors 121 + 16 + 8 = 145, so no entry is dropped.
        for (size_t i = 0; i < aliasCount && lookupCount < kLookupCapacity; ++i)
            lookup[lookupCount++] = aliases[i];
        for (size_t i = 0; i < arrayCount && lookupCount < kLookupCapacity; ++i)
        {
            lookup[lookupCount++] = {arrays[i].name, arrays[i].firstIndex};
            // Has to come after the first loop, which sets every size to 1 and would overwrite the
            // count.
            arraySizes[arrays[i].firstIndex] = arrays[i].count;
        }
        // Find searches with this same strcmp order; changing one comparison without the other
        // would make it miss names.
        std::sort(lookup, lookup + lookupCount,
                  [](const BuiltinParamNameIndex& a, const BuiltinParamNameIndex& b) { return std::strcmp(a.name, b.name) < 0; });
    }

    // The old lookup entries and sizes stay in memory, but the null pointer and zero count keep
    // readers away from them until Build rewrites them.
    void Clear()
    {
        names = nullptr;
        lookupCount = 0;
    }

    bool Find(const char* name, int32_t& index) const
    {
        if (!name || lookupCount == 0)
            return false;
        const BuiltinParamNameIndex* end = lookup + lookupCount;
        const BuiltinParamNameIndex* found = std::lower_bound(
            lookup, end, name, [](const BuiltinParamNameIndex& entry, const char* key) { return std::strcmp(entry.name, key) < 0; });
        // lower_bound stops at the first entry not less than the name, which for an unknown name
        // is its successor or the end, so equality still has to be checked.
        if (found == end || std::strcmp(found->name, name) != 0)
            return false;
        index = found->index;
        return true;
    }

    const char* Name(int32_t index) const
    {
        return names && index >= 0 && index < kNameCount ? names[index] : kNonInitName;
    }

    uint16_t ArraySize(int32_t index) const
    {
        return names && index >= 0 && index < kNameCount ? arraySizes[index] : 0;
    }
};

// Build reads exactly as many names as the header's count, so a shorter list would be read past
// its end; a mismatch stops the compile instead.
static_assert(CountOf(kInstanceMatrixNames) == kBuiltinInstanceMatrixCount);
static_assert(CountOf(kVectorNames) == kBuiltinVectorCount);
static_assert(CountOf(kMatrixNames) == kBuiltinMatrixCount);
static_assert(CountOf(kTextureNames) == kBuiltinTextureCount);

BuiltinNameTable<kBuiltinInstanceMatrixCount, kBuiltinInstanceMatrixCount + CountOf(kInstanceMatrixAliases)> gInstanceMatrices;
BuiltinNameTable<kBuiltinVectorCount, kBuiltinVectorCount + CountOf(kVectorAliases) + CountOf(kVectorArrayNames)> gVectors;
BuiltinNameTable<kBuiltinMatrixCount, kBuiltinMatrixCount + CountOf(kMatrixAliases) + CountOf(kMatrixArrayNames)> gMatrices;
BuiltinNameTable<kBuiltinTextureCount, kBuiltinTextureCount> gTextures;
bool gBuiltinNamesInitialized = false;

} // namespace

namespace BuiltinShaderParamNames
{
void Initialize()
{
    // Repeated calls do nothing; building again takes a Cleanup first.
    if (gBuiltinNamesInitialized)
        return;
    // Built in this order: instance matrices, vectors, matrices, textures.
    gInstanceMatrices.Build(kInstanceMatrixNames, kInstanceMatrixAliases, CountOf(kInstanceMatrixAliases), nullptr, 0);
    gVectors.Build(kVectorNames, kVectorAliases, CountOf(kVectorAliases), kVectorArrayNames, CountOf(kVectorArrayNames));
    gMatrices.Build(kMatrixNames, kMatrixAliases, CountOf(kMatrixAliases), kMatrixArrayNames, CountOf(kMatrixArrayNames));
    gTextures.Build(kTextureNames, nullptr, 0, nullptr, 0);
    gBuiltinNamesInitialized = true;
}

// Names handed out earlier stay valid, because they point at string literals and not into the
// tables.
void Cleanup()
{
    gInstanceMatrices.Clear();
    gVectors.Clear();
    gMatrices.Clear();
    gTextures.Clear();
    gBuiltinNamesInitialized = false;
}

bool IsInitialized()
{
    return gBuiltinNamesInitialized;
}
} // namespace BuiltinShaderParamNames

bool GetBuiltinInstanceMatrixIndex(const char* name, int32_t& index) { return gInstanceMatrices.Find(name, index); }
bool GetBuiltinVectorIndex(const char* name, int32_t& index) { return gVectors.Find(name, index); }
bool GetBuiltinMatrixIndex(const char* name, int32_t& index) { return gMatrices.Find(name, index); }
bool GetBuiltinTextureIndex(const char* name, int32_t& index) { return gTextures.Find(name, index); }

const char* GetBuiltinInstanceMatrixName(int32_t index) { return gInstanceMatrices.Name(index); }
const char* GetBuiltinVectorName(int32_t index) { return gVectors.Name(index); }
const char* GetBuiltinMatrixName(int32_t index) { return gMatrices.Name(index); }
const char* GetBuiltinTextureName(int32_t index) { return gTextures.Name(index); }

// For the vectors, index 48 gives 4 (_ShadowOffsets) and index 49 gives 1.
uint16_t GetBuiltinVectorArraySize(int32_t index) { return gVectors.ArraySize(index); }
uint16_t GetBuiltinMatrixArraySize(int32_t index) { return gMatrices.ArraySize(index); }
