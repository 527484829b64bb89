#pragma once
// A 2D sprite (class 213): a rectangle of a texture with its border for
// 9-slicing, its pivot and scale, and the render data it is drawn with. A
// sprite with atlas tags binds, when loaded, to an atlas registered under one
// of them, copying the atlas's entry for its render-data key into its own
// render data; without one it waits for the atlas manager to bind it.
#include "Runtime/Graphics/SpriteRenderData.h"
#include "Runtime/2D/Common/SpriteRenderDataKey.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector4.h"

class SpriteAtlas;
class SpriteUser;
struct SpriteAtlasData;

struct SpriteBone
{
    SpriteBone() : name(kMemString) {}

    core::string name;
    Vector3f position{0.0f, 0.0f, 0.0f};
    Quaternionf rotation{0.0f, 0.0f, 0.0f, 1.0f};
    float length = 0.0f;
    // Index of the parent bone in the sprite's bone list.
    int32_t parentId = -1;

    static const char* GetTypeString() { return "SpriteBone"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template <>
struct IsTriviallyRelocatable<SpriteBone> : std::true_type
{
};

// A physics outline path: the array moves as its bytes.
template <>
struct IsTriviallyRelocatable<dynamic_array<Vector2f>> : std::true_type
{
};

class Sprite : public NamedObject
{
public:
    Sprite(MemLabelId label, ObjectCreationMode mode);
    ~Sprite() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Binds to an atlas (looking one up unless created from code) and takes a sprite id.
    void AwakeFromLoad(int32_t mode) override;
    // Tells every user, then drops the device buffers, the geometry and the id.
    void CleanupBeforeDelete() override;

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
    uint32_t GetExtrude() const { return m_Extrude; }
    bool IsPolygon() const { return m_IsPolygon; }

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }
    // What the sprite is drawn with: its own render data, which holds the
    // atlas's entry once bound.
    const SpriteRenderData& GetRenderDataForDrawing() const { return m_RD; }
    // False when the texture does not resolve and the render data may not be
    // drawn without it; otherwise generates the texture coordinates and, when
    // asked, the device buffers.
    bool PrepareRenderData(bool upload);
    bool IsRenderDataReady() const { return !m_RD.AreUVsDirty() && !m_RD.AreBuffersDirty(); }

    // The id render nodes know the sprite by; 0 for none.
    uint32_t GetSpriteID() const { return m_SpriteID; }

    // Atlas tags in order; the first one, "" for none.
    const dynamic_array<core::string>& GetAtlasTags() const { return m_AtlasTags; }
    void SetAtlasTags(const dynamic_array<core::string>& tags);
    const core::string& GetAtlasTag() const;
    const SpriteRenderDataKey& GetRenderDataKey() const { return m_RenderDataKey; }
    void SetRenderDataKey(const SpriteRenderDataKey& key) { m_RenderDataKey = key; }
    // The key's local id.
    uint64_t GetAtlasKey() const { return uint64_t(m_RenderDataKey.localID); }
    // One tag and a key with the given local id.
    void SetAtlasPacking(const char* tag, uint64_t key);
    // Stores the atlas; when it holds an entry for the key (with no atlas,
    // one found under the tags), copies it into the render data and marks it
    // dirty; then tells every user to refresh.
    void BindToAtlas(const SpriteAtlas* atlas);
    // Whether no atlas entry was copied into the render data yet; marking sets both flags.
    bool HasNoAtlasData() const { return !m_RD.atlasDataFlags[0] && !m_RD.atlasDataFlags[1]; }
    void MarkAtlasData() { m_RD.atlasDataFlags[0] = m_RD.atlasDataFlags[1] = 1; }
    int32_t GetBoundAtlasInstanceID() const { return m_SpriteAtlas.GetInstanceID(); }

    // Users hear of the sprite's end and of rebinding, in the order they were added.
    void AddUser(SpriteUser& user);
    void RemoveUser(SpriteUser& user);

    dynamic_array<dynamic_array<Vector2f>>& GetPhysicsShape() { return m_PhysicsShape; }
    dynamic_array<SpriteBone>& GetBones() { return m_Bones; }

    // In local space: the rect over pixels per unit, placed by the offset,
    // with a depth extent of 0.1.
    AABB GetBounds() const;
    // Around the pivot when asked: half-size (|pivot - 0.5| + 0.5) x size;
    // flips negate the corners.
    AABB GetBounds(bool flipX, bool flipY, bool aroundPivot) const;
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
    void CopyAtlasData(const SpriteAtlasData& data);
    // With lookup an unbound sprite with tags asks the atlas manager for its
    // atlas first; the bound atlas's entry is copied in (true when it was).
    bool ResolveAtlasData(bool lookup);
    void RefreshUsers();

    Rectf m_Rect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    Vector4f m_Border{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f m_Pivot{0.0f, 0.0f};
    SpriteRenderData m_RD;
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    bool m_IsPolygon = false;
    SpriteUser* m_FirstUser = nullptr;
    SpriteUser* m_LastUser = nullptr;
    SpriteRenderDataKey m_RenderDataKey;
    dynamic_array<core::string> m_AtlasTags;
    PPtr<SpriteAtlas> m_SpriteAtlas;
    dynamic_array<dynamic_array<Vector2f>> m_PhysicsShape;
    dynamic_array<SpriteBone> m_Bones;
    uint32_t m_SpriteID = 0;
};
