#pragma once
// A snapshot of what a render loop needs to bind a texture and to set the
// shader constants derived from it, taken once so that later steps of the
// frame need not go back to the texture (light cookies, shadow maps).
#include <cstdint>
#include "Runtime/Shaders/TextureDecodeValues.h"
#include "Runtime/Math/Vector2.h"

class Texture;

struct TextureBindRecord
{
    // The device texture; 0 for none.
    uint32_t textureID = 0;
    int32_t dimension = 0;
    int32_t xrUsage = 0;
    // Render textures bound as multisampled textures.
    int32_t bindMS = 0;
    Vector2f texelSize{1.0f, 1.0f};
    int32_t width = 0;
    int32_t height = 0;
    // How shaders decode the texture's colour encoding in the active colour space.
    DecodeValues decodeValues{};
};

// A null texture sets textureID 0 and leaves the rest. useGLSize picks the
// device texture and its size; without it the texture's own-size texture and
// the data size (a texture padded for the device keeps an unscaled copy).
void FillTextureBindRecord(TextureBindRecord& out, const Texture* texture, bool useGLSize);
