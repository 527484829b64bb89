/*
 * Turns light settings into what a forward draw needs: shader vectors and matrices, keywords,
 * light lists and scissor rectangles. SetupLightShaderData must have filled a light's shaderData
 * before the setup functions write its colour or vertex data. SetupForwardLights sorts lights into
 * main, pixel, vertex and spherical-harmonic roles and leaves the result in a ForwardLightsBlock.
 * SetupVertexAndMainLights or SetupEightVertexLights then writes that block to the built-in
 * parameters, while SetupAdditionalLight writes a single light. The block stores indices into the
 * active array, so both stages must be given the same array.
 */
#include "Runtime/Camera/LightUtilities.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kLightUtilitiesSource[] = "Runtime/Camera/LightUtilities";
// When the neighbours of a light in the sorted list lie this far apart in importance, or farther,
// SetupForwardLights does not fade it. The size equals one step of GetRenderModeImportanceBias.
constexpr float kLightImportanceGap = 1000.0f;
// The single-pass stereo mode that puts both eyes side by side in one target.
constexpr int32_t kLightDoubleWideStereo = 1;

int32_t LightVectorIndex(const char* name)
{
    // Starts at -1 so that a name the lookup does not fill in is rejected by the range test in
    // WriteLightVector.
    int32_t index = -1;
    GetBuiltinVectorIndex(name, index);
    return index;
}

void WriteLightVector(GfxBuiltinParams& params, const char* name, const Vector4f& value)
{
    const int32_t index = LightVectorIndex(name);
    if (index < 0 || index >= kBuiltinVectorCount)
        return;
    params.vectors[index] = value;
    params.dirty = true;
}

// Builds numbered names: prefix quarn_LightColor with slot 3 writes quarn_LightColor3. Prefix and
// number must fit in 47 characters, or the name is cut short.
void WriteLightVectorAt(GfxBuiltinParams& params, const char* prefix, int32_t slot, const Vector4f& value)
{
    char name[48];
    std::snprintf(name, sizeof(name), "%s%d", prefix, slot);
    WriteLightVector(params, name, value);
}

// When the light has no such matrix, as with a directional light without a cookie, the parameter
// keeps its previous value.
void WriteWorldToLight(GfxBuiltinParams& params, const LightSettings& light)
{
    Matrix4x4f matrix;
    int32_t index = -1;
    if (!CalculateWorldToLightMatrix(light, matrix) || !GetBuiltinMatrixIndex("quarn_WorldToLight", index) || index < 0 ||
        index >= kBuiltinMatrixCount)
        return;
    params.matrices[index] = matrix;
    params.dirty = true;
}

// Tells where an importance lies between its neighbours: above 10, here 4 and below 2 give 2 /
// 8.001, about 0.25. The 0.001 keeps the division defined when all three are equal, which gives 0.
float LightFadeBetween(float above, float here, float below)
{
    return std::clamp((here - below) / (above - below + 0.001f), 0.0f, 1.0f);
}

float LightRangeForAttenuation(const LightSettings& light)
{
    return light.GetEffectiveRange();
}

Vector4f ScaledLightColor(const LightSettings& light, float weight)
{
    return light.shaderData.color * weight;
}

// Float to int that saturates instead of overflowing (NaN becomes 0).
int32_t SaturateToInt(double value)
{
    // NaN is the one value unequal to itself. Casting it, or a number outside the int range, would
    // be undefined, so both are handled before the cast.
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
} // namespace

// Falls from 1 at the light to 1/26, about 0.04, at the full range. Both arguments are already
// squared, so no root is needed; rangeSquared must not be 0.
float LightImportanceAttenuation(float distanceSquared, float rangeSquared)
{
    return 1.0f / (1.0f + (25.0f / rangeSquared) * distanceSquared);
}

float GetRenderModeImportanceBias(int32_t renderMode)
{
    if (renderMode == kLightRenderImportant)
        return 1000.0f;
    if (renderMode == kLightRenderNotImportant)
        return -1000.0f;
    return 0.0f;
}

