/*
 * Draws a sprite either from the sprite's own mesh or, in sliced and tiled modes, from geometry
 * this renderer generates. ResolveSprite keeps m_CachedSprite and the sprite's user list in step,
 * and a new sprite, draw mode or load leads to RefreshGeneratedGeometry, which lays out geometry
 * and may leave a tiling job pending. PrepareGeometry runs the job and uploads; workers may start
 * it but leave the upload to the main thread. GetRenderDataForDrawing then picks the record to
 * draw. Code that lays out, reads or frees generated geometry first waits on m_TilingFence, since
 * the job writes into it.
 */
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include <cmath>
#include <new>
#include "Runtime/2D/Renderer/SpriteRendererJobs.h"
#include "Runtime/2D/Renderer/SpriteRendererAnimationBinding.h"
#include "Runtime/2D/Sprite.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/RendererTransformUpdate.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSpriteRendererSource[] = "Runtime/Graphics/Mesh/SpriteRenderer";
// Gives sliced and tiled boxes a depth of 0.2 around z = 0, so they aren't flat.
constexpr float kSpriteBoundsDepthExtent = 0.1f;
Type gSpriteRendererType;
// Every renderer's generated render data, each once.
dynamic_array<SpriteRenderData*>* gGeneratedSpriteRenderData = nullptr;

struct SpriteMaskStencilStates
{
    GfxDevice* device = nullptr;
    const CachedStencilState* states[3] = {};
};
SpriteMaskStencilStates gSpriteMaskStencil;

void LogSpriteRendererWarning(const char* message, int32_t line, int32_t instanceID)
{
    LogEntry entry = MakeLogEntry(message, kLogModeWarningWithFileLine, kSpriteRendererSource, line);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

struct SpriteMaterialPropertyNames
{
    ShaderPropertyID mainTex;
    ShaderPropertyID alphaTex;
    ShaderPropertyID mainTexTexelSize;
    ShaderPropertyID enableExternalAlpha;
    ShaderPropertyID maskInteractionEnabled;
};

const SpriteMaterialPropertyNames& GetSpriteMaterialPropertyNames()
{
    static const SpriteMaterialPropertyNames names{PropertyIDFromName("_MainTex"), PropertyIDFromName("_AlphaTex"),
                                                   PropertyIDFromName("_MainTex_TexelSize"), PropertyIDFromName("_EnableExternalAlpha"),
                                                   PropertyIDFromName("_MaskInteractionEnabled")};
    return names;
}

dynamic_array<SpriteRenderData*>& GeneratedSpriteRenderDataList()
{
    if (!gGeneratedSpriteRenderData)
    {
        void* memory = AllocateMemory(sizeof(dynamic_array<SpriteRenderData*>), alignof(dynamic_array<SpriteRenderData*>), kMemSprites, 0,
                                      kSpriteRendererSource, __LINE__);
        gGeneratedSpriteRenderData = new (memory) dynamic_array<SpriteRenderData*>(kMemSprites);
    }
    return *gGeneratedSpriteRenderData;
}

void RegisterGeneratedSpriteRenderData(SpriteRenderData* data)
{
    dynamic_array<SpriteRenderData*>& list = GeneratedSpriteRenderDataList();
    for (SpriteRenderData* entry : list)
    {
        if (entry == data)
        {
            LogSpriteRendererWarning("Attempt to insert 9Slice RenderData twice", __LINE__, 0);
            break;
        }
    }
    list.push_back(data);
}

// Does nothing once the class cleanup has deleted the list, so a record freed after that point is
// still handled.
void UnregisterGeneratedSpriteRenderData(SpriteRenderData* data)
{
    if (!gGeneratedSpriteRenderData)
        return;
    dynamic_array<SpriteRenderData*>& list = *gGeneratedSpriteRenderData;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i] == data)
        {
            list.erase(list.begin() + i);
            return;
        }
    }
}

// Allocates and constructs the record from the given label; DeleteGeneratedSpriteRenderData must
// receive the same label because it frees the memory with it.
SpriteRenderData* NewGeneratedSpriteRenderData(MemLabelId label)
{
    void* memory = AllocateMemory(sizeof(SpriteRenderData), alignof(SpriteRenderData), label, 0, kSpriteRendererSource, __LINE__);
    SpriteRenderData* data = new (memory) SpriteRenderData(label);
    RegisterGeneratedSpriteRenderData(data);
    return data;
}

