/*
 * Keeps render data by 64-bit key in a flat list that is searched from the front, and lets a
 * sprite bind when its key is found there. Entries are added through AddRenderData; the transfer
 * covers the tag but not the entries.
 */
#include "Runtime/2D/SpriteAtlas.h"
#include "Runtime/2D/Sprite.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gSpriteAtlasType;
} // namespace

SpriteAtlas::SpriteAtlas(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Tag(kMemSpriteAtlas), m_RenderDataMap(kMemSpriteAtlas)
{
}

const Type* SpriteAtlas::GetClassType()
{
    return &gSpriteAtlasType;
}

const Type* SpriteAtlas::GetType() const
{
    return &gSpriteAtlasType;
}

void SpriteAtlas::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gSpriteAtlasType, NamedObject::GetClassType(), "SpriteAtlas", "",
                                                     687078895, sizeof(SpriteAtlas), false);
    desc.init.factory = &ProduceObjectOfClass<SpriteAtlas>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

SpriteRenderData& SpriteAtlas::AddRenderData(uint64_t key)
{
    // A key is held at most once: adding it again resets its data and returns the same slot for
    // the caller to fill.
    for (SpriteAtlasEntry& entry : m_RenderDataMap)
    {
        if (entry.key == key)
        {
            entry.data = SpriteRenderData(kMemSpriteAtlas);
            return entry.data;
        }
    }
    // Growing the list can move its entries, so references and pointers handed out earlier must
    // not be kept across an add.
    m_RenderDataMap.push_back(SpriteAtlasEntry{key, SpriteRenderData(kMemSpriteAtlas)});
    return m_RenderDataMap.back().data;
}

const SpriteRenderData* SpriteAtlas::FindRenderData(uint64_t key) const
{
    for (const SpriteAtlasEntry& entry : m_RenderDataMap)
    {
        if (entry.key == key)
            return &entry.data;
    }
    return nullptr;
}

bool SpriteAtlas::CanBindTo(const Sprite* sprite) const
{
    // The key alone decides and the sprite's tag is not compared.
    return sprite && FindRenderData(sprite->GetAtlasKey()) != nullptr;
}

template <class TransferFunction>
void SpriteAtlas::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Tag, "m_Tag");
}

IMPLEMENT_OBJECT_TRANSFER(SpriteAtlas)