// A NaN range or angle fails these comparisons and makes the light invalid. Types other than point
// and spot pass untested.
bool IsLightValidForCulling(const LightSettings& light)
{
    if (light.type == kLightPoint)
        return light.range >= 1e-8f;
    if (light.type == kLightSpot)
        return light.range >= 0.001f && light.spotAngle >= 0.001f;
    return true;
}

int32_t GetLightmapModeForRender(const LightSettings& light)
{
    return GetLightBakeCategory(light);
}

// The tests run in order of precedence. An index below 0xFFFE counts as a lightmap, and a realtime
// one gives 0 before the usage is considered. Usage 4 gives 5, the mode in which
// SetupForwardLights takes its harmonics from the renderer's sheet. For example, usage 1 with
// probe data, realtime GI and a lodMask of 2 gives 3 with a static lightmap and 4 without; with a
// lodMask of 1 the static lightmap gives 0.
int32_t ComputeLightProbeMode(const LightProbeModeInput& in)
{
    const bool usable = ((in.usage == 1 || in.usage == 2) && in.probeDataAvailable) || (in.usage == 3 && in.probesAvailable);
    if (in.realtimeLightmapIndex < 0xFFFE)
        return 0;
    if (in.usage == 4)
        return 5;
    const bool staticLightmap = in.staticLightmapIndex < 0xFFFE;
    if (usable && in.realtimeGI && in.lodMask >= 2)
        return staticLightmap ? 3 : 4;
    if (staticLightmap)
        return 0;
    return usable ? 4 : 1;
}

// Reads the final colour, transform, range and spot angle, so it has to run again after one of
// them changes. Local lights store a position with w 1, directional ones their forward axis with w
// 0.
void SetupLightShaderData(LightSettings& light, int32_t colorSpace)
{
    LightShaderData& out = light.shaderData;
    const ColorRGBAf& c = light.finalColor;
    // Colour space 0 gets gamma values, the others linear ones; alpha is never converted.
    out.color = colorSpace == 0 ? Vector4f(LinearToGammaSpace(c.r), LinearToGammaSpace(c.g), LinearToGammaSpace(c.b), c.a) : Vector4f(c.r, c.g, c.b, c.a);
    out.range = light.GetEffectiveRange();
    out.type = light.type;
    const Vector3f forward = light.localToWorld.GetAxisZ();
    switch (light.type)
    {
    case kLightSpot:
        out.positionOrDirection = Vector4f(light.GetPosition(), 1.0f);
        out.spotDirection = Vector4f(forward, 0.0f);
        // The same factor as in LightImportanceAttenuation: a range of 10 gives 0.25, so at
        // distance 10 the term is 0.25 * 100 = 25.
        out.quadraticAttenuation = 25.0f / (light.range * light.range);
        out.spotAngle = light.spotAngle;
        break;
    case kLightDirectional:
        out.positionOrDirection = Vector4f(forward, 0.0f);
        out.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        out.quadraticAttenuation = 0.0f;
        // A negative angle marks a light without a cone; SetupEightVertexLights tests for an angle
        // above 0.
        out.spotAngle = -1.0f;
        break;
    case kLightPoint:
        out.positionOrDirection = Vector4f(light.GetPosition(), 1.0f);
        out.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        out.quadraticAttenuation = 25.0f / (light.range * light.range);
        out.spotAngle = -1.0f;
        break;
    case kLightRectangle:
    case kLightDisc:
        out.spotAngle = -1.0f;
        break;
    default:
    {
        LogEntry entry = MakeLogEntry("Unsupported light type", kLogModeError, kLightUtilitiesSource, __LINE__);
        entry.instanceID = light.instanceID;
        SubmitLogEntry(entry);
        break;
    }
    }
}

