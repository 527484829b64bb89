#pragma once
// The built-in vector and matrix indices of the values shadow casters and
// shadow receivers read, looked up once by name, and their writes into a
// device's built-in block (each write marks the block changed).
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

struct GfxBuiltinParams;

struct ShadowBuiltinValues
{
    int32_t worldSpaceLightPos = 0;
    int32_t lightPositionRange = 0;
    int32_t lightProjectionParams = 0;
    int32_t lightShadowBias = 0;
    int32_t lightShadowData = 0;
    int32_t lightmapFade = 0;
    // "_ShadowOffsets0" to "_ShadowOffsets3", consecutive.
    int32_t firstShadowOffset = 0;
    int32_t lightSplitsNear = 0;
    int32_t lightSplitsFar = 0;
    // "quarn_ShadowSplitSpheres0" to "quarn_ShadowSplitSpheres3", consecutive.
    int32_t firstSplitSphere = 0;
    int32_t splitSquaredRadii = 0;
    int32_t cascadeScales = 0;
    int32_t fadeCenterAndType = 0;
    // "quarn_WorldToShadow0" to "quarn_WorldToShadow3", consecutive matrices.
    int32_t firstWorldToShadow = 0;
};

// Needs the built-in name tables (made here when graphics have not started).
const ShadowBuiltinValues& GetShadowBuiltinValues();

void SetShadowBuiltinVector(GfxBuiltinParams& params, int32_t index, const Vector4f& value);
void SetShadowBuiltinMatrix(GfxBuiltinParams& params, int32_t index, const Matrix4x4f& value);

// A point light's cube-map depth values, as casters and receivers read them:
// "_LightPositionRange" (position, 1 / range) and "_LightProjectionParams"
// for far = 1.01 range and near = max(shadowNearPlane, min(0.01 range, 0.1)).
void SetPointShadowLightValues(GfxBuiltinParams& params, const Vector3f& position, float range, float shadowNearPlane, float bias);
