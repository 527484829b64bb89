/*
 * Keeps a sprite's render data in step with its atlas and tells its users when that changes.
 * Loading and BindToAtlas both go through ResolveAtlasData, which finds the atlas and copies its
 * entry into m_RD; the copy marks the data dirty, and PrepareRenderData later generates the
 * coordinates and, on request, the device buffers. Users form a doubly linked list threaded
 * through the SpriteUser objects themselves, so linking allocates nothing. The bounds and
 * texture-coordinate queries compute their results from the current fields on each call.
 */
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include <cmath>
#include "Runtime/2D/Common/SpriteIDGenerator.h"
#include "Runtime/2D/Common/SpriteRenderDataTransfer.h"
#include "Runtime/2D/Common/SpriteUser.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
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
// GetAtlasTag returns a reference, so the case without tags needs a string that outlives the call.
const core::string kNoSpriteAtlasTag;
} // namespace

template <class TransferFunction>
void SpriteBone::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    // The name can have any length, so the stream is realigned before the numbers that follow.
    transfer.Align();
    transfer.Transfer(position, "position", kMathValueFlag);
    transfer.Transfer(rotation, "rotation", kMathValueFlag);
    transfer.Transfer(length, "length");
    transfer.Transfer(parentId, "parentId");
}

SpriteUser::~SpriteUser()
{
    // The sprite's list points straight at this object, so it has to be unlinked before its memory
    // goes away.
    if (m_UserOf)
        m_UserOf->RemoveUser(*this);
}

