#pragma once
// Drawing a texture into a screen rectangle for the immediate-mode GUI and
// scripts. The GUI renderer that turns a draw into geometry comes later;
// until then every accepted draw is kept as a record (one per pass drawn).
#include <cstdint>
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class Material;
class Texture;

struct GUITextureColor32
{
    uint8_t r, g, b, a;
    constexpr bool operator==(const GUITextureColor32&) const = default;
};

struct GUITextureDraw
{
    Rectf screenRect;
    const Texture* texture;
    Rectf sourceRect;
    int32_t leftBorder, rightBorder, topBorder, bottomBorder;
    GUITextureColor32 color;
    Vector4f borderWidths;
    Vector4f cornerRadiuses;
    const Material* material;
    int32_t pass;
};

// A null texture logs "DrawGUITexture: texture is null"; a null material
// logs "DrawGUITexture: material is null" (no default GUI material exists
// yet); a pass at or above the material's pass count logs and draws nothing;
// a negative pass draws every pass, any other only that one.
void DrawGUITexture(const GUITextureDraw& draw);

const dynamic_array<GUITextureDraw>& GetGUITextureDrawsForTests();
void ClearGUITextureDrawsForTests();
