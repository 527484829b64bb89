/*
 * Builds a Sprite from the import settings in its source. BuildSpriteSource first checks the
 * settings into local variables, and writes to the sprite only when all have passed, so a fault
 * returns false with file and line and leaves the sprite as it was. BuildSpriteQuad then makes the
 * mesh from the rect, pivot and pixels per unit it reads back from the sprite, which is why those
 * are set before it runs.
 */
#include "tools/ContentBuilder/SpriteSource.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tools/ContentBuilder/ObjectFields.h"

namespace
{
bool FailSpriteSource(ContentError& error, const std::string& file, int32_t line, const std::string& message)
{
    error.file = file;
    error.line = line;
    error.message = message;
    return false;
}

// Has to agree with the Find calls in BuildSpriteSource: a setting read there but absent here is
// refused as unknown.
const char* const kSpriteSourceMembers[] = {"texture", "rect", "pivot", "border", "pixelsPerUnit", "atlasTags"};

struct SpriteSourceReader
{
    const std::string& file;
    ContentError& error;

    // An array of exactly `count` finite numbers.
    bool Numbers(const JsonValue& value, const char* what, size_t count, float* out)
    {
        // A bad entry is reported at its own line; the entries before it are already in out.
        if (value.kind != JsonValue::kArray || value.items.size() != count)
            return FailSpriteSource(error, file, value.line,
                                    std::string("\"") + what + "\" takes an array of " + std::to_string(count) + " numbers");
        for (size_t i = 0; i < count; ++i)
        {
            const JsonValue& item = value.items[i];
            if (item.kind != JsonValue::kNumber || !std::isfinite(float(item.real)))
                return FailSpriteSource(error, file, item.line, std::string("an entry of \"") + what + "\" is a finite number");
            out[i] = float(item.real);
        }
        return true;
    }
};

// The import's quad: the rectangle in units around the pivot, two triangles.
void BuildSpriteQuad(Sprite& sprite)
{
    const Rectf& rect = sprite.GetRect();
    const Vector2f& pivot = sprite.GetPivot();
    const float ppu = sprite.GetPixelsToUnits();
    // The edges are measured from the pivot: a 200 by 100 rect with pivot (0.5, 0.5) and 100
    // pixels per unit gives left -1, right 1, bottom -0.5 and top 0.5.
    const float left = -rect.width * pivot.x / ppu;
    const float bottom = -rect.height * pivot.y / ppu;
    const float right = rect.width * (1.0f - pivot.x) / ppu;
    const float top = rect.height * (1.0f - pivot.y) / ppu;
    // The Release at the end pairs with this call, so a return added in between would have to
    // release as well. The counts are set before the data, as the writes need buffers of that
    // size.
    SharedMeshData* geometry = sprite.GetRenderData().AcquireUniqueData();
    SetSpriteVertexCount(*geometry, 4);
    const Vector3f positions[4] = {Vector3f(left, bottom, 0.0f), Vector3f(left, top, 0.0f), Vector3f(right, top, 0.0f),
                                   Vector3f(right, bottom, 0.0f)};
    SetSpriteChannelData(*geometry, kShaderChannelPosition, positions, 4);
    SetSpriteIndexCount(*geometry, 6);
    // The corners run bottom left, top left, top right, bottom right. The triangles share the edge
    // from 1 to 3, and both wind clockwise with x to the right and y up.
    const uint16_t indices[6] = {0, 1, 3, 1, 2, 3};
    std::copy(std::begin(indices), std::end(indices), reinterpret_cast<uint16_t*>(geometry->GetIndexBuffer().data()));
    SetSpriteSingleSubMesh(*geometry);
    // The box is given as centre and half size: with pivot (0, 0), a 200 by 100 rect at 100 pixels
    // per unit has (1, 0.5) for both.
    geometry->GetSubMeshes()[0].localAABB = AABB(Vector3f((left + right) * 0.5f, (bottom + top) * 0.5f, 0.0f),
                                                 Vector3f((right - left) * 0.5f, (top - bottom) * 0.5f, 0.0f));
    geometry->Release();
}
} // namespace

bool IsSpriteSourceField(const std::string& name)
{
    static const char* const kFields[] = {"m_Rect", "m_Offset", "m_Border", "m_PixelsToUnits", "m_Pivot", "m_AtlasTags", "m_RD"};
    return std::find_if(std::begin(kFields), std::end(kFields), [&](const char* field) { return name == field; }) != std::end(kFields);
}