// Accepts null, which the destructor relies on after CleanupBeforeDelete has already freed the
// record.
void DeleteGeneratedSpriteRenderData(SpriteRenderData* data, MemLabelId label)
{
    if (!data)
        return;
    UnregisterGeneratedSpriteRenderData(data);
    data->~SpriteRenderData();
    FreeMemory(data, label);
}

// Converts the pixel rect to units: 200 by 100 pixels at 100 pixels per unit gives 2 by 1.
Vector2f SpriteSizeInUnits(const Sprite& sprite)
{
    const float ppu = sprite.GetPixelsToUnits();
    return Vector2f(sprite.GetRect().width / ppu, sprite.GetRect().height / ppu);
}

// Sprites flagged to draw without a texture, or whose texture doesn't resolve, get no generated
// geometry; GetRenderDataForDrawing falls back to their own.
bool SpriteCanGenerateGeometry(const Sprite& sprite)
{
    const SpriteRenderData& data = sprite.GetRenderDataForDrawing();
    return (data.settingsRaw & kSpriteDrawsWithoutTextureBit) == 0 && data.texture.Resolve() != nullptr;
}

bool IsFiniteBox(const AABB& box)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!std::isfinite(box.m_Center[i]) || !std::isfinite(box.m_Extent[i]))
            return false;
    }
    return true;
}

// An enabled state tests the stencil but has a zero write mask and keep operations, so drawing a
// masked sprite leaves the mask values intact for the next one.
StencilStateDesc MakeSpriteMaskStencilDesc(bool enabled, uint8_t compare)
{
    StencilStateDesc desc;
    desc.stencilEnable = enabled ? 1 : 0;
    desc.readMask = 0xff;
    desc.writeMask = enabled ? 0 : 0xff;
    desc.stencilFuncFront = compare;
    desc.stencilFuncBack = compare;
    desc.stencilPassOpFront = desc.stencilFailOpFront = desc.stencilZFailOpFront = kStencilOpKeep;
    desc.stencilPassOpBack = desc.stencilFailOpBack = desc.stencilZFailOpBack = kStencilOpKeep;
    return desc;
}

void InitializeSpriteRendererClass()
{
    RegisterStandardRendererTransformUpdate(kRendererSprite);
    RegisterSpriteRendererNodePreparation();
}

void CleanupSpriteRendererClass()
{
    UnregisterSpriteRendererNodePreparation();
    GetRendererUpdateManager().UnregisterRendererKind(kRendererSprite);
    gSpriteMaskStencil = SpriteMaskStencilStates();
    if (gGeneratedSpriteRenderData)
    {
        gGeneratedSpriteRenderData->~dynamic_array<SpriteRenderData*>();
        FreeMemory(gGeneratedSpriteRenderData, kMemSprites);
        gGeneratedSpriteRenderData = nullptr;
    }
}
} // namespace

size_t GetGeneratedSpriteRenderDataCount()
{
    return gGeneratedSpriteRenderData ? gGeneratedSpriteRenderData->size() : 0;
}

// The array slots follow the mask interaction values. For the same reference value LessEqual and
// Greater are opposites, so a pixel passes exactly one of the inside and outside states.
void CreateSpriteMaskStencilStates(GfxDevice& device)
{
    gSpriteMaskStencil.device = &device;
    gSpriteMaskStencil.states[kSpriteMaskInteractionNone] = device.CreateStencilState(MakeSpriteMaskStencilDesc(false, kFuncAlways));
    gSpriteMaskStencil.states[kSpriteMaskInteractionVisibleInside] = device.CreateStencilState(MakeSpriteMaskStencilDesc(true, kFuncLessEqual));
    gSpriteMaskStencil.states[kSpriteMaskInteractionVisibleOutside] = device.CreateStencilState(MakeSpriteMaskStencilDesc(true, kFuncGreater));
}

