#pragma once
// A sprite atlas (class 687078895): for every sprite packed into it, the atlas
// texture and where the sprite lies in it, by the sprite's render-data key;
// the packed sprites and their names; the tag sprites name to find it.
#include "Runtime/2D/Common/SpriteRenderDataKey.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class Sprite;
class Texture2D;

// What a bound sprite's render data takes from the atlas.
struct SpriteAtlasData
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f textureRectOffset{0.0f, 0.0f};
    Vector2f atlasRectOffset{0.0f, 0.0f};
    Vector4f uvTransform{1.0f, 0.0f, 1.0f, 0.0f};
    float downscaleMultiplier = 1.0f;
    uint32_t settingsRaw = 0;

    static const char* GetTypeString() { return "SpriteAtlasData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class SpriteAtlas : public NamedObject
{
public:
    using RenderDataMap = core::hash_map<SpriteRenderDataKey, SpriteAtlasData, SpriteRenderDataKeyHash>;

    SpriteAtlas(MemLabelId label, ObjectCreationMode mode);
    ~SpriteAtlas() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    const core::string& GetTag() const { return m_Tag; }
    void SetTag(const char* tag) { m_Tag = tag ? tag : ""; }
    bool IsVariant() const { return m_IsVariant; }

    // Replaces the entry stored for the key.
    SpriteAtlasData& AddRenderData(const SpriteRenderDataKey& key);
    // The key with a zero GUID and the given local id.
    SpriteAtlasData& AddRenderData(uint64_t localID);
    const SpriteAtlasData* FindRenderData(const SpriteRenderDataKey& key) const;
    // The key with a zero GUID and the given local id.
    const SpriteAtlasData* FindRenderData(uint64_t localID) const;
    // The entry for the sprite's key; null for a null sprite or no entry.
    const SpriteAtlasData* GetRenderData(const Sprite* sprite) const;
    bool CanBindTo(const Sprite* sprite) const { return GetRenderData(sprite) != nullptr; }
    const RenderDataMap& GetRenderDataMap() const { return m_RenderDataMap; }

    // Packed sprites and their names, kept in parallel.
    void AddPackedSprite(const Sprite* sprite, const char* name);
    const dynamic_array<PPtr<Sprite>>& GetPackedSprites() const { return m_PackedSprites; }
    const dynamic_array<core::string>& GetPackedSpriteNames() const { return m_PackedSpriteNamesToIndex; }

    DECLARE_OBJECT_TRANSFER();

private:
    RenderDataMap m_RenderDataMap;
    dynamic_array<PPtr<Sprite>> m_PackedSprites;
    dynamic_array<core::string> m_PackedSpriteNamesToIndex;
    core::string m_Tag;
    bool m_IsVariant = false;
};
