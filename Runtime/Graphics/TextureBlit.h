#pragma once
// The draws that put one texture into a render target: the triangle that
// covers the target, drawn with a material's passes. The built-in copy and
// conversion materials are made on first use from their built-in shaders.
#include <cstdint>

class Texture;
class RenderTexture;
class Material;

// Blit flags.
enum : uint32_t
{
    // The destination (its face or slice) becomes the active target first;
    // without it the draw goes to the target already active.
    kBlitSetTarget = 1,
    // The source becomes the material's "_MainTex".
    kBlitBindSource = 2,
};

// Every pass of the material for pass -1, else that pass; nothing without a
// material. A cube destination's slice is the face drawn.
void BlitWithMaterial(Texture* source, RenderTexture* destination, Material* material, int32_t pass, uint32_t flags,
                      int32_t destinationSlice);
// With the built-in copy material over the whole source (its callers pass
// slice -1, scale (1, 1) and offset (0, 0)).
void BlitTexture(Texture* source, RenderTexture* destination, int32_t sourceSlice, int32_t destinationSlice, float scaleX, float scaleY,
                 float offsetX, float offsetY);
// With the material of the built-in shader of that name, its pass and flags.
void BlitTextureWithShader(Texture* source, RenderTexture* destination, const char* shaderName, int32_t pass, uint32_t flags,
                           int32_t destinationSlice);
// The kept material of a built-in shader (hidden, never saved); null, after
// an error, when there is no built-in shader of that name.
Material* GetBuiltinBlitMaterial(const char* shaderName);
