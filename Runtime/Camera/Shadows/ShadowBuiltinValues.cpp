/*
 * Resolves the names of the shadow shader values to indices once, then writes values into a
 * device's built-in block through those indices. The first call to GetShadowBuiltinValues does the
 * look-up and later calls share the same constant result. The two setters store a value and mark
 * the block dirty, and the point light function builds its vectors on top of them.
 */
#include "Runtime/Camera/Shadows/ShadowBuiltinValues.h"
#include <algorithm>
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
int32_t ShadowVectorIndex(const char* name)
{
    int32_t index = 0;
    GetBuiltinVectorIndex(name, index);
    return index;
}

ShadowBuiltinValues LookUpShadowBuiltinValues()
{
    // The name tables must exist before the first look-up below, since the indices found here are
    // kept for good.
    if (!BuiltinShaderParamNames::IsInitialized())
        BuiltinShaderParamNames::Initialize();
    ShadowBuiltinValues values;
    values.worldSpaceLightPos = ShadowVectorIndex("_WorldSpaceLightPos0");
    values.lightPositionRange = ShadowVectorIndex("_LightPositionRange");
    values.lightProjectionParams = ShadowVectorIndex("_LightProjectionParams");
    values.lightShadowBias = ShadowVectorIndex("quarn_LightShadowBias");
    values.lightShadowData = ShadowVectorIndex("_LightShadowData");
    values.lightmapFade = ShadowVectorIndex("quarn_LightmapFade");
    values.firstShadowOffset = ShadowVectorIndex("_ShadowOffsets0");
    values.lightSplitsNear = ShadowVectorIndex("_LightSplitsNear");
    values.lightSplitsFar = ShadowVectorIndex("_LightSplitsFar");
    values.firstSplitSphere = ShadowVectorIndex("quarn_ShadowSplitSpheres0");
    values.splitSquaredRadii = ShadowVectorIndex("quarn_ShadowSplitSqRadii");
    values.cascadeScales = ShadowVectorIndex("quarn_ShadowCascadeScales");
    values.fadeCenterAndType = ShadowVectorIndex("quarn_ShadowFadeCenterAndType");
    GetBuiltinMatrixIndex("quarn_WorldToShadow0", values.firstWorldToShadow);
    return values;
}
} // namespace

const ShadowBuiltinValues& GetShadowBuiltinValues()
{
    // A function-local static is initialised once even when several threads arrive together.
    static const ShadowBuiltinValues values = LookUpShadowBuiltinValues();
    return values;
}

// The index is used unchecked, so it has to come from ShadowBuiltinValues, or be a small offset
// within one of its consecutive runs.
void SetShadowBuiltinVector(GfxBuiltinParams& params, int32_t index, const Vector4f& value)
{
    params.vectors[index] = value;
    params.dirty = true;
}

void SetShadowBuiltinMatrix(GfxBuiltinParams& params, int32_t index, const Matrix4x4f& value)
{
    params.matrices[index] = value;
    params.dirty = true;
}

void SetPointShadowLightValues(GfxBuiltinParams& params, const Vector3f& position, float range, float shadowNearPlane, float bias)
{
    const ShadowBuiltinValues& values = GetShadowBuiltinValues();
    SetShadowBuiltinVector(params, values.lightPositionRange, Vector4f(position, range != 0.0f ? 1.0f / range : 0.0f));
    const float farPlane = range * 1.01f;
    // With range 50 the default near plane is min(0.5, 0.1) = 0.1, with range 5 it is 0.05; a
    // larger shadowNearPlane replaces either.
    const float nearPlane = std::max(shadowNearPlane, std::min(range * 0.01f, 0.1f));
    const float depth = nearPlane - farPlane;
    // The first two values are the depth terms of a perspective projection. Range 10 with a near
    // plane of 0.2 gives far 10.1 and depth -9.9, so about -1.02 and -0.204. A zero depth, as with
    // range and near plane both 0, writes zeros instead of dividing.
    SetShadowBuiltinVector(params, values.lightProjectionParams,
                           Vector4f(depth != 0.0f ? farPlane / depth : 0.0f, depth != 0.0f ? farPlane * nearPlane / depth : 0.0f, bias, 0.97f));
}