// Each product lands in the first argument of MultiplyMatrices4x4, so the chains below build up in
// scale, projection or translate. On false, out is left untouched.
bool CalculateWorldToLightMatrix(const LightSettings& light, Matrix4x4f& out)
{
    Matrix4x4f scale;
    if (light.type == kLightPoint || light.type == kLightSpot)
    {
        // Brings the light's reach to length 1: with a range of 10, a point 10 units away ends at
        // distance 1.
        const float inverse = 1.0f / light.range;
        scale.SetScale(Vector3f(inverse, inverse, inverse));
        MultiplyMatrices4x4(scale, light.worldToLocal);
        if (light.type == kLightPoint)
        {
            out = scale;
            return true;
        }
        Matrix4x4f projection = Matrix4x4f::identity;
        // Makes w equal 2z / cotangent, so the divide by w puts the cone's edge at 0.5. For a
        // 90-degree spot the cotangent is 1: a point with x = z gets w = 2z and x / w = 0.5.
        projection.Get(3, 2) = 2.0f / light.cotanHalfSpotAngle;
        projection.Get(3, 3) = 0.0f;
        MultiplyMatrices4x4(projection, scale);
        out = projection;
        return true;
    }
    if (light.type == kLightDirectional && light.hasCookie)
    {
        // Light-space x and y are divided by the cookie size and shifted by half: at size 10, x
        // from -5 to 5 becomes 0 to 1. Depth is flattened to 0.
        const float inverse = 1.0f / light.cookieSize;
        Matrix4x4f translate;
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        scale.SetScale(Vector3f(inverse, inverse, 0.0f));
        MultiplyMatrices4x4(translate, scale);
        MultiplyMatrices4x4(translate, light.worldToLocal);
        out = translate;
        return true;
    }
    return false;
}

void SetLightTypeKeywords(const LightSettings& light, ShaderKeywordSet& keywords)
{
    // Clears the type keywords first, so that at most one is on afterwards. The loop relies on
    // their bits being consecutive from spot to point cookie. Area lights end with none set.
    for (int32_t bit = kLightKeywordSpot; bit <= kLightKeywordPointCookie; ++bit)
        keywords.Disable(bit);
    if (light.type == kLightSpot)
        keywords.Enable(kLightKeywordSpot);
    else if (light.type == kLightDirectional)
        keywords.Enable(light.hasCookie ? kLightKeywordDirectionalCookie : kLightKeywordDirectional);
    else if (light.type == kLightPoint)
        keywords.Enable(light.hasCookie ? kLightKeywordPointCookie : kLightKeywordPoint);
}

// Adds the light as if it were directional, seen from the centre of the bounds. Directional lights
// count in full; the others are dimmed by distance and by the size of the bounds.
void AddLightToSH(const Vector3f& center, const Vector3f& extents, const LightSettings& light, SphericalHarmonicsL2& sh, float weight)
{
    Vector3f direction;
    ColorRGBAf color = light.finalColor;
    if (light.type == kLightDirectional)
        direction = -light.localToWorld.GetAxisZ();
    else
    {
        const Vector3f d = light.GetPosition() - center;
        const float lengthSquared = Dot(d, d);
        // A light at the centre has no direction; the zero vector avoids dividing by a zero
        // length.
        direction = lengthSquared <= 1e-30f ? Vector3f(0.0f, 0.0f, 0.0f) : d * (1.0f / std::sqrt(lengthSquared));
        const float extentSquared = Dot(extents, extents);
        const float range = LightRangeForAttenuation(light);
        const float rangeSquared = range * range;
        // The larger of distance and extent counts, so a light inside the bounds is not overrated:
        // range 10, distance 2 and extent 5 give 1 / (1 + 0.25 * 25), about 0.14.
        float attenuation = 1.0f / (1.0f + (25.0f / rangeSquared) * std::max(lengthSquared, extentSquared));
        // Bounds reaching beyond the light's range weaken it further: extent 20 and range 10
        // multiply by 100 / 400 = 0.25.
        if (extentSquared > rangeSquared)
            attenuation *= rangeSquared / extentSquared;
        color = ColorRGBAf(color.r * attenuation, color.g * attenuation, color.b * attenuation, color.a * attenuation);
    }
    sh.AddDirectionalLight(direction, color.r * weight, color.g * weight, color.b * weight);
}

