#pragma once
// Debug views of the GI runtime: one GI texture drawn in a viewport at
// (5, 5) inside a one-pixel border, and the outline of a renderer's bounds.
// Both draw with hidden debug materials made once from built-in shaders; a
// missing shader makes its draw do nothing.
#include <cstdint>
#include "Runtime/GI/GISystemTexture.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Texture;
struct AABB;

struct GIDebugTextureLayout
{
    RectInt border;
    RectInt texture;
    bool scaledToScreen;
};

// With scale > 0 the texture fits the screen less 10 pixels, times the
// scale, keeping its aspect; otherwise it keeps its own size.
GIDebugTextureLayout ComputeGIDebugTextureLayout(int32_t textureWidth, int32_t textureHeight, int32_t screenWidth, int32_t screenHeight,
                                                 float scale);
// The twelve edges (24 end points) of the bounds grown by 1 % about their centre.
void GetGIDebugBoundsEdges(const AABB& bounds, Vector3f points[24]);

// "_Decode_HDR" of a GI texture's debug view: (5, 1, 0, 0) for RGBM
// irradiance, the lightmap settings' decode values for baked lightmaps,
// else (-1, 1, 0, 0) (the texels as they are).
Vector4f GetGIDebugTextureDecodeValues(const Texture& texture, GITextureType type);

void DrawGIDebugTexture(Texture* texture, GITextureType type, float scale, int32_t screenWidth, int32_t screenHeight);
void DrawGIDebugBounds(const AABB& bounds);
// Both lightmap scale-offset built-ins of the device.
void SetLightmapSTBuiltins(const Vector4f& scaleOffset);
