/*
 * Answers script calls by turning the managed object into its native one and reading or setting a
 * value there. Structs are written through the result reference, while numbers, wrappers and
 * arrays are returned. The mesh arrays are left to SpriteAccessLegacy, and atlas registration goes
 * to the atlas manager by instance ID. Nothing is kept between calls.
 */
#include "Runtime/2D/ScriptBindings/SpriteScriptBindings.h"
#include <cstring>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/ScriptBindings/SpriteAccessLegacy.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"

namespace
{
// GetReference does the null check for the Sprite members, which all come through here, so none of
// them tests the pointer itself.
const Sprite& Self(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Sprite>(self).GetReference();
}
} // namespace

int32_t SpriteScriptBindings::GetPackingMode(ScriptingObjectPtr self)
{
    // The masked bit is folded to 0 or 1, so its place in the settings does not reach the script:
    // a settings value of 2 gives 1 here and 0 from GetPacked.
    return (Self(self).GetRenderData().settingsRaw & kSpritePackingRectangleBit) ? 1 : 0;
}

int32_t SpriteScriptBindings::GetPacked(ScriptingObjectPtr self)
{
    return (Self(self).GetRenderData().settingsRaw & kSpritePackedBit) ? 1 : 0;
}

void SpriteScriptBindings::GetTextureRect_Injected(ScriptingObjectPtr self, Rectf& result)
{
    result = Self(self).GetRenderData().textureRect;
}

void SpriteScriptBindings::GetInnerUVs_Injected(ScriptingObjectPtr self, Vector4f& result)
{
    result = Self(self).GetInnerUVs();
}

void SpriteScriptBindings::GetOuterUVs_Injected(ScriptingObjectPtr self, Vector4f& result)
{
    result = Self(self).GetOuterUVs();
}

void SpriteScriptBindings::GetPadding_Injected(ScriptingObjectPtr self, Vector4f& result)
{
    result = Self(self).GetPadding();
}

void SpriteScriptBindings::get_bounds_Injected(ScriptingObjectPtr self, AABB& result)
{
    result = Self(self).GetBounds();
}

void SpriteScriptBindings::get_rect_Injected(ScriptingObjectPtr self, Rectf& result)
{
    result = Self(self).GetRect();
}

void SpriteScriptBindings::get_border_Injected(ScriptingObjectPtr self, Vector4f& result)
{
    result = Self(self).GetBorder();
}

ScriptingObjectPtr SpriteScriptBindings::get_texture(ScriptingObjectPtr self)
{
    return Scripting::ScriptingWrapperFor(Self(self).GetRenderData().texture.Resolve());
}

float SpriteScriptBindings::get_pixelsPerUnit(ScriptingObjectPtr self)
{
    return Self(self).GetPixelsToUnits();
}

ScriptingObjectPtr SpriteScriptBindings::get_associatedAlphaSplitTexture(ScriptingObjectPtr self)
{
    // Takes the same path as the main texture, so a sprite whose alpha texture does not resolve
    // gives a null wrapper.
    return Scripting::ScriptingWrapperFor(Self(self).GetRenderData().alphaTexture.Resolve());
}

void SpriteScriptBindings::get_pivot_Injected(ScriptingObjectPtr self, Vector2f& result)
{
    result = Self(self).GetPivotInPixels();
}

ScriptingArrayPtr SpriteScriptBindings::get_vertices(ScriptingObjectPtr self)
{
    return SpriteAccessLegacy::GetSpriteVertices(Self(self));
}

ScriptingArrayPtr SpriteScriptBindings::get_triangles(ScriptingObjectPtr self)
{
    return SpriteAccessLegacy::GetSpriteIndices(Self(self));
}

ScriptingArrayPtr SpriteScriptBindings::get_uv(ScriptingObjectPtr self)
{
    // Reading the coordinates prepares the render data, which needs a mutable sprite, hence the
    // cast. Unlike get_vertices and get_triangles, this getter can therefore change the native
    // object.
    return SpriteAccessLegacy::GetSpriteUVs(const_cast<Sprite&>(Self(self)));
}

void SpriteScriptBindings::SpriteRenderer_get_color_Injected(ScriptingObjectPtr self, ColorRGBAf& result)
{
    result = ScriptingObjectOfType<SpriteRenderer>(self).GetReference().GetColor();
}

void SpriteScriptBindings::SpriteRenderer_set_color_Injected(ScriptingObjectPtr self, const ColorRGBAf& color)
{
    ScriptingObjectOfType<SpriteRenderer>(self).GetReference().SetColor(color);
}

bool SpriteScriptBindings::SpriteAtlas_CanBindTo(ScriptingObjectPtr self, ScriptingObjectPtr sprite)
{
    const SpriteAtlas& atlas = ScriptingObjectOfType<SpriteAtlas>(self).GetReference();
    // The atlas is the instance and must exist, so it goes through GetReference; the sprite is an
    // argument that may be null, so GetPtr passes it on and CanBindTo does the null check.
    return atlas.CanBindTo(ScriptingObjectOfType<Sprite>(sprite).GetPtr());
}

void SpriteScriptBindings::SpriteAtlasManager_Register(ScriptingObjectPtr atlas)
{
    // An atlas with no native object does not raise here; the manager is handed instance ID 0
    // instead.
    const SpriteAtlas* native = ScriptingObjectOfType<SpriteAtlas>(atlas).GetPtr();
    GetSpriteAtlasManager().Register(native ? native->GetInstanceID() : 0);
}
