#pragma once
// What shaders read of lights: each light's shader data and world-to-light
// matrix, the light keywords, the utilities culling sorts lights by, the
// per-object forward assignment (main light, per-pixel lights, four vertex
// lights, the rest folded into spherical harmonics, with cross-fades between
// the groups) and the writers of the built-in light values.
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/SphericalHarmonics.h"

struct GfxBuiltinParams;
struct ShaderKeywordSet;
class GfxDevice;
class ShaderPropertySheet;

// Keyword bits of the light types, in the global keyword table's order.
enum LightKeyword : int32_t
{
    kLightKeywordSpot = 0,
    kLightKeywordDirectional = 1,
    kLightKeywordDirectionalCookie = 2,
    kLightKeywordPoint = 3,
    kLightKeywordPointCookie = 4,
    kLightKeywordVertexLights = 21,
};

// Settings flags of one object's forward lighting.
enum ForwardLightFlags : uint8_t
{
    kForwardLightsStaticLightmap = 1 << 0,
    kForwardLightsAllVertex = 1 << 1,
    kForwardLightsNoAdditionalPixel = 1 << 5,
    kForwardLightsNone = 1 << 6,
};
constexpr int32_t kForwardLightProbeModeShift = 2;
// Bits 3-4: probe modes that start the SH from zero instead of the ambient light.
constexpr uint8_t kForwardLightsProbeSHBits = 0x18;

// 1 / (1 + 25 d²) over the squared distance scaled by the squared range.
float LightImportanceAttenuation(float distanceSquared, float rangeSquared);
// 0, +1000 or -1000 for render modes 0, 1 and 2.
float GetRenderModeImportanceBias(int32_t renderMode);
bool IsLightValidForCulling(const LightSettings& light);
// 2 fully baked (adds nothing at run time), 1 mixed subtractive, else 0.
int32_t GetLightmapModeForRender(const LightSettings& light);

// What the probe mode of a node depends on.
struct LightProbeModeInput
{
    // Renderer light-probe usage: 0 off, 1 blend probes, 2 proxy volume, 3 custom, 4 supplied SH.
    int32_t usage = 0;
    uint32_t staticLightmapIndex = 0xFFFF;
    uint32_t realtimeLightmapIndex = 0xFFFF;
    uint8_t lodMask = 0;
    // The probe context's two availability flags.
    bool probesAvailable = false;
    bool probeDataAvailable = false;
    bool realtimeGI = false;
};
int32_t ComputeLightProbeMode(const LightProbeModeInput& input);

// Position or direction, spot direction, colour in the colour space, range,
// attenuation, spot angle and type; an unknown type logs and keeps the rest.
void SetupLightShaderData(LightSettings& light, int32_t colorSpace);
// False (matrix untouched) for directional lights without cookie and area lights.
bool CalculateWorldToLightMatrix(const LightSettings& light, Matrix4x4f& out);
// Clears the type bits, then sets the light's own.
void SetLightTypeKeywords(const LightSettings& light, ShaderKeywordSet& keywords);

// One active light as the forward assignment sees it.
struct ForwardLight
{
    const LightSettings* light = nullptr;
    bool excluded = false;
    // The light's fade from culling (eight-light path).
    float fade = 1.0f;
};

// One of an object's lights, sorted by decreasing importance.
struct ForwardLightEntry
{
    int32_t index;
    float importance;
};

struct ForwardLightSettings
{
    uint8_t flags = 0;
    int32_t pixelLightLimit = 4;
    // The ambient SH of the scene that seeds probe-less objects.
    const SphericalHarmonicsL2* ambient = nullptr;
    // The active set's record 0 is the main light.
    bool hasMainLight = false;
    int32_t layer = 0;
    // Object bounds, for the lights folded into SH.
    Vector3f center{0.0f, 0.0f, 0.0f};
    Vector3f extents{0.0f, 0.0f, 0.0f};
    // The renderer's own values: SH constants and probe occlusion in probe mode 5.
    const ShaderPropertySheet* rendererSheet = nullptr;
    // Probe modes 2-4: the light probes at the object, added to the lights' SH (null none).
    const SphericalHarmonicsL2* probeSH = nullptr;
    float occlusionOffset = 0.0f;
};

struct ForwardLightsBlock
{
    Vector4f sh[SphericalHarmonicsL2::kShaderVectorCount] = {};
    int32_t lightProbeMode = 0;
    // Active light index; -1 none.
    int32_t mainLight = -1;
    float mainLightOcclusion = 1.0f;
    int32_t pixelLightCount = 0;
    int32_t vertexLightCount = 0;
    float pixelFade = 1.0f;
    float vertexFade = 1.0f;
    // Pixel lights first, then vertex lights (active light indices).
    std::vector<int32_t> lights;
    std::vector<float> occlusion;
};

// Also hands back the SH the lights left out of the lists were folded into.
void SetupForwardLights(const ForwardLightEntry* sorted, int32_t count, const ForwardLight* active, const ForwardLightSettings& settings,
                        ForwardLightsBlock& out, SphericalHarmonicsL2* outSH = nullptr);
void AddLightToSH(const Vector3f& center, const Vector3f& extents, const LightSettings& light, SphericalHarmonicsL2& sh, float weight);

// The 2D textures a light without cookie binds (device texture ids).
struct DefaultLightTextures
{
    int32_t spot = 0;
    int32_t point = 0;
};
// "_LightColor0" scaled by the fade, and "_LightTexture0" in the sheet: the
// cookie, else the default of spot and point lights (none for the others).
void SetLightColorAndTexture(const LightSettings& light, GfxBuiltinParams& params, ShaderPropertySheet* sheet, const DefaultLightTextures& defaults,
                             float fade);
// One additional per-pixel light: position or direction, world-to-light, keywords, colour and texture.
void SetupAdditionalLight(const LightSettings& light, GfxBuiltinParams& params, ShaderKeywordSet& keywords, ShaderPropertySheet* sheet,
                          const DefaultLightTextures& defaults, float fade);
// The four forward vertex lights and the main light into the built-in values.
void SetupVertexAndMainLights(const ForwardLightsBlock& block, const ForwardLight* active, GfxBuiltinParams& params, ShaderKeywordSet& keywords,
                              ShaderPropertySheet* sheet = nullptr, const DefaultLightTextures& defaults = DefaultLightTextures());
// The vertex-lit path: up to eight lights in view space.
void SetupEightVertexLights(const ForwardLightsBlock& block, const ForwardLight* active, const Matrix4x4f& view, GfxBuiltinParams& params,
                            ShaderKeywordSet& keywords);

// A normalised rectangle in pixels of the viewport; conversions saturate.
RectInt LightScissorRectToPixels(const Rectf& normalized, const RectInt& viewport, bool addOrigin);
// The union of the two eyes' rectangles (empty ones ignored); double-wide moves x by half an eye.
RectInt UnionLightScissorRects(const RectInt eyes[2], bool doubleWide);
// Both eyes in single-pass stereo, else the current eye's rectangle.
void SetLightScissorRect(const Rectf rects[2], int32_t eye, const RectInt& viewport, bool addOrigin, GfxDevice& device);
