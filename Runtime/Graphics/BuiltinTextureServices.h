#pragma once
// The last two steps of making the built-in textures: the dither masks,
// made once the default property values stand, and the binding of every
// built-in texture property of the device to its default texture, so that a
// shader sampling one that nobody set reads a defined value. Each call is
// also recorded, in order, for the start-up's own checks.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class Texture;

enum class BuiltinTextureServiceCall : uint8_t
{
    kCreateDitherMasks,
    kPublishBuiltinTextures,
};

// "QuarnDitherMask" (the 4×4 ordered-dither matrix), "QuarnDitherMask2D"
// (16 level tiles stacked) and, on devices with 3D textures,
// "QuarnDitherMask3D" (the same tiles as slices).
void CreateDitherMaskTextures();
// Built-in texture properties 0-23 get their default textures, in table
// order (id 0 where the texture does not exist); 24 and 25 get none.
void PublishBuiltinTextures();

// A dither mask by name; null when not made.
Texture* FindDitherMaskTexture(const char* name);
// Forgets the masks (the objects live on with all others).
void ForgetDitherMaskTextures();

const dynamic_array<BuiltinTextureServiceCall>& GetRecordedBuiltinTextureServiceCalls();
void ClearRecordedBuiltinTextureServiceCalls();