// Walks the entries from most to least important and hands out roles: main directional light,
// pixel light, one of four vertex lights, harmonics for the rest. Earlier entries claim the
// limited places, so the input must already be sorted. A light at the edge of the pixel set may
// get two roles, each with part of its weight.
void SetupForwardLights(const ForwardLightEntry* sortedIn, int32_t countIn, const ForwardLight* active, const ForwardLightSettings& settings,
                        ForwardLightsBlock& out, SphericalHarmonicsL2* outSH)
{
    const uint8_t flags = settings.flags;
    std::vector<ForwardLightEntry> sorted;
    sorted.reserve(static_cast<size_t>(std::max(countIn, 0)));
    for (int32_t i = 0; i < countIn; ++i)
    {
        if ((flags & kForwardLightsAllVertex) == 0 && active[sortedIn[i].index].excluded)
            continue;
        sorted.push_back(sortedIn[i]);
    }
    const int32_t n = static_cast<int32_t>(sorted.size());
    out = ForwardLightsBlock();
    out.lightProbeMode = (flags >> kForwardLightProbeModeShift) & 7;
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    std::vector<int32_t> pixel;
    std::vector<int32_t> vertex;
    if (flags & kForwardLightsAllVertex)
    {
        // Here no roles are weighed: the first eight entries become vertex lights, excluded ones
        // among them, and scene ambient is not added.
        for (int32_t i = 0; i < std::min(n, 8); ++i)
            vertex.push_back(sorted[i].index);
    }
    else
    {
        // Entry 0 of active is the main light when hasMainLight is set. The shift needs a layer
        // from 0 to 31.
        if (settings.hasMainLight && active[0].light && (active[0].light->cullingMask & (1u << settings.layer)) != 0 && !active[0].light->hasCookie)
            out.mainLight = 0;
        // Scene ambient is the starting value unless the flags ask for probe harmonics, which are
        // added at the end.
        if ((flags & kForwardLightsProbeSHBits) == 0 && settings.ambient)
            sh = *settings.ambient;
        int32_t lastAutoPixel = -1;
        for (int32_t k = 0; k < n && (flags & kForwardLightsNone) == 0; ++k)
        {
            const int32_t index = sorted[k].index;
            if (out.mainLight >= 0 && index == 0)
                continue;
            const LightSettings& light = *active[index].light;
            if (out.mainLight < 0 && light.type == kLightDirectional && light.renderMode != kLightRenderNotImportant && !light.hasCookie)
            {
                out.mainLight = index;
                continue;
            }
            const bool important = light.renderMode == kLightRenderImportant;
            // Automatic lights stop at the pixel limit, important ones may pass it: with a limit
            // of 2, three important lights all become pixel lights.
            const bool automatic = light.renderMode == kLightRenderAuto && static_cast<int32_t>(pixel.size()) < settings.pixelLightLimit;
            if ((flags & kForwardLightsNoAdditionalPixel) == 0 && (important || automatic))
            {
                pixel.push_back(index);
                // Remembers the automatic light that filled the last place within the limit, the
                // candidate for the pixel fade below.
                if (static_cast<int32_t>(pixel.size()) == settings.pixelLightLimit && !important)
                    lastAutoPixel = k;
                continue;
            }
            // Under this flag, lights left without a pixel place are dropped and reach neither the
            // vertex list nor the harmonics.
            if (flags & kForwardLightsStaticLightmap)
                continue;
            // Directional lights never take a vertex place; they go into the harmonics, as does
            // each local light after the fourth.
            if (light.type != kLightDirectional && vertex.size() < 4)
                vertex.push_back(index);
            else
                AddLightToSH(settings.center, settings.extents, light, sh, 1.0f);
        }
        int32_t v = static_cast<int32_t>(pixel.size() + vertex.size()) - 1;
        const int32_t k = lastAutoPixel;
        // A fade needs a neighbour on both sides, less than the gap apart. Importances 3, 2 and 1
        // give a pixelFade of about 0.5; the remaining half is added as harmonics or as a vertex
        // light, which softens the step when lights change places.
        if (k >= 1 && k < n - 1 && sorted[k - 1].importance - sorted[k + 1].importance < kLightImportanceGap)
        {
            out.pixelFade = LightFadeBetween(sorted[k - 1].importance, sorted[k].importance, sorted[k + 1].importance);
            if ((flags & kForwardLightsStaticLightmap) == 0)
            {
                const LightSettings& faded = *active[sorted[k].index].light;
                if (faded.type == kLightDirectional)
                    AddLightToSH(settings.center, settings.extents, faded, sh, 1.0f - out.pixelFade);
                else
                {
                    // Keeps the list at four by giving up its last light. The faded light must
                    // stand first, because SetupVertexAndMainLights weights slot 0 by 1 -
                    // pixelFade.
                    if (vertex.size() == 4)
                    {
                        vertex.pop_back();
                        --v;
                    }
                    vertex.insert(vertex.begin(), pixel.back());
                }
            }
        }
        if (!vertex.empty() && v >= 1 && v < n - 1 && sorted[v - 1].importance - sorted[v + 1].importance < kLightImportanceGap)
            out.vertexFade = LightFadeBetween(sorted[v - 1].importance, sorted[v].importance, sorted[v + 1].importance);
    }
    out.pixelLightCount = static_cast<int32_t>(pixel.size());
    out.vertexLightCount = static_cast<int32_t>(vertex.size());
    // Pixel lights come first, so vertex light i sits at pixelLightCount + i. The occlusion array
    // runs parallel to this one and starts fully lit.
    out.lights = pixel;
    out.lights.insert(out.lights.end(), vertex.begin(), vertex.end());
    out.occlusion.assign(out.lights.size(), 1.0f);
    if (out.lightProbeMode == 5)
    {
        GetSHShaderConstantsFromSheet(out.sh, settings.rendererSheet);
        // The renderer supplies the occlusion per mask channel; a light without a channel stays lit.
        const Vector4f* probes = settings.rendererSheet ? settings.rendererSheet->FindVector(PropertyIDFromName("quarn_ProbesOcclusion")) : nullptr;
        // An index of -1, meaning no main light, has no channel and starts from 1. Channel 2 reads
        // the third component: 0.3 with an offset of 0.1 gives 0.4.
        const auto occlusionOf = [&](int32_t index) {
            const int32_t channel = index >= 0 ? active[index].light->bakingOutput.occlusionMaskChannel : -1;
            const float value = probes && channel >= 0 && channel < 4 ? (&probes->x)[channel] : 1.0f;
            return std::clamp(value + settings.occlusionOffset, 0.0f, 1.0f);
        };
        if (probes)
        {
            out.mainLightOcclusion = occlusionOf(out.mainLight);
            for (size_t i = 0; i < out.lights.size(); ++i)
                out.occlusion[i] = occlusionOf(out.lights[i]);
        }
    }
    else
    {
        if (settings.probeSH && (flags & kForwardLightsProbeSHBits) != 0)
            sh.Add(*settings.probeSH);
        sh.GetShaderConstants(out.sh);
    }
    // Receives the harmonics gathered here in each mode, even in mode 5, where out.sh is taken
    // from the sheet.
    if (outSH)
        *outSH = sh;
}