// Returns null for an interaction outside the array's range or when no device exists, so callers
// must allow for null.
const CachedStencilState* GetSpriteMaskStencilState(int32_t interaction)
{
    if (interaction < 0 || interaction > kSpriteMaskInteractionVisibleOutside || !IsGfxDeviceCreated())
        return nullptr;
    // The states belong to the device that made them: another device makes its own.
    GfxDevice& device = GetGfxDevice();
    if (gSpriteMaskStencil.device != &device)
        CreateSpriteMaskStencilStates(device);
    return gSpriteMaskStencil.states[interaction];
}

SpriteRenderer::SpriteRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(label, mode, kRendererSprite)
{
    RendererData& data = GetRendererData();
    // Clears the shadow casting mode and the receive bit: sprites start without shadows.
    data.flags &= ~((3u << kRendererShadowModeShift) | kRendererReceiveShadowsBit);
    GetTransformInfo().localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // Generated data exists from here until CleanupBeforeDelete, so the methods in between use
    // m_GeneratedRenderData without a null check.
    m_GeneratedRenderData = NewGeneratedSpriteRenderData(label);
}

SpriteRenderer::~SpriteRenderer()
{
    // Objects never woken or cleaned up still own their generated data.
    SyncTilingJob();
    DropPendingTiling();
    DeleteGeneratedSpriteRenderData(m_GeneratedRenderData, GetMemoryLabel());
    if (m_SecondaryTextures)
        m_SecondaryTextures->Release();
}

QUARN_IMPLEMENT_CLASS(SpriteRenderer, Renderer, 212, .isSealed = true,
                      .initializeClass = &SpriteRenderer::InitializeClass,
                      .cleanupClass = &SpriteRenderer::CleanupClass)

void SpriteRenderer::InitializeClass()
{
    InitializeSpriteRendererClass();
    RegisterSpriteRendererAnimationBinding();
}

void SpriteRenderer::CleanupClass()
{
    UnregisterSpriteRendererAnimationBinding();
    CleanupSpriteRendererClass();
}

// Leaves the sprite's user list first, so the sprite no longer reaches a renderer being torn down.
// The fence is waited on before the geometry is freed, and the null pointer keeps the destructor
// from freeing the record twice.
void SpriteRenderer::CleanupBeforeDelete()
{
    if (m_CachedSprite)
        m_CachedSprite->RemoveUser(*this);
    m_CachedSprite = nullptr;
    Renderer::CleanupBeforeDelete();
    SyncTilingJob();
    DropPendingTiling();
    DeleteGeneratedSpriteRenderData(m_GeneratedRenderData, GetMemoryLabel());
    m_GeneratedRenderData = nullptr;
}

void SpriteRenderer::AwakeFromLoad(int32_t mode)
{
    Renderer::AwakeFromLoad(mode);
    UpdateMaterialProperties(false);
    ResolveSprite(true);
    if ((mode & 7) == 0)
    {
        // A sprite that appears where none was assigned before sets the size; otherwise the stored
        // size is kept.
        if (!m_WasSpriteAssigned && m_CachedSprite)
            SetSizeFromSprite(*m_CachedSprite);
        // m_PreviousDrawMode remembers the mode of the last awake, so a mode changed through the
        // loaded fields is noticed here.
        const bool changed = m_PreviousDrawMode != m_DrawMode;
        m_PreviousDrawMode = m_DrawMode;
        SyncTilingJob();
        // Works from the local box the renderer has so far, so it runs before
        // RefreshGeneratedGeometry replaces that box.
        if (changed)
            KeepSizeAcrossDrawModeChange();
    }
    else
    {
        m_PreviousDrawMode = m_DrawMode;
        SyncTilingJob();
    }
    RefreshGeneratedGeometry();
}

void SpriteRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    // AddAsRenderNode refuses a renderer with more than one material, so the list is forced to one
    // slot.
    if (GetMaterialCount() != 1)
        SetMaterialCount(1);
}

void SpriteRenderer::Reset()
{
    Renderer::Reset();
    m_DrawMode = kSpriteDrawModeSimple;
    m_AdaptiveModeThreshold = 0.5f;
    m_SpriteTileMode = 0;
    m_Size = Vector2f(1.0f, 1.0f);
}