bool BuildSpriteSource(Sprite& sprite, const JsonValue& source, const std::string& fileName, ReferenceResolver& resolver,
                       ContentError& error)
{
    SpriteSourceReader read{fileName, error};
    if (source.kind != JsonValue::kObject)
        return FailSpriteSource(error, fileName, source.line, "a Sprite's \"sprite\" is an object of its import settings");
    for (const JsonMember& member : source.members)
        if (std::find_if(std::begin(kSpriteSourceMembers), std::end(kSpriteSourceMembers),
                         [&](const char* name) { return member.name == name; }) == std::end(kSpriteSourceMembers))
            return FailSpriteSource(error, fileName, member.value.line, "unknown member '" + member.name + "' of a sprite");

    const JsonValue* texture = source.Find("texture");
    if (!texture)
        return FailSpriteSource(error, fileName, source.line, "a sprite needs \"texture\", a reference to a Texture2D");
    // The member has to be there, but null is accepted and leaves the ID at 0.
    int32_t textureID = 0;
    std::string message;
    if (texture->kind != JsonValue::kNull && !resolver.Resolve(*texture, "Texture2D", textureID, message))
        return FailSpriteSource(error, fileName, texture->line, "\"texture\": " + message);

    const JsonValue* rectValue = source.Find("rect");
    if (!rectValue)
        return FailSpriteSource(error, fileName, source.line, "a sprite needs \"rect\", [x, y, width, height] in pixels");
    float rect[4];
    if (!read.Numbers(*rectValue, "rect", 4, rect))
        return false;
    if (rect[0] < 0.0f || rect[1] < 0.0f || rect[2] <= 0.0f || rect[3] <= 0.0f)
        return FailSpriteSource(error, fileName, rectValue->line, "a sprite's \"rect\" has a positive size and starts at 0 or above");

    // A fraction of the rect's size, by default its centre. Values outside 0..1 pass and put the
    // pivot outside the rectangle.
    float pivot[2] = {0.5f, 0.5f};
    if (const JsonValue* value = source.Find("pivot"); value && !read.Numbers(*value, "pivot", 2, pivot))
        return false;
    float border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (const JsonValue* value = source.Find("border"))
    {
        if (!read.Numbers(*value, "border", 4, border))
            return false;
        // Opposite borders may meet but not overlap: 32 and 32 fit a width of 64, 40 and 30 do
        // not.
        if (*std::min_element(std::begin(border), std::end(border)) < 0.0f || border[0] + border[2] > rect[2] ||
            border[1] + border[3] > rect[3])
            return FailSpriteSource(error, fileName, value->line, "a sprite's \"border\" is [left, bottom, right, top], none negative, inside its rect");
    }
    float pixelsPerUnit = 100.0f;
    if (const JsonValue* value = source.Find("pixelsPerUnit"))
    {
        // The negated comparison would refuse a NaN too, and the float test refuses a double too
        // large for a float.
        if (value->kind != JsonValue::kNumber || !(value->real > 0.0) || !std::isfinite(float(value->real)))
            return FailSpriteSource(error, fileName, value->line, "\"pixelsPerUnit\" takes a positive number");
        pixelsPerUnit = float(value->real);
    }
    dynamic_array<core::string> tags(kMemTempAlloc);
    if (const JsonValue* value = source.Find("atlasTags"))
    {
        if (value->kind != JsonValue::kArray)
            return FailSpriteSource(error, fileName, value->line, "\"atlasTags\" takes an array of tags");
        for (const JsonValue& tag : value->items)
        {
            if (tag.kind != JsonValue::kString || tag.text.empty())
                return FailSpriteSource(error, fileName, tag.line, "an atlas tag is a text that is not empty");
            tags.push_back(core::string(tag.text.c_str(), kMemTempAlloc));
        }
    }

    // From here on nothing fails. The offset set below is in pixels: pivot (0, 0) on a 200 by 100
    // rect gives (-100, -50), and at 100 pixels per unit the bounds' centre is (1, 0.5), as in the
    // quad.
    sprite.SetRect(Rectf(rect[0], rect[1], rect[2], rect[3]));
    sprite.SetPivot(Vector2f(pivot[0], pivot[1]));
    sprite.SetBorder(Vector4f(border[0], border[1], border[2], border[3]));
    sprite.SetPixelsToUnits(pixelsPerUnit);
    // The bounds are centred on -offset / pixels per unit: the rectangle's centre seen from the pivot.
    sprite.SetOffset(Vector2f((pivot[0] - 0.5f) * rect[2], (pivot[1] - 0.5f) * rect[3]));
    sprite.SetAtlasTags(tags);
    SpriteRenderData& data = sprite.GetRenderData();
    data.texture = PPtr<Texture2D>::FromInstanceID(textureID);
    data.textureRect = sprite.GetRect();
    // Zero because textureRect is the whole rect, with nothing trimmed. For rect [10, 20, 200,
    // 100], a centred pivot and 100 pixels per unit, the transform below is (100, 110, 100, 70):
    // the left edge at -1 lands on pixel 10, the bottom edge at -0.5 on pixel 20.
    data.textureRectOffset = Vector2f(0.0f, 0.0f);
    // A position in units lands on the pixel rect origin + pivot + position * pixels per unit.
    data.uvTransform = Vector4f(pixelsPerUnit, rect[0] + pivot[0] * rect[2], pixelsPerUnit, rect[1] + pivot[1] * rect[3]);
    BuildSpriteQuad(sprite);
    return true;
}
