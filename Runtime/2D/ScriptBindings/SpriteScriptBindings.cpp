#include "Runtime/2D/ScriptBindings/SpriteScriptBindings.h"
#include <cstring>
#include "Runtime/2D/Sprite.h"
#include "Runtime/2D/SpriteAtlas.h"
#include "Runtime/2D/SpriteAtlasManager.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Mesh/SpriteRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"

namespace
{
const Sprite& Self(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Sprite>(self).GetReference();
}

ScriptingArrayPtr NewVector2Array(uint32_t count)
{
    ScriptingClassPtr vector2 = CommonScriptingClasses::GetClass("QuarnEngine.CoreModule.dll", "QuarnEngine", "Vector2");
    return Scripting::NewScriptingArray(vector2, sizeof(Vector2f), count);
}
} // namespace

int32_t SpriteScriptBindings::GetPackingMode(ScriptingObjectPtr self)
{
    return (Self(self).GetRenderData().settings & kSpritePackingRectangleBit) ? 1 : 0;
}

int32_t SpriteScriptBindings::GetPacked(ScriptingObjectPtr self)
{
    return (Self(self).GetRenderData().settings & kSpritePackedBit) ? 1 : 0;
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
    return Scripting::ScriptingWrapperFor(Self(self).GetRenderData().alphaTexture.Resolve());
}

void SpriteScriptBindings::get_pivot_Injected(ScriptingObjectPtr self, Vector2f& result)
{
    result = Self(self).GetPivotInPixels();
}

ScriptingArrayPtr SpriteScriptBindings::get_vertices(ScriptingObjectPtr self)
{
    const dynamic_array<Vector3f>& positions = Self(self).GetRenderData().positions;
    ScriptingArrayPtr array = NewVector2Array(static_cast<uint32_t>(positions.size()));
    if (!array)
        return nullptr;
    Vector2f* out = Scripting::GetScriptingArrayStart<Vector2f>(array);
    for (size_t i = 0; i < positions.size(); ++i)
        out[i] = Vector2f(positions[i].x, positions[i].y);
    return array;
}

ScriptingArrayPtr SpriteScriptBindings::get_triangles(ScriptingObjectPtr self)
{
    const dynamic_array<uint16_t>& indices = Self(self).GetRenderData().indices;
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    ScriptingArrayPtr array =
        Scripting::NewScriptingArray(common ? common->uInt16 : nullptr, sizeof(uint16_t), static_cast<uint32_t>(indices.size()));
    if (array && !indices.empty())
        memcpy(Scripting::GetScriptingArrayStart<uint16_t>(array), indices.data(), indices.size() * sizeof(uint16_t));
    return array;
}

ScriptingArrayPtr SpriteScriptBindings::get_uv(ScriptingObjectPtr self)
{
    const dynamic_array<Vector2f>& uvs = Self(self).GetRenderDataForDrawing().uvs;
    ScriptingArrayPtr array = NewVector2Array(static_cast<uint32_t>(uvs.size()));
    if (array && !uvs.empty())
        memcpy(Scripting::GetScriptingArrayStart<Vector2f>(array), uvs.data(), uvs.size() * sizeof(Vector2f));
    return array;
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
    return atlas.CanBindTo(ScriptingObjectOfType<Sprite>(sprite).GetPtr());
}

void SpriteScriptBindings::SpriteAtlasManager_Register(ScriptingObjectPtr atlas)
{
    const SpriteAtlas* native = ScriptingObjectOfType<SpriteAtlas>(atlas).GetPtr();
    GetSpriteAtlasManager().Register(native ? native->GetInstanceID() : 0);
}
