#pragma once
// The native bodies of QuarnEngine.Sprite, QuarnEngine.SpriteRenderer,
// QuarnEngine.U2D.SpriteAtlas and QuarnEngine.U2D.SpriteAtlasManager.
// Instance members raise NullReferenceException for a null or destroyed
// `this` first.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

struct AABB;
struct ColorRGBAf;
struct Rectf;
struct Vector2f;
struct Vector4f;

namespace SpriteScriptBindings
{
// Bit 1 of the render-data settings.
int32_t GetPackingMode(ScriptingObjectPtr self);
// Bit 0 of the render-data settings.
int32_t GetPacked(ScriptingObjectPtr self);
void GetTextureRect_Injected(ScriptingObjectPtr self, Rectf& result);
void GetInnerUVs_Injected(ScriptingObjectPtr self, Vector4f& result);
void GetOuterUVs_Injected(ScriptingObjectPtr self, Vector4f& result);
void GetPadding_Injected(ScriptingObjectPtr self, Vector4f& result);
void get_bounds_Injected(ScriptingObjectPtr self, AABB& result);
void get_rect_Injected(ScriptingObjectPtr self, Rectf& result);
void get_border_Injected(ScriptingObjectPtr self, Vector4f& result);
// The wrapper of the texture, null when the reference does not resolve.
ScriptingObjectPtr get_texture(ScriptingObjectPtr self);
float get_pixelsPerUnit(ScriptingObjectPtr self);
ScriptingObjectPtr get_associatedAlphaSplitTexture(ScriptingObjectPtr self);
void get_pivot_Injected(ScriptingObjectPtr self, Vector2f& result);
// The x and y of the sprite's own mesh positions.
ScriptingArrayPtr get_vertices(ScriptingObjectPtr self);
ScriptingArrayPtr get_triangles(ScriptingObjectPtr self);
// The first texture coordinates of the data the sprite is drawn with.
ScriptingArrayPtr get_uv(ScriptingObjectPtr self);

void SpriteRenderer_get_color_Injected(ScriptingObjectPtr self, ColorRGBAf& result);
void SpriteRenderer_set_color_Injected(ScriptingObjectPtr self, const ColorRGBAf& color);

// False for a null or destroyed sprite.
bool SpriteAtlas_CanBindTo(ScriptingObjectPtr self, ScriptingObjectPtr sprite);
void SpriteAtlasManager_Register(ScriptingObjectPtr atlas);
} // namespace SpriteScriptBindings