void SetLightColorAndTexture(const LightSettings& light, GfxBuiltinParams& params, ShaderPropertySheet* sheet, const DefaultLightTextures& defaults,
                             float fade)
{
    // The colour goes to the parameters even without a sheet; only the texture needs one.
    WriteLightVector(params, "_LightColor0", ScaledLightColor(light, fade));
    if (!sheet)
        return;
    // Programs bind sheet textures by device id and dimension.
    int32_t texture = 0;
    int32_t dimension = kTexDim2D;
    if (light.hasCookie)
    {
        texture = int32_t(light.cookieTexture.textureID);
        dimension = light.cookieTexture.dimension;
    }
    else if (light.type == kLightSpot)
        texture = defaults.spot;
    else if (light.type == kLightPoint)
        texture = defaults.point;
    // An id of 0 means nothing to bind, as for a directional light without a cookie; the sheet's
    // entry is then left alone.
    if (texture != 0)
        sheet->SetTexture(PropertyIDFromName("_LightTexture0"), texture, dimension);
}

// Writes the same position and colour parameters as the main light, so each call replaces the
// light set before it. In _WorldSpaceLightPos0, w is 0 for a direction towards the light and 1 for
// a position.
void SetupAdditionalLight(const LightSettings& light, GfxBuiltinParams& params, ShaderKeywordSet& keywords, ShaderPropertySheet* sheet,
                          const DefaultLightTextures& defaults, float fade)
{
    if (light.type == kLightDirectional)
        WriteLightVector(params, "_WorldSpaceLightPos0", Vector4f(-light.localToWorld.GetAxisZ(), 0.0f));
    else
        WriteLightVector(params, "_WorldSpaceLightPos0", Vector4f(light.GetPosition(), 1.0f));
    WriteWorldToLight(params, light);
    SetLightTypeKeywords(light, keywords);
    SetLightColorAndTexture(light, params, sheet, defaults, fade);
}

