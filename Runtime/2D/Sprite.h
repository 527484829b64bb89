#pragma once
// A 2D sprite (class 213): a rectangle of a texture with its border for
// 9-slicing, its pivot and scale, and the render data it is drawn with. A
// sprite packed into an atlas that is not loaded waits, by the atlas's tag,
// for the atlas manager to bind it; from then on it is drawn with the
// atlas's render data for its atlas key.
#include "Runtime/2D/SpriteRenderData.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector4.h"

class SpriteAtlas;

class Sprite : public NamedObject
{
public:
    Sprite(MemLabelId label, ObjectCreationMode mode);
    ~Sprite() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // In pixels of the source texture.
    const Rectf& GetRect() const { return m_Rect; }
    void SetRect(const Rectf& rect) { m_Rect = rect; }
    // The pivot's distance from the rect's centre, in pixels.
    const Vector2f& GetOffset() const { return m_Offset; }
    void SetOffset(const Vector2f& offset) { m_Offset = offset; }
    // (left, bottom, right, top) in pixels.
    const Vector4f& GetBorder() const { return m_Border; }
    void SetBorder(const Vector4f& border) { m_Border = border; }
    // Normalised over the rect.
    const Vector2f& GetPivot() const { return m_Pivot; }
    void SetPivot(const Vector2f& pivot) { m_Pivot = pivot; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    void SetPixelsToUnits(float pixelsPerUnit) { m_PixelsToUnits = pixelsPerUnit; }

    // The sprite's own render data.
    SpriteRenderData& GetRenderData() { return m_RenderData; }
    const SpriteRenderData& GetRenderData() const { return m_RenderData; }
    // What the sprite is drawn with: its bound atlas's data for its key when
    // the atlas is alive and holds it, else its own.
    const SpriteRenderData& GetRenderDataForDrawing() const;

    // The tag of the atlas the sprite was packed into ("" none) and its key there.
    const core::string& GetAtlasTag() const { return m_AtlasTag; }
    uint64_t GetAtlasKey() const { return m_AtlasKey; }
    void SetAtlasPacking(const char* tag, uint64_t key);
    void BindToAtlas(const SpriteAtlas* atlas);
    int32_t GetBoundAtlasInstanceID() const { return m_BoundAtlas.GetInstanceID(); }

    // In local space: the rect over pixels per unit, placed by the offset,
    // with a depth extent of 0.1.
    AABB GetBounds() const;
    // Rect size times the normalised pivot.
    Vector2f GetPivotInPixels() const;
    // (x min, y min, x max, y max) texture coordinates of the drawn rectangle
    // and of its inside without the border; (0, 0, 1, 1) without a texture.
    Vector4f GetOuterUVs() const;
    Vector4f GetInnerUVs() const;
    // Transparent pixels trimmed on each side (left, bottom, right, top).
    Vector4f GetPadding() const;

    DECLARE_OBJECT_TRANSFER();

private:
    Rectf m_Rect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    Vector4f m_Border{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f m_Pivot{0.5f, 0.5f};
    float m_PixelsToUnits = 100.0f;
    SpriteRenderData m_RenderData;
    core::string m_AtlasTag;
    uint64_t m_AtlasKey = 0;
    PPtr<SpriteAtlas> m_BoundAtlas;
};
