#pragma once
// What the built-in textures hand on to the render loops: the dither mask
// textures, made once the default property values stand, and the publishing
// of every built-in texture as a global shader texture. The render loops own
// both; until they are built, each call is recorded here.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

enum class BuiltinTextureServiceCall : uint8_t
{
    kCreateDitherMasks,
    kPublishBuiltinTextures,
};

void CreateDitherMaskTextures();
void PublishBuiltinTextures();

const dynamic_array<BuiltinTextureServiceCall>& GetRecordedBuiltinTextureServiceCalls();
void ClearRecordedBuiltinTextureServiceCalls();
