#pragma once
// The names the planet shares with its shader content, in one place: the
// nine shaders (game/content/shaders/Planet-*.shader.json store them under
// these names), the material properties with the type of value each carries
// and the shaders that read it (a shader program declares exactly the rows
// whose mask names it), and the names of the objects the planet makes.
#include <cstdint>

namespace Game
{
enum PlanetShaderRole : int32_t
{
    kPlanetShaderPass0,     // noise pass of every layer kind but 1
    kPlanetShaderPass1,     // noise pass of layer kind 1
    kPlanetShaderNormal,    // normals from the map's heights
    kPlanetShaderFace,      // blends a face texture into the map
    kPlanetShaderSurface,   // the chunk surface
    kPlanetShaderEncode,    // the read-back pass: height into red, green, blue
    kPlanetShaderSpare,     // made with the others; nothing draws with it
    kPlanetShaderSurfaceShell,
    kPlanetShaderWideShell,
    kPlanetShaderCount,
};

inline constexpr const char* kPlanetShaderNames[kPlanetShaderCount] = {
    "Planet/NoisePass", "Planet/RidgedNoisePass", "Planet/NormalPass",   "Planet/FacePass",  "Planet/Surface",
    "Planet/Encode",    "Planet/Spare",           "Planet/SurfaceShell", "Planet/WideShell",
};

// The read-back pass writes a height h as colour channels r, g, b in 0..1
// with h = (r x 65536 + g x 256 + b) / 32768 - 1, which the chunk mesh decodes.

enum class PlanetPropertyType : uint8_t
{
    kTexture,
    kFloat,
    kVector, // (x, y, z, 0)
    kColour,
};

enum PlanetProperty : int32_t
{
    kPlanetMapTexture,
    kPlanetFaceTexture,
    kPlanetTexelSize,
    kPlanetNormalStrength,
    kPlanetBaseRadius,
    kPlanetNoiseOffset,
    kPlanetPassValue1,
    kPlanetPassValue2,
    kPlanetPassValue3,
    kPlanetPermutation,
    kPlanetGradient,
    kPlanetPreviousMap,
    kPlanetAmplitude,
    kPlanetFrequency,
    kPlanetTime,
    kPlanetSunDirection,
    kPlanetCameraPosition,
    kPlanetSurfacePermutation,
    kPlanetRadius,
    kPlanetSurfaceParam0,
    kPlanetBandTexture,
    kPlanetSeaLevel,
    kPlanetSurfaceTexture0,
    kPlanetSurfaceTexture1,
    kPlanetSurfaceScale1,
    kPlanetSurfaceTexture2,
    kPlanetSurfaceScale2,
    kPlanetSurfaceTexture3,
    kPlanetSurfaceScale3,
    kPlanetLayerTexture1,
    kPlanetLayerScale1,
    kPlanetLayerTexture2,
    kPlanetLayerScale2,
    kPlanetLayerTexture3,
    kPlanetLayerScale3,
    kPlanetLayerTexture4,
    kPlanetLayerScale4,
    kPlanetTintParam1,
    kPlanetTintParam2,
    kPlanetTintParam3,
    kPlanetTintParam4,
    kPlanetTintColour1,
    kPlanetTintColour2,
    kPlanetSurfaceParam1,
    kPlanetSurfaceParam2,
    kPlanetSurfaceParam3,
    kPlanetSurfaceParam4,
    kPlanetSurfaceParam5,
    kPlanetShellParam,
    kPlanetPropertyCount,
};

struct PlanetPropertyRow
{
    const char* name;
    PlanetPropertyType type;
    uint32_t shaders; // bit r: read by the shader of role r
};

constexpr uint32_t PlanetShaderBit(PlanetShaderRole role)
{
    return 1u << role;
}
inline constexpr uint32_t kPlanetNoisePasses = PlanetShaderBit(kPlanetShaderPass0) | PlanetShaderBit(kPlanetShaderPass1);
inline constexpr uint32_t kPlanetShells =
    PlanetShaderBit(kPlanetShaderSurfaceShell) | PlanetShaderBit(kPlanetShaderWideShell);
inline constexpr uint32_t kPlanetSurfaceOnly = PlanetShaderBit(kPlanetShaderSurface);
inline constexpr uint32_t kPlanetSurfaceAndShells = kPlanetSurfaceOnly | kPlanetShells;

inline constexpr PlanetPropertyRow kPlanetProperties[kPlanetPropertyCount] = {
    {"_MapTex", PlanetPropertyType::kTexture,
     PlanetShaderBit(kPlanetShaderFace) | PlanetShaderBit(kPlanetShaderNormal) | PlanetShaderBit(kPlanetShaderEncode) |
         kPlanetSurfaceOnly},
    {"_FaceTex", PlanetPropertyType::kTexture, PlanetShaderBit(kPlanetShaderFace)},
    {"_MapTexelSize", PlanetPropertyType::kFloat, PlanetShaderBit(kPlanetShaderNormal)},
    {"_NormalStrength", PlanetPropertyType::kFloat, PlanetShaderBit(kPlanetShaderNormal)},
    {"_BaseRadius", PlanetPropertyType::kFloat, kPlanetNoisePasses | kPlanetSurfaceAndShells},
    {"_NoiseOffset", PlanetPropertyType::kVector, kPlanetNoisePasses},
    {"_PassValue1", PlanetPropertyType::kFloat, kPlanetNoisePasses},
    {"_PassValue2", PlanetPropertyType::kFloat, kPlanetNoisePasses},
    {"_PassValue3", PlanetPropertyType::kFloat, kPlanetNoisePasses},
    {"_PermTex", PlanetPropertyType::kTexture, kPlanetNoisePasses},
    {"_GradTex", PlanetPropertyType::kTexture, kPlanetNoisePasses},
    {"_PreviousMap", PlanetPropertyType::kTexture, kPlanetNoisePasses},
    {"_Amplitude", PlanetPropertyType::kFloat, kPlanetNoisePasses},
    {"_Frequency", PlanetPropertyType::kFloat, kPlanetNoisePasses},
    {"_PlanetTime", PlanetPropertyType::kFloat, kPlanetSurfaceOnly},
    {"_SunDirection", PlanetPropertyType::kVector, kPlanetSurfaceAndShells},
    {"_CameraPosition", PlanetPropertyType::kVector, kPlanetSurfaceAndShells},
    {"_SurfacePermTex", PlanetPropertyType::kTexture, kPlanetSurfaceOnly},
    {"_Radius", PlanetPropertyType::kFloat, kPlanetSurfaceAndShells},
    {"_SurfaceParam0", PlanetPropertyType::kFloat, kPlanetSurfaceOnly},
    {"_BandTex", PlanetPropertyType::kTexture, kPlanetSurfaceOnly},
    {"_SeaLevel", PlanetPropertyType::kFloat, kPlanetSurfaceOnly},
    {"_SurfaceTex0", PlanetPropertyType::kTexture, kPlanetSurfaceOnly},
    {"_SurfaceTex1", PlanetPropertyType::kTexture, kPlanetSurfaceOnly},
    {"_SurfaceScale1", PlanetPropertyType::kFloat, kPlanetSurfaceOnly},
    {"_SurfaceTex2", PlanetPropertyType::kTexture, kPlanetSurfaceOnly},
    {"_SurfaceScale2", PlanetPropertyType::kFloat, kPlanetSurfaceOnly},
    {"_SurfaceTex3", PlanetPropertyType::kTexture, kPlanetSurfaceOnly},
    {"_SurfaceScale3", PlanetPropertyType::kFloat, kPlanetSurfaceOnly},
    {"_LayerTex1", PlanetPropertyType::kTexture, kPlanetSurfaceOnly},
    {"_LayerScale1", PlanetPropertyType::kFloat, kPlanetSurfaceOnly},
    {"_LayerTex2", PlanetPropertyType::kTexture, kPlanetSurfaceOnly},
    {"_LayerScale2", PlanetPropertyType::kFloat, kPlanetSurfaceOnly},
    {"_LayerTex3", PlanetPropertyType::kTexture, kPlanetSurfaceOnly},
    {"_LayerScale3", PlanetPropertyType::kFloat, kPlanetSurfaceOnly},
    {"_LayerTex4", PlanetPropertyType::kTexture, kPlanetSurfaceOnly},
    {"_LayerScale4", PlanetPropertyType::kFloat, kPlanetSurfaceOnly},
    {"_TintParam1", PlanetPropertyType::kFloat, kPlanetSurfaceAndShells},
    {"_TintParam2", PlanetPropertyType::kFloat, kPlanetSurfaceAndShells},
    {"_TintParam3", PlanetPropertyType::kFloat, kPlanetSurfaceAndShells},
    {"_TintParam4", PlanetPropertyType::kFloat, kPlanetSurfaceAndShells},
    {"_TintColour1", PlanetPropertyType::kColour, kPlanetSurfaceAndShells},
    {"_TintColour2", PlanetPropertyType::kColour, kPlanetSurfaceAndShells},
    {"_SurfaceParam1", PlanetPropertyType::kFloat, kPlanetSurfaceOnly},
    {"_SurfaceParam2", PlanetPropertyType::kFloat, kPlanetSurfaceOnly},
    {"_SurfaceParam3", PlanetPropertyType::kFloat, kPlanetSurfaceOnly},
    {"_SurfaceParam4", PlanetPropertyType::kFloat, kPlanetSurfaceOnly},
    {"_SurfaceParam5", PlanetPropertyType::kFloat, kPlanetSurfaceOnly},
    {"_ShellParam", PlanetPropertyType::kFloat, kPlanetShells},
};

constexpr const char* PlanetPropertyName(PlanetProperty property)
{
    return kPlanetProperties[property].name;
}

// Object names: "PlanetShell" + index; "PlanetChunk L" + level + " F" + the
// face normal in the engine's text form of a vector.
inline constexpr const char kPlanetShellObjectName[] = "PlanetShell";
inline constexpr const char kPlanetChunkObjectName[] = "PlanetChunk L";
inline constexpr const char kPlanetChunkFaceText[] = " F";
} // namespace Game