Sprite::Sprite(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_RD(kMemSprites), m_AtlasTags(label), m_PhysicsShape(kMemDynamicArray), m_Bones(kMemDynamicArray)
{
}

Sprite::~Sprite()
{
    // A sprite destroyed without its clean-up still unlinks its users.
    while (m_FirstUser)
        RemoveUser(*m_FirstUser);
    // After CleanupBeforeDelete the id is already 0 and this call does nothing, so an id is not
    // returned twice.
    FreeSpriteID(m_SpriteID);
}

QUARN_IMPLEMENT_CLASS(Sprite, NamedObject, 213)

void Sprite::AwakeFromLoad(int32_t mode)
{
    NamedObject::AwakeFromLoad(mode);
    // Users hear of an atlas found now, as when the atlas manager binds it.
    const bool wasBound = m_SpriteAtlas.Resolve() != nullptr;
    // The created-from-code bit turns off the search by tag, but an atlas that is already bound
    // still has its entry copied. Users are refreshed only when the atlas reference did not
    // resolve before this call, which is why wasBound is read first: ResolveAtlasData may set the
    // reference.
    if (ResolveAtlasData((mode & kAwakeFromLoadCreatedFromCode) == 0) && !wasBound)
        RefreshUsers();
    // Awaking again keeps the id the sprite already has.
    if (m_SpriteID == 0)
        m_SpriteID = AllocateSpriteID();
}

void Sprite::CleanupBeforeDelete()
{
    // Users unlink first so that none hears twice or reaches back into the list.
    while (SpriteUser* user = m_FirstUser)
    {
        RemoveUser(*user);
        user->ForgetSprite();
    }
    m_RD.ReleaseGPUBuffers();
    FreeSpriteID(m_SpriteID);
    m_SpriteID = 0;
    NamedObject::CleanupBeforeDelete();
}

bool Sprite::PrepareRenderData(bool upload)
{
    // Without a texture, only render data whose settings carry the draws-without-texture bit goes
    // on.
    if (!m_RD.GetTexture() && !(m_RD.settingsRaw & kSpriteDrawsWithoutTextureBit))
        return false;
    // Coordinates are generated before the upload so that the device buffers receive the current
    // ones.
    m_RD.GenerateUVs(false, &m_Pivot, &m_Rect);
    if (upload)
        m_RD.UploadToGPU();
    return true;
}

void Sprite::SetAtlasTags(const dynamic_array<core::string>& tags)
{
    m_AtlasTags.clear();
    for (const core::string& tag : tags)
        m_AtlasTags.push_back(core::string(tag.c_str(), m_AtlasTags.get_memory_label()));
}

const core::string& Sprite::GetAtlasTag() const
{
    return m_AtlasTags.empty() ? kNoSpriteAtlasTag : m_AtlasTags[0];
}

void Sprite::SetAtlasPacking(const char* tag, uint64_t key)
{
    m_AtlasTags.clear();
    // A null or empty tag leaves the list empty, and ResolveAtlasData then skips the search by
    // tag.
    if (tag && *tag)
        m_AtlasTags.push_back(core::string(tag, m_AtlasTags.get_memory_label()));
    // The whole key is reset first, so nothing of the previous key survives beside the new local
    // id.
    m_RenderDataKey = SpriteRenderDataKey();
    m_RenderDataKey.localID = int64_t(key);
}

// Replaces the texture references, rectangles and mapping values with the atlas's. Dirtying comes
// with it because coordinates generated for the old texture rectangle no longer fit the new one.
void Sprite::CopyAtlasData(const SpriteAtlasData& data)
{
    m_RD.texture = data.texture;
    m_RD.alphaTexture = data.alphaTexture;
    m_RD.textureRect = data.textureRect;
    m_RD.textureRectOffset = data.textureRectOffset;
    m_RD.atlasRectOffset = data.atlasRectOffset;
    m_RD.settingsRaw = data.settingsRaw;
    m_RD.uvTransform = data.uvTransform;
    m_RD.downscaleMultiplier = data.downscaleMultiplier;
    MarkAtlasData();
    m_RD.SetDirty();
}

bool Sprite::ResolveAtlasData(bool lookup)
{
    const SpriteAtlas* atlas = m_SpriteAtlas.Resolve();
    // The search runs only while no atlas resolves. A bound atlas without an entry for this sprite
    // gives false and does not start a search for another one.
    if (!atlas && lookup && !m_AtlasTags.empty())
    {
        atlas = GetSpriteAtlasManager().FindAtlasForSprite(*this);
        if (atlas)
            m_SpriteAtlas = PPtr<SpriteAtlas>(atlas);
    }
    const SpriteAtlasData* data = atlas ? atlas->GetRenderData(this) : nullptr;
    if (data)
        CopyAtlasData(*data);
    return data != nullptr;
}

void Sprite::BindToAtlas(const SpriteAtlas* atlas)
{
    m_SpriteAtlas = PPtr<SpriteAtlas>(atlas);
    // With a null atlas this may bind one found under the tags. The users are refreshed whether or
    // not an entry was copied.
    ResolveAtlasData(true);
    RefreshUsers();
}

void Sprite::RefreshUsers()
{
    // A user may unlink itself while refreshing: step on before calling it.
    for (SpriteUser* user = m_FirstUser; user;)
    {
        SpriteUser* next = user->m_NextUser;
        user->RefreshSprite();
        user = next;
    }
}

void Sprite::AddUser(SpriteUser& user)
{
    // Adding a user again keeps its place in the order.
    if (user.m_UserOf == this)
        return;
    // A user has a single pair of links, so it must leave its former sprite's list before joining
    // this one.
    if (user.m_UserOf)
        user.m_UserOf->RemoveUser(user);
    user.m_UserOf = this;
    user.m_PreviousUser = m_LastUser;
    user.m_NextUser = nullptr;
    (m_LastUser ? m_LastUser->m_NextUser : m_FirstUser) = &user;
    m_LastUser = &user;
}

void Sprite::RemoveUser(SpriteUser& user)
{
    // Editing the neighbours of a user linked elsewhere would corrupt that other list, so such a
    // call is ignored.
    if (user.m_UserOf != this)
        return;
    (user.m_PreviousUser ? user.m_PreviousUser->m_NextUser : m_FirstUser) = user.m_NextUser;
    (user.m_NextUser ? user.m_NextUser->m_PreviousUser : m_LastUser) = user.m_PreviousUser;
    user.m_NextUser = user.m_PreviousUser = nullptr;
    user.m_UserOf = nullptr;
}

AABB Sprite::GetBounds() const
{
    return GetBounds(false, false, false);
}

// A 200 x 100 pixel rect at 100 pixels per unit has size (2, 1) and half-size (1, 0.5); an offset
// of (50, 0) puts its centre at x = -0.5.
AABB Sprite::GetBounds(bool flipX, bool flipY, bool aroundPivot) const
{
    const float ppu = m_PixelsToUnits;
    const Vector2f size(m_Rect.width / ppu, m_Rect.height / ppu);
    Vector3f center(-m_Offset.x / ppu, -m_Offset.y / ppu, 0.0f);
    Vector3f extent(size.x * 0.5f, size.y * 0.5f, kSpriteDepthExtent);
    if (aroundPivot)
    {
        center = Vector3f(0.0f, 0.0f, 0.0f);
        // The box reaches as far as the side farther from the pivot, so it also covers the flipped
        // sprite. With pivot x = 0 and width 2 the half-width is (0.5 + 0.5) x 2 = 2; with pivot x
        // = 0.5 it is 1. The centre is zero here, so the flips below change nothing.
        extent.x = (std::fabs(m_Pivot.x - 0.5f) + 0.5f) * size.x;
        extent.y = (std::fabs(m_Pivot.y - 0.5f) + 0.5f) * size.y;
    }
    if (flipX)
        center.x = -center.x;
    if (flipY)
        center.y = -center.y;
    return AABB(center, extent);
}

Vector2f Sprite::GetPivotInPixels() const
{
    return Vector2f(m_Rect.width * m_Pivot.x, m_Rect.height * m_Pivot.y);
}

namespace
{
// The texel size of the drawn texture scaled by the data's downscale; false without a texture.
bool DrawnTexelScale(const SpriteRenderData& data, Vector2f& scale)
{
    const Texture2D* texture = data.texture.Resolve();
    if (!texture)
        return false;
    const Vector2f texel = texture->GetTexelSize();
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

// Borders are measured from the untrimmed rect, while the texture rectangle starts after the
// trimmed pixels, so the trim offset is subtracted. With t.x = 10, offset 2, left and right
// borders of 8 and a rect 64 wide, the inside runs from 10 + 8 - 2 = 16 to 10 + 64 - 8 - 2 = 64
// pixels before scaling.
Vector4f Sprite::GetInnerUVs() const
{
    const SpriteRenderData& data = GetRenderDataForDrawing();
    Vector2f s;
    if (!DrawnTexelScale(data, s))
        return kFullTextureUVs;
    const Rectf& t = data.textureRect;
    const Vector2f& o = data.textureRectOffset;
    const Vector4f& b = m_Border;
    return Vector4f((t.x + b.x - o.x) * s.x, (t.y + b.y - o.y) * s.y, (t.x + m_Rect.width - b.z - o.x) * s.x,
                    (t.y + m_Rect.height - b.w - o.y) * s.y);
}

// What the drawn rectangle and its offset leave over on the far sides: with a rect 64 wide, offset
// 2 and 58 drawn pixels, the left padding is 2 and the right 64 - (58 + 2) = 4.
Vector4f Sprite::GetPadding() const
{
    const SpriteRenderData& data = GetRenderDataForDrawing();
    const Rectf& t = data.textureRect;
    const Vector2f& o = data.textureRectOffset;
    return Vector4f(o.x, o.y, m_Rect.width - (t.width + o.x), m_Rect.height - (t.height + o.y));
}

template <class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    // Fields go through the stream in this order, so moving or adding one changes the serialized
    // layout. The alignment after m_IsPolygon fills up the space behind the single bool.
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset", kMathValueFlag);
    transfer.Transfer(m_Border, "m_Border", kMathValueFlag);
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Pivot, "m_Pivot", kMathValueFlag);
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_IsPolygon, "m_IsPolygon");
    transfer.Align();
    transfer.Transfer(m_RenderDataKey, "m_RenderDataKey");
    transfer.Transfer(m_AtlasTags, "m_AtlasTags");
    transfer.Align();
    transfer.Transfer(m_SpriteAtlas, "m_SpriteAtlas");
    transfer.Align();
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
    transfer.Transfer(m_PhysicsShape, "m_PhysicsShape");
    transfer.Align();
    transfer.Transfer(m_Bones, "m_Bones");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // A duplicate has to generate its own coordinates and buffers rather than count the copied
        // state as ready.
        if (transfer.GetOptions() == kDuplicatingObject)
            m_RD.SetDirty();
    }
}

IMPLEMENT_OBJECT_TRANSFER(Sprite)

void MarkAllSpritesDirty()
{
    dynamic_array<Object*> sprites(kMemTempAlloc);
    Object::FindObjectsOfType(Sprite::GetClassType(), sprites);
    // The sprites are only marked here; the work is left to the next preparation of each one's
    // render data.
    for (Object* object : sprites)
        static_cast<Sprite*>(object)->GetRenderData().SetDirty();
}
