/*
 * Works out a sprite's bounds, pivot and texture coordinates, and picks the render data it is
 * drawn with. Texture coordinates and padding go through GetRenderDataForDrawing and so follow a
 * bound atlas, while bounds and pivot use only the sprite's own fields. The atlas is set by
 * BindToAtlas and the key by SetAtlasPacking, in either order, since the lookup runs afresh on
 * each call.
 */
#include "Runtime/2D/Sprite.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/2D/SpriteAtlas.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gSpriteType;
constexpr float kSpriteDepthExtent = 0.1f;
const Vector4f kFullTextureUVs(0.0f, 0.0f, 1.0f, 1.0f);
} // namespace

Sprite::Sprite(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_RenderData(kMemSprites), m_AtlasTag(kMemSprites)
{
}

const Type* Sprite::GetClassType()
{
    return &gSpriteType;
}

const Type* Sprite::GetType() const
{
    return &gSpriteType;
}

void Sprite::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&gSpriteType, NamedObject::GetClassType(), "Sprite", "", 213, sizeof(Sprite), false);
    desc.init.factory = &ProduceObjectOfClass<Sprite>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

const SpriteRenderData& Sprite::GetRenderDataForDrawing() const
{
    // An atlas that no longer resolves, or that lacks the key, falls back to the sprite's own
    // data; the binding itself is left as it is.
    if (const SpriteAtlas* atlas = m_BoundAtlas.Resolve())
    {
        if (const SpriteRenderData* packed = atlas->FindRenderData(m_AtlasKey))
            return *packed;
    }
    return m_RenderData;
}

void Sprite::SetAtlasPacking(const char* tag, uint64_t key)
{
    m_AtlasTag = tag ? tag : "";
    m_AtlasKey = key;
}

void Sprite::BindToAtlas(const SpriteAtlas* atlas)
{
    m_BoundAtlas = PPtr<SpriteAtlas>(atlas);
}

AABB Sprite::GetBounds() const
{
    const float ppu = m_PixelsToUnits;
    // The local origin is the pivot, and the offset runs from the rect's centre to it, so the
    // centre lies at minus the offset: an offset of 10 pixels at 100 pixels per unit puts it at
    // -0.1.
    const Vector3f center(-m_Offset.x / ppu, -m_Offset.y / ppu, 0.0f);
    // Extents are half sizes, hence the 0.5: a rect 200 pixels wide at 100 pixels per unit has an
    // extent of 1.
    const Vector3f extent(m_Rect.width / ppu * 0.5f, m_Rect.height / ppu * 0.5f, kSpriteDepthExtent);
    return AABB(center, extent);
}

Vector2f Sprite::GetPivotInPixels() const
{
    return Vector2f(m_Rect.width * m_Pivot.x, m_Rect.height * m_Pivot.y);
}

namespace
{
// The texel size of the drawn texture scaled by the data's downscale; null without a texture.
bool DrawnTexelScale(const SpriteRenderData& data, Vector2f& scale)
{
    const Texture2D* texture = data.texture.Resolve();
    if (!texture)
        return false;
    const Vector2f texel = texture->GetTexelSize();
    // Multiplying a pixel position by this scale gives a texture coordinate. On a texture 512 wide
    // with a multiplier of 0.5, pixel 256 lands at 0.25.
    scale = Vector2f(texel.x * data.downscaleMultiplier, texel.y * data.downscaleMultiplier);
    return true;
}
} // namespace

Vector4f Sprite::GetOuterUVs() const
{
    const SpriteRenderData& data = GetRenderDataForDrawing();
    Vector2f s;
    if (!DrawnTexelScale(data, s))
        return kFullTextureUVs;
    const Rectf& t = data.textureRect;
    return Vector4f(t.x * s.x, t.y * s.y, (t.x + t.width) * s.x, (t.y + t.height) * s.y);
}

Vector4f Sprite::GetInnerUVs() const
{
    const SpriteRenderData& data = GetRenderDataForDrawing();
    Vector2f s;
    if (!DrawnTexelScale(data, s))
        return kFullTextureUVs;
    const Rectf& t = data.textureRect;
    const Vector2f& o = data.textureRectOffset;
    const Vector4f& b = m_Border;
    // The border is measured from the full rect, but the texture rect starts after the trimmed
    // pixels, so the trim offset is taken off both edges. With t.x 100, offset 4, a rect 64 wide
    // and borders 10 and 12, the inside runs from pixel 106 to 148.
    return Vector4f((t.x + b.x - o.x) * s.x, (t.y + b.y - o.y) * s.y, (t.x + m_Rect.width - b.z - o.x) * s.x,
                    (t.y + m_Rect.height - b.w - o.y) * s.y);
}

Vector4f Sprite::GetPadding() const
{
    const SpriteRenderData& data = GetRenderDataForDrawing();
    const Rectf& t = data.textureRect;
    const Vector2f& o = data.textureRectOffset;
    // The far sides are what the trimmed rect and its offset leave over: a rect 64 wide with
    // offset 4 and a texture rect 50 wide has 4 on the left and 10 on the right.
    return Vector4f(o.x, o.y, m_Rect.width - (t.width + o.x), m_Rect.height - (t.height + o.y));
}

template <class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    // The bound atlas is not among the transferred fields, so a newly loaded sprite draws with its
    // own data until BindToAtlas is called.
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_Pivot, "m_Pivot");
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_AtlasTag, "m_AtlasTags");
    transfer.Transfer(m_RenderData.texture, "texture");
    transfer.Transfer(m_RenderData.alphaTexture, "alphaTexture");
    transfer.Transfer(m_RenderData.textureRect, "textureRect");
    transfer.Transfer(m_RenderData.textureRectOffset, "textureRectOffset");
    transfer.Transfer(m_RenderData.settings, "settingsRaw");
    transfer.Transfer(m_RenderData.downscaleMultiplier, "downscaleMultiplier");
    transfer.Transfer(m_RenderData.positions, "m_Vertices");
    transfer.Transfer(m_RenderData.uvs, "m_UVs");
}

IMPLEMENT_OBJECT_TRANSFER(Sprite)