void SetupVertexAndMainLights(const ForwardLightsBlock& block, const ForwardLight* active, GfxBuiltinParams& params, ShaderKeywordSet& keywords,
                              ShaderPropertySheet* sheet, const DefaultLightTextures& defaults)
{
    const int32_t count = std::min(block.vertexLightCount, 4);
    // Positions are gathered per axis, so one vector holds the x of all four lights. Unused slots
    // stay black, so their origin position and attenuation of 1 add no light.
    float posX[4] = {}, posY[4] = {}, posZ[4] = {}, atten[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    Vector4f colors[4] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        const size_t slot = static_cast<size_t>(block.pixelLightCount + i);
        const LightSettings& light = *active[block.lights[slot]].light;
        float weight = 1.0f;
        // The first slot holds the light fading out of the pixel set and gets the rest of its
        // weight: a pixelFade of 0.75 leaves 0.25. This comes before the last-slot case, so a
        // single light that is first and last uses pixelFade.
        if (i == 0 && block.pixelFade != 1.0f)
            weight = 1.0f - block.pixelFade;
        else if (i == count - 1)
            weight = block.vertexFade;
        weight *= block.occlusion[slot];
        const Vector3f position = light.GetPosition();
        posX[i] = position.x;
        posY[i] = position.y;
        posZ[i] = position.z;
        const float range = LightRangeForAttenuation(light);
        atten[i] = 25.0f / (range * range);
        colors[i] = ScaledLightColor(light, weight);
    }
    if (count > 0)
    {
        WriteLightVector(params, "quarn_4LightPosX0", Vector4f(posX[0], posX[1], posX[2], posX[3]));
        WriteLightVector(params, "quarn_4LightPosY0", Vector4f(posY[0], posY[1], posY[2], posY[3]));
        WriteLightVector(params, "quarn_4LightPosZ0", Vector4f(posZ[0], posZ[1], posZ[2], posZ[3]));
        WriteLightVector(params, "quarn_4LightAtten0", Vector4f(atten[0], atten[1], atten[2], atten[3]));
        for (int32_t i = 0; i < 4; ++i)
            WriteLightVectorAt(params, "quarn_LightColor", i, colors[i]);
        keywords.Enable(kLightKeywordVertexLights);
    }
    else
        keywords.Disable(kLightKeywordVertexLights);
    // Zero position and colour replace what the previous draw left in these parameters.
    if (block.mainLight < 0)
    {
        WriteLightVector(params, "_WorldSpaceLightPos0", Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        WriteLightVector(params, "_LightColor0", Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    const LightSettings& main = *active[block.mainLight].light;
    WriteLightVector(params, "_WorldSpaceLightPos0", Vector4f(-main.localToWorld.GetAxisZ(), 0.0f));
    WriteWorldToLight(params, main);
    SetLightTypeKeywords(main, keywords);
    SetLightColorAndTexture(main, params, sheet, defaults, block.mainLightOcclusion);
}

// Writes up to eight vertex lights in view space, reading mostly from shaderData. Fading comes
// from each active entry's own fade, not from the block's pixel and vertex fades.
void SetupEightVertexLights(const ForwardLightsBlock& block, const ForwardLight* active, const Matrix4x4f& view, GfxBuiltinParams& params,
                            ShaderKeywordSet& keywords)
{
    const int32_t count = std::min(block.vertexLightCount, 8);
    bool anySpot = false;
    bool anyLocal = false;
    for (int32_t i = 0; i < 8; ++i)
    {
        // Slots beyond the count are set to black, so lights of an earlier draw do not linger.
        if (i >= count)
        {
            WriteLightVectorAt(params, "quarn_LightColor", i, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
            WriteLightVectorAt(params, "quarn_LightPosition", i, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
            continue;
        }
        const size_t slot = static_cast<size_t>(block.pixelLightCount + i);
        const ForwardLight& entry = active[block.lights[slot]];
        const LightShaderData& data = entry.light->shaderData;
        const float scale = entry.fade * block.occlusion[slot];
        WriteLightVectorAt(params, "quarn_LightColor", i, Vector4f(data.color.x * scale, data.color.y * scale, data.color.z * scale, 1.0f));
        const float rangeSquared = data.range * data.range;
        // The stored direction is the light's forward axis; negating it gives the direction
        // towards the light.
        if (data.type == kLightDirectional)
            WriteLightVectorAt(params, "quarn_LightPosition", i, Vector4f(-view.MultiplyVector3(data.positionOrDirection.GetXYZ()), 0.0f));
        else
        {
            WriteLightVectorAt(params, "quarn_LightPosition", i, Vector4f(view.MultiplyPoint3(data.positionOrDirection.GetXYZ()), 1.0f));
            anyLocal = true;
        }
        if (data.type == kLightSpot && data.spotAngle > 0.0f)
        {
            anySpot = true;
            // Converts degrees to radians, then stores the cosine at the cone's edge and the
            // inverse of the span to the cosine at half that angle. A 60-degree spot gives cos 30
            // = 0.866 and 1 / (0.966 - 0.866), about 10. For tiny angles both cosines round to 1,
            // and the test avoids dividing by 0.
            const float angle = data.spotAngle * 3.14159265358979f / 180.0f;
            const float cosHalf = std::cos(angle * 0.5f);
            const float difference = std::cos(angle * 0.25f) - cosHalf;
            WriteLightVectorAt(params, "quarn_SpotDirection", i, Vector4f(-view.MultiplyVector3(data.spotDirection.GetXYZ()), 0.0f));
            WriteLightVectorAt(params, "quarn_LightAtten", i,
                               Vector4f(cosHalf, difference != 0.0f ? 1.0f / difference : 1.0f, data.quadraticAttenuation, rangeSquared));
        }
        else
        {
            WriteLightVectorAt(params, "quarn_SpotDirection", i, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
            WriteLightVectorAt(params, "quarn_LightAtten", i, Vector4f(-1.0f, 1.0f, data.quadraticAttenuation, rangeSquared));
        }
    }
    WriteLightVector(params, "quarn_VertexLightParams", Vector4f(static_cast<float>(count), 0.0f, 1.0f, 0.0f));
    for (int32_t bit = kLightKeywordSpot; bit <= kLightKeywordPointCookie; ++bit)
        keywords.Disable(bit);
    // One keyword has to serve the whole set, so a single spot outranks any number of point
    // lights; with directional lights alone none is set.
    if (anySpot)
        keywords.Enable(kLightKeywordSpot);
    else if (anyLocal)
        keywords.Enable(kLightKeywordPoint);
}

// Rounds the edges and takes the size as their difference, so the far edge does not drift. With a
// viewport 100 wide, x 0.104 and width 0.103 run from 10.4 to 20.7, giving pixels 10 to 21 and a
// width of 11, where rounding 10.3 alone would give 10.
RectInt LightScissorRectToPixels(const Rectf& normalized, const RectInt& viewport, bool addOrigin)
{
    double x = static_cast<double>(normalized.x) * viewport.width;
    double y = static_cast<double>(normalized.y) * viewport.height;
    const double width = static_cast<double>(normalized.width) * viewport.width;
    const double height = static_cast<double>(normalized.height) * viewport.height;
    if (addOrigin)
    {
        x += viewport.x;
        y += viewport.y;
    }
    const int32_t x0 = SaturateToInt(std::floor(x + 0.5));
    const int32_t y0 = SaturateToInt(std::floor(y + 0.5));
    // Held in 64 bits because the subtraction below can exceed 32 bits when the two edges saturate
    // at opposite ends.
    const int64_t right = SaturateToInt(x + width + 0.5);
    const int64_t top = SaturateToInt(y + height + 0.5);
    return RectInt(x0, y0, SaturateToInt(static_cast<double>(right - x0)), SaturateToInt(static_cast<double>(top - y0)));
}

RectInt UnionLightScissorRects(const RectInt eyes[2], bool doubleWide)
{
    bool any = false;
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int32_t eyeWidth = 0;
    for (int32_t e = 0; e < 2; ++e)
    {
        const RectInt& r = eyes[e];
        // An empty rectangle is skipped, so its origin cannot stretch the union. If both are
        // empty, the result is an empty rectangle at 0, 0.
        if (r.width <= 0 || r.height <= 0)
            continue;
        eyeWidth = std::max(eyeWidth, r.width);
        if (!any)
        {
            x0 = r.x, y0 = r.y, x1 = static_cast<int64_t>(r.x) + r.width, y1 = static_cast<int64_t>(r.y) + r.height;
            any = true;
            continue;
        }
        x0 = std::min<int64_t>(x0, r.x);
        y0 = std::min<int64_t>(y0, r.y);
        x1 = std::max<int64_t>(x1, static_cast<int64_t>(r.x) + r.width);
        y1 = std::max<int64_t>(y1, static_cast<int64_t>(r.y) + r.height);
    }
    if (!any)
        return RectInt(0, 0, 0, 0);
    // The width is taken before the shift, so double-wide moves the rectangle without resizing it:
    // eyes spanning 10 to 110 and 30 to 110 give width 100, and x goes from 10 to 60.
    const int64_t width = x1 - x0;
    if (doubleWide)
        x0 += std::max(eyeWidth, 1) / 2;
    return RectInt(SaturateToInt(static_cast<double>(x0)), SaturateToInt(static_cast<double>(y0)), SaturateToInt(static_cast<double>(width)),
                   SaturateToInt(static_cast<double>(y1 - y0)));
}

// In single-pass stereo one draw covers both eyes, so each eye gets the union of the two
// rectangles and the eye argument is ignored.
void SetLightScissorRect(const Rectf rects[2], int32_t eye, const RectInt& viewport, bool addOrigin, GfxDevice& device)
{
    const int32_t stereoMode = device.GetStereoSupport().GetSinglePassStereoMode();
    if (stereoMode != 0)
    {
        const RectInt eyes[2] = {LightScissorRectToPixels(rects[0], viewport, addOrigin), LightScissorRectToPixels(rects[1], viewport, addOrigin)};
        const RectInt united = UnionLightScissorRects(eyes, stereoMode == kLightDoubleWideStereo);
        const RectInt both[2] = {united, united};
        device.SetStereoScissorRects(both);
        return;
    }
    // Without single-pass stereo, eye 1 selects the second rectangle and any other value the
    // first.
    device.SetScissorRect(LightScissorRectToPixels(rects[eye == 1 ? 1 : 0], viewport, addOrigin));
}
