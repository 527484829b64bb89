#pragma once
// A sprite atlas (class 687078895): the render data of every sprite packed
// into it, by the sprite's atlas key, under the atlas's tag.
#include "Runtime/2D/SpriteRenderData.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Containers/CoreString.h"

class Sprite;

struct SpriteAtlasEntry
{
    uint64_t key;
    SpriteRenderData data;
};

template <>
struct IsTriviallyRelocatable<SpriteAtlasEntry> : std::true_type
{
};

class SpriteAtlas : public NamedObject
{
public:
    SpriteAtlas(MemLabelId label, ObjectCreationMode mode);
    ~SpriteAtlas() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    const core::string& GetTag() const { return m_Tag; }
    void SetTag(const char* tag) { m_Tag = tag ? tag : ""; }

    // Replaces the render data stored for the key.
    SpriteRenderData& AddRenderData(uint64_t key);
    const SpriteRenderData* FindRenderData(uint64_t key) const;
    // Whether the atlas holds render data for the sprite's atlas key; false
    // for a null sprite.
    bool CanBindTo(const Sprite* sprite) const;

    DECLARE_OBJECT_TRANSFER();

private:
    core::string m_Tag;
    dynamic_array<SpriteAtlasEntry> m_RenderDataMap;
};