void SpriteRenderer::AfterReset()
{
    Renderer::AfterReset();
    SetMaterialCount(1);
    const GraphicsSettings* settings = GetGraphicsSettings();
    const Material* material = settings ? settings->GetDefaultSpriteMaterial() : nullptr;
    SetMaterial(material ? material->GetInstanceID() : 0, 0);
    SetDrawMode(kSpriteDrawModeSimple);
    if (const Sprite* sprite = GetSprite())
        SetSizeFromSprite(*sprite);
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_FlipX = false;
    m_FlipY = false;
    m_MaskInteraction = kSpriteMaskInteractionNone;
    m_SpriteSortPoint = 0;
}

// Also called by SetSprite. The cached sprite must be resolved before the geometry is refreshed,
// because RefreshGeneratedGeometry reads m_CachedSprite and not the stored reference.
void SpriteRenderer::RefreshSprite()
{
    UpdateMaterialProperties(false);
    ResolveSprite(true);
    RefreshGeneratedGeometry();
}

Sprite* SpriteRenderer::GetSprite() const
{
    return m_Sprite.Resolve();
}

void SpriteRenderer::SetSizeFromSprite(const Sprite& sprite)
{
    m_Size = SpriteSizeInUnits(sprite);
}

void SpriteRenderer::SetSprite(const Sprite* sprite)
{
    SetSprite(sprite ? sprite->GetInstanceID() : 0);
}

void SpriteRenderer::SetSprite(int32_t spriteInstanceID)
{
    if (spriteInstanceID == m_Sprite.GetInstanceID())
        return;
    const PPtr<Sprite> next = PPtr<Sprite>::FromInstanceID(spriteInstanceID);
    // The size is taken from the new sprite if the previous reference resolves to nothing, so
    // swapping one sprite for another keeps the current size. The test has to come before m_Sprite
    // is replaced.
    if (!m_Sprite.Resolve())
    {
        if (const Sprite* sprite = next.Resolve())
            SetSizeFromSprite(*sprite);
    }
    m_Sprite = next;
    RefreshSprite();
}

// Moves the renderer from the old sprite's user list to the new one's. The old link goes first
// because a user can be in one list at a time, and m_CachedSprite is set before the bounds are
// computed because GetSpriteBounds prefers it to the stored reference.
void SpriteRenderer::ResolveSprite(bool updateBounds)
{
    Sprite* const sprite = m_Sprite.Resolve();
    if (sprite == m_CachedSprite)
        return;
    if (m_CachedSprite)
        m_CachedSprite->RemoveUser(*this);
    m_CachedSprite = sprite;
    if (updateBounds)
    {
        SetLocalAABB(GetSpriteBounds(m_DrawMode));
        BoundsChanged();
    }
    if (sprite)
        sprite->AddUser(*this);
}

