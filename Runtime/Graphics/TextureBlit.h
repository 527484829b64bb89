#pragma once
// The draws that put one texture into a render target: a copy through the
// built-in copy material, or through the first passes of a named built-in
// shader's material. Each binds the target (its face or slice), then draws
// one full-screen triangle.
#include <cstdint>

class Texture;
class RenderTexture;

// sourceSlice -1 samples the whole source; scale and offset apply to its
// coordinates.
void BlitTexture(Texture* source, RenderTexture* destination, int32_t sourceSlice, int32_t destinationSlice, float scaleX, float scaleY,
                 float offsetX, float offsetY);
// With the material of the built-in shader (found by name), its pass and
// blit flags; a cube target's slice is the face drawn.
void BlitTextureWithShader(Texture* source, RenderTexture* destination, const char* shaderName, int32_t pass, uint32_t flags,
                           int32_t destinationSlice);
