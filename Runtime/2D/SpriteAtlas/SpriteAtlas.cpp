/*
 * Stores, looks up and serializes what an atlas knows about its packed sprites. The lookups by
 * sprite and by local id end in the one that takes a full key, so a sprite is found under the key
 * it reports itself. Filling goes through AddRenderData, which hands back a reset entry for the
 * caller to write into. Transfer carries the table through a temporary list of pairs, and the
 * order of its steps is the serialized layout.
 */
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gSpriteAtlasType;

using StoredAtlasEntry = std::pair<SpriteRenderDataKey, SpriteAtlasData>;
} // namespace

// Lets containers that consult the trait move pairs by copying their bytes, so neither half may
// gain a member that points into itself.
template <>
struct IsTriviallyRelocatable<StoredAtlasEntry> : std::true_type
{
};

template <class TransferFunction>
void SpriteAtlasData::Transfer(TransferFunction& transfer)
{
    // The order, names and types of these steps form the stored layout, so changing one changes
    // how existing data is read.
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset");
    transfer.Transfer(atlasRectOffset, "atlasRectOffset");
    transfer.Transfer(uvTransform, "uvTransform");
    transfer.Transfer(downscaleMultiplier, "downscaleMultiplier");
    transfer.Transfer(settingsRaw, "settingsRaw");
}

SpriteAtlas::SpriteAtlas(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_RenderDataMap(kMemSpriteAtlas), m_PackedSprites(kMemDynamicArray),
      m_PackedSpriteNamesToIndex(kMemSpriteAtlas), m_Tag(kMemSpriteAtlas)
{
}

QUARN_IMPLEMENT_CLASS(SpriteAtlas, NamedObject, 687078895)

SpriteAtlasData& SpriteAtlas::AddRenderData(const SpriteRenderDataKey& key)
{
    // An existing entry is reused and reset, so values from an earlier fill don't carry over into
    // the new one.
    SpriteAtlasData* entry = m_RenderDataMap.find_or_insert(key);
    *entry = SpriteAtlasData();
    return *entry;
}

SpriteAtlasData& SpriteAtlas::AddRenderData(uint64_t localID)
{
    SpriteRenderDataKey key;
    // The cast keeps the bits, and the lookup by local id does the same: 0xFFFFFFFFFFFFFFFF
    // becomes -1 in both, so the keys still match.
    key.localID = int64_t(localID);
    return AddRenderData(key);
}

const SpriteAtlasData* SpriteAtlas::FindRenderData(const SpriteRenderDataKey& key) const
{
    const auto found = m_RenderDataMap.find(key);
    return found == m_RenderDataMap.end() ? nullptr : &found->second;
}

const SpriteAtlasData* SpriteAtlas::FindRenderData(uint64_t localID) const
{
    SpriteRenderDataKey key;
    key.localID = int64_t(localID);
    return FindRenderData(key);
}

const SpriteAtlasData* SpriteAtlas::GetRenderData(const Sprite* sprite) const
{
    return sprite ? FindRenderData(sprite->GetRenderDataKey()) : nullptr;
}

void SpriteAtlas::AddPackedSprite(const Sprite* sprite, const char* name)
{
    m_PackedSprites.push_back(PPtr<Sprite>(sprite));
    // A null name is stored as an empty string, which keeps the index of a sprite equal to the
    // index of its name.
    m_PackedSpriteNamesToIndex.push_back(core::string(name ? name : "", kMemSpriteAtlas));
}

template <class TransferFunction>
void SpriteAtlas::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_PackedSprites, "m_PackedSprites");
    transfer.Align();
    transfer.Transfer(m_PackedSpriteNamesToIndex, "m_PackedSpriteNamesToIndex");
    transfer.Align();
    transfer.Align();
    // Stored as a list of pairs; the table is rebuilt from it when read.
    dynamic_array<StoredAtlasEntry> entries(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
    {
        entries.reserve(m_RenderDataMap.size());
        for (const auto& entry : m_RenderDataMap)
            entries.push_back(StoredAtlasEntry(entry.first, entry.second));
    }
    transfer.TransferWithTypeString(entries, "m_RenderDataMap", "map");
    // When remapping, references change in the temporary copy, so the table has to be rebuilt from
    // it or it would keep the old ones.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapping())
    {
        m_RenderDataMap.clear();
        // If a key occurs twice in the list, the later pair wins.
        for (const StoredAtlasEntry& entry : entries)
            *m_RenderDataMap.find_or_insert(entry.first) = entry.second;
    }
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Align();
    transfer.Transfer(m_IsVariant, "m_IsVariant");
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(SpriteAtlas)