// Outside simple mode the box comes from m_Size and the pivot. With pivot.x 0.25 and width 4 it
// runs from -1 to 3; flipping negates both ends to 1 and -3, so min and max put them back in order
// as -3 to 1. Without a sprite the box is empty at the origin.
AABB SpriteRenderer::GetSpriteBounds(int32_t drawMode) const
{
    const Sprite* sprite = m_CachedSprite ? m_CachedSprite : GetSprite();
    if (!sprite)
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (drawMode == kSpriteDrawModeSimple)
        return sprite->GetBounds(m_FlipX, m_FlipY, false);
    const Vector2f& pivot = sprite->GetPivot();
    float x0 = -pivot.x * m_Size.x;
    float x1 = m_Size.x - pivot.x * m_Size.x;
    float y0 = -pivot.y * m_Size.y;
    float y1 = m_Size.y - pivot.y * m_Size.y;
    if (m_FlipX)
    {
        x0 = -x0;
        x1 = -x1;
    }
    if (m_FlipY)
    {
        y0 = -y0;
        y1 = -y1;
    }
    const Vector3f lo(std::min(x0, x1), std::min(y0, y1), -kSpriteBoundsDepthExtent);
    const Vector3f hi(std::max(x0, x1), std::max(y0, y1), kSpriteBoundsDepthExtent);
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

// Writes sprite-dependent values to the renderer's property sheet; with skipTextures set, just the
// mask flag and the hash are renewed. The hash is computed last so that it covers the new values.
void SpriteRenderer::UpdateMaterialProperties(bool skipTextures)
{
    const SpriteMaterialPropertyNames& names = GetSpriteMaterialPropertyNames();
    const Sprite* sprite = GetSprite();
    if (!sprite)
        return;
    ShaderPropertySheet* sheet = GetCustomPropertiesForWriting();
    if (!sheet)
        return;
    if (!skipTextures)
    {
        sheet->Reserve(3);
        const Texture2D* texture = sprite->GetRenderDataForDrawing().texture.Resolve();
        sheet->SetTexture(names.mainTex, texture ? int32_t(texture->GetTextureID()) : 0, kTexDim2D);
        // A 256 by 128 texture gives (1/256, 1/128, 256, 128). A missing texture gives zeros, and
        // a zero dimension gives 0 instead of a division by zero.
        Vector4f texelSize(0, 0, 0, 0);
        if (texture)
        {
            const float width = float(texture->GetDataWidth());
            const float height = float(texture->GetDataHeight());
            texelSize = Vector4f(width > 0 ? 1.0f / width : 0.0f, height > 0 ? 1.0f / height : 0.0f, width, height);
        }
        sheet->SetVector(names.mainTexTexelSize, texelSize);
        UpdateSecondaryTextures(*sprite);
    }
    sheet->SetFloat(names.maskInteractionEnabled, m_MaskInteraction != kSpriteMaskInteractionNone ? 1.0f : 0.0f);
    sheet->ComputeHash();
}

// Rebuilds the sheet from scratch, so textures dropped from the sprite don't linger. The hash
// computed at the end becomes the node value in AttachSpriteDrawRecord, which keeps sprites with
// different sheets from merging.
void SpriteRenderer::UpdateSecondaryTextures(const Sprite& sprite)
{
    const dynamic_array<SecondarySpriteTexture>& textures = sprite.GetRenderDataForDrawing().secondaryTextures;
    if (textures.empty())
    {
        // Records of frames in flight keep their own copy.
        if (m_SecondaryTextures && m_SecondaryTextures->GetPropertyCount() > 0)
            MakeUniquePropertySheet(m_SecondaryTextures, kMemShader)->Clear(true);
        return;
    }
    ShaderPropertySheet* sheet = MakeUniquePropertySheet(m_SecondaryTextures, kMemShader);
    if (!sheet)
        return;
    sheet->Clear(true);
    sheet->Reserve(textures.size());
    for (const SecondarySpriteTexture& entry : textures)
    {
        if (const Texture2D* texture = entry.texture.Resolve())
            sheet->SetTexture(PropertyIDFromName(entry.name.c_str()), int32_t(texture->GetTextureID()), kTexDim2D);
    }
    sheet->ComputeHash();
}

// Frees generated geometry by replacing the whole record, GPU buffers included. A record with no
// vertices is kept, which avoids an allocation on repeated refreshes.
void SpriteRenderer::ResetGeneratedRenderData()
{
    SyncTilingJob();
    DropPendingTiling();
    if (m_GeneratedRenderData->GetGeometry().GetVertexCount() == 0)
        return;
    const MemLabelId label = GetMemoryLabel();
    DeleteGeneratedSpriteRenderData(m_GeneratedRenderData, label);
    m_GeneratedRenderData = NewGeneratedSpriteRenderData(label);
}

// Lays out sliced or tiled geometry anew, or clears it when the sprite can't supply any; after a
// layout or in simple mode it also publishes bounds and tiling properties. The tiling job itself
// is started later, from PrepareGeometry.
void SpriteRenderer::RefreshGeneratedGeometry()
{
    const Sprite* sprite = m_CachedSprite;
    if (!sprite || !SpriteCanGenerateGeometry(*sprite))
    {
        m_WasSpriteAssigned = sprite != nullptr;
        ResetGeneratedRenderData();
        return;
    }
    m_WasSpriteAssigned = true;
    int32_t boundsMode = kSpriteDrawModeSimple;
    if (m_DrawMode != kSpriteDrawModeSimple)
    {
        const SpriteRenderData& source = sprite->GetRenderDataForDrawing();
        m_GeneratedRenderData->texture = source.texture;
        m_GeneratedRenderData->alphaTexture = source.alphaTexture;
        // A job still writing the geometry must finish before it is laid out again.
        SyncTilingJob();
        DropPendingTiling();
        // Render nodes may still hold the current geometry, so the layout writes to an unshared
        // payload. Dropping the tiling record's reference beforehand keeps that reference from
        // forcing a copy by itself. The reference taken here goes to the layout, and
        // DropPendingTiling releases the one the record holds.
        SharedMeshData* geometry = m_GeneratedRenderData->AcquireUniqueData();
        m_TilingPending = GenerateSpriteTilingLayout(geometry, m_Size, m_DrawMode, m_SpriteTileMode == 1, *sprite, m_TilingRecord,
                                                     m_AdaptiveModeThreshold);
        m_GeneratedRenderData->ReleaseGPUBuffers();
        boundsMode = m_DrawMode;
    }
    SetLocalAABB(GetSpriteBounds(boundsMode));
    BoundsChanged();
    SendTilingPropertyChange();
}

void SpriteRenderer::SetDrawMode(int32_t mode)
{
    if (mode == m_DrawMode)
        return;
    m_DrawMode = mode;
    if (mode != kSpriteDrawModeSimple && m_CachedSprite && (m_CachedSprite->GetRenderDataForDrawing().settingsRaw & kSpriteTightMeshBit))
    {
        LogSpriteRendererWarning("Sprite Tiling might not appear correctly because the Sprite used is not generated with Full Rect. To "
                                 "fix this, change the Mesh Type in the Sprite's import setting to Full Rect",
                                 __LINE__, GetInstanceID());
    }
    // Needs the local box of the old mode, which RefreshGeneratedGeometry is about to overwrite.
    KeepSizeAcrossDrawModeChange();
    RefreshGeneratedGeometry();
}

// Scales the transform so the sprite keeps its extent: a half-width of 2 that becomes 1 doubles
// scale.x. The z scale is untouched, and a non-finite old box is ignored so that it can't spoil
// the transform.
void SpriteRenderer::KeepSizeAcrossDrawModeChange()
{
    if (!GetSprite() || !IsAttached())
        return;
    const AABB current = GetTransformInfo().localAABB;
    if (!IsFiniteBox(current))
        return;
    Transform* transform = GetGameObject().GetTransformPtr();
    if (!transform)
        return;
    const AABB next = GetSpriteBounds(m_DrawMode);
    // A flat box on either side has no size to keep.
    if (next.m_Extent.x == 0.0f || next.m_Extent.y == 0.0f)
        return;
    const Vector3f scale = transform->GetLocalScale();
    transform->SetLocalScale(Vector3f(scale.x * current.m_Extent.x / next.m_Extent.x, scale.y * current.m_Extent.y / next.m_Extent.y, scale.z));
}

// Expresses the sprite's pixel values in units: a 16-pixel border at 100 pixels per unit becomes
// 0.16. Without a sprite only the draw mode is filled in.
SpriteTilingProperty SpriteRenderer::MakeTilingProperty() const
{
    SpriteTilingProperty record{};
    record.drawMode = m_DrawMode;
    const Sprite* sprite = m_CachedSprite;
    if (!sprite)
        return record;
    const float ppu = sprite->GetPixelsToUnits();
    const Vector4f& border = sprite->GetBorder();
    record.border = Vector4f(border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu);
    record.pivot = sprite->GetPivot();
    record.spriteSize = SpriteSizeInUnits(*sprite);
    record.size = m_Size;
    record.adaptive = m_SpriteTileMode == 1;
    record.adaptiveThreshold = m_AdaptiveModeThreshold;
    return record;
}

void SpriteRenderer::SendTilingPropertyChange()
{
    if ((m_DrawMode != kSpriteDrawModeSimple && !m_CachedSprite) || !IsAttached())
        return;
    const SpriteTilingProperty record = MakeTilingProperty();
    // The message points at a local record, so receivers must copy what they want to keep.
    MessageData data = MessageData::FromPointer(nullptr, &record);
    SendMessageAny(kOnSpriteTilingPropertyChange, data);
}

void SpriteRenderer::SyncTilingJob()
{
    if (m_TilingFence.group == nullptr)
        return;
    SyncFence(m_TilingFence);
    // An empty fence makes repeated calls return at once.
    m_TilingFence = JobFence();
}

void SpriteRenderer::DropPendingTiling()
{
    // A layout whose job never ran still holds a reference to the geometry.
    if (m_TilingRecord.geometry)
        m_TilingRecord.geometry->Release();
    m_TilingRecord.geometry = nullptr;
    m_TilingPending = false;
}

// Completes tiling on the main thread. The job must finish before DropPendingTiling releases its
// geometry and before the upload reads the vertices. UploadToGPU returns at once when the buffers
// are clean, so repeated calls cost little.
void SpriteRenderer::FinishTiling()
{
    if (m_TilingPending && m_CachedSprite)
        ScheduleSpriteTilingJob(m_TilingFence, m_DrawMode, *m_CachedSprite, m_TilingRecord);
    SyncTilingJob();
    DropPendingTiling();
    m_GeneratedRenderData->UploadToGPU();
}

// Gets the geometry ready to draw. From a worker, false asks for the main thread; a fresh layout
// leaves the buffers dirty, so a worker may start the job and still return false. On the main
// thread a renderer without a sprite returns true, and callers check the sprite themselves.
bool SpriteRenderer::PrepareGeometry(bool threaded)
{
    Sprite* const sprite = m_CachedSprite;
    if (threaded)
    {
        if (!sprite)
            return false;
        // Workers neither load nor upload: data with dirty coordinates or
        // buffers goes to the main thread.
        if (m_DrawMode == kSpriteDrawModeSimple)
            return sprite->IsRenderDataReady();
        if (m_TilingPending)
            ScheduleSpriteTilingJob(m_TilingFence, m_DrawMode, *sprite, m_TilingRecord);
        return !m_GeneratedRenderData->AreUVsDirty() && !m_GeneratedRenderData->AreBuffersDirty();
    }
    if (!sprite)
        return true;
    if (m_DrawMode == kSpriteDrawModeSimple)
        return sprite->PrepareRenderData(true);
    FinishTiling();
    return true;
}

// Outside simple mode, returns the generated record if it has one sub-mesh and at least one index,
// else the sprite's own, so a sprite that can't be tiled still draws. Waits for the tiling job
// first, because the test reads the geometry it writes. Null means no sprite.
const SpriteRenderData* SpriteRenderer::GetRenderDataForDrawing()
{
    const Sprite* sprite = m_CachedSprite;
    if (!sprite)
        return nullptr;
    if (m_DrawMode != kSpriteDrawModeSimple)
    {
        SyncTilingJob();
        // Node preparation calls this on workers too: look through a reference of our own.
        SharedMeshData* generated = m_GeneratedRenderData->AcquireData();
        const bool drawable = generated->GetSubMeshes().size() == 1 && generated->GetIndexBuffer().size() >= sizeof(uint16_t);
        generated->Release();
        if (drawable)
            return m_GeneratedRenderData;
    }
    return &sprite->GetRenderDataForDrawing();
}

// The cached sprite, the previous draw mode and the generated data aren't stored; AwakeFromLoad
// rebuilds them from the fields here.
template <class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
    transfer.Transfer(m_FlipX, "m_FlipX");
    transfer.Transfer(m_FlipY, "m_FlipY");
    transfer.Align();
    transfer.Transfer(m_DrawMode, "m_DrawMode");
    transfer.Transfer(m_Size, "m_Size", kMathValueFlag);
    transfer.Transfer(m_AdaptiveModeThreshold, "m_AdaptiveModeThreshold");
    transfer.Transfer(m_SpriteTileMode, "m_SpriteTileMode");
    transfer.Transfer(m_WasSpriteAssigned, "m_WasSpriteAssigned", kNotAnimatableFlag | kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(m_MaskInteraction, "m_MaskInteraction");
    transfer.Transfer(m_SpriteSortPoint, "m_SpriteSortPoint", kNotAnimatableFlag);
}

IMPLEMENT_OBJECT_TRANSFER(SpriteRenderer)
