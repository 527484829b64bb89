#pragma once
// What a sprite is drawn with: the texture and its separate alpha texture,
// where the sprite lies in that texture, how it was packed there and the
// mesh (positions, triangle indices, first texture coordinates). A sprite
// owns one; a sprite atlas holds one per sprite it packed.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Texture2D;

// Bits of SpriteRenderData::settings.
enum SpriteRenderDataSettings : uint32_t
{
    kSpritePackedBit = 1u << 0,
    // Set: the sprite occupies a rectangle of the atlas; clear: packed tightly.
    kSpritePackingRectangleBit = 1u << 1,
};

struct SpriteRenderData
{
    explicit SpriteRenderData(MemLabelId label) : positions(label), indices(label), uvs(label) {}

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect{0.0f, 0.0f, 0.0f, 0.0f};
    // Where textureRect starts inside the sprite's rect.
    Vector2f textureRectOffset{0.0f, 0.0f};
    uint32_t settings = 0;
    float downscaleMultiplier = 1.0f;

    dynamic_array<Vector3f> positions;
    dynamic_array<uint16_t> indices;
    dynamic_array<Vector2f> uvs;
};

template <>
struct IsTriviallyRelocatable<SpriteRenderData> : std::true_type
{
};
