// The shadow keywords of casters and receivers, and the cascade values a
// directional light's receivers pick their cascade by.
#include <cmath>
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Camera/Shadows/ShadowBuiltinValues.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"

namespace
{
// Keeps the scale above zero, so an all-zero matrix of an unused cascade can't cause a division by
// zero in the cascade ratios.
constexpr float kCascadeScaleEpsilon = 1e-6f;

// The first column holds how far shadow coordinates move per world unit along x, and its length is
// the scale. A smaller cascade area gives a larger result.
float ShadowTexelScale(const Matrix4x4f& worldToShadow)
{
    const Vector3f column(worldToShadow.Get(0, 0), worldToShadow.Get(1, 0), worldToShadow.Get(2, 0));
    return Magnitude(column) + kCascadeScaleEpsilon;
}
} // namespace

// Sets or clears each keyword it handles, so nothing of an earlier light's choice among them
// remains. The single-cascade keyword is not touched here; SetCascadedShadowShaderValues decides
// it.
void SetShadowKeywords(ShaderPassContext& context, int32_t lightType, int32_t shadowType, bool splitSpheres, bool screenSpace, bool softAllowed)
{
    ShaderKeywordSet& keywords = context.keywords;
    if (shadowType == kShadowTypeSoft && softAllowed)
        keywords.Enable(kShadowKeywordSoft);
    else
        keywords.Disable(kShadowKeywordSoft);
    if (splitSpheres && shadowType != 0 && lightType == kLightDirectional)
        keywords.Enable(kShadowKeywordSplitSpheres);
    else
        keywords.Disable(kShadowKeywordSplitSpheres);
    // Screen space takes precedence over the light type: a point light gets the cube keyword only
    // when screenSpace is false. The loop below then leaves exactly one of the three on.
    const int32_t chosen = screenSpace ? kShadowKeywordScreen : lightType == kLightPoint ? kShadowKeywordCube : kShadowKeywordDepth;
    for (int32_t keyword : {kShadowKeywordDepth, kShadowKeywordScreen, kShadowKeywordCube})
    {
        if (keyword == chosen)
            keywords.Enable(keyword);
        else
            keywords.Disable(keyword);
    }
}

void ClearShadowKeywords(ShaderPassContext& context)
{
    // Depends on the keyword constants being consecutive, and reaches as far as the single-cascade
    // one.
    for (int32_t keyword = kShadowKeywordDepth; keyword <= kShadowKeywordSingleCascade; ++keyword)
        context.keywords.Disable(keyword);
}

// Reads all four matrices and spheres and all five distances whatever cascadeCount is, so the
// caller has to fill the unused entries too.
void SetCascadedShadowShaderValues(const Matrix4x4f worldToShadow[4], int32_t cascadeCount, const float splitDistances[5],
                                   const Vector4f splitSpheres[4], ShaderPassContext& context)
{
    const ShadowBuiltinValues& values = GetShadowBuiltinValues();
    GfxBuiltinParams& params = GetGfxDevice().GetBuiltinParamsForWrite();
    // Starts at 1: the first cascade's matrix is not written by this function.
    for (int32_t i = 1; i < 4; ++i)
        SetShadowBuiltinMatrix(params, values.firstWorldToShadow + i, worldToShadow[i]);
    // Neighbouring cascades share a boundary. Distances 0, 10, 25, 50, 100 give near values 0, 10,
    // 25, 50 and far values 10, 25, 50, 100.
    SetShadowBuiltinVector(params, values.lightSplitsNear, Vector4f(splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]));
    SetShadowBuiltinVector(params, values.lightSplitsFar, Vector4f(splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]));
    for (int32_t i = 0; i < 4; ++i)
        SetShadowBuiltinVector(params, values.firstSplitSphere + i, splitSpheres[i]);
    // The w of each sphere is its squared radius, gathered into one vector so that four distances
    // can be compared at once.
    SetShadowBuiltinVector(params, values.splitSquaredRadii, Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w));
    // Scales are relative to the first cascade: lengths of 0.1 and 0.05 give the second cascade a
    // scale of about 2, as its shadow coordinates change half as fast.
    const float first = ShadowTexelScale(worldToShadow[0]);
    SetShadowBuiltinVector(params, values.cascadeScales,
                           Vector4f(1.0f, first / ShadowTexelScale(worldToShadow[1]), first / ShadowTexelScale(worldToShadow[2]),
                                    first / ShadowTexelScale(worldToShadow[3])));
    if (cascadeCount < 2)
        context.keywords.Enable(kShadowKeywordSingleCascade);
    else
        context.keywords.Disable(kShadowKeywordSingleCascade);
}
