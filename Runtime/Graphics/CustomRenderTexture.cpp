/*
 * Keeps the state a material-driven render texture needs before it can be drawn. Once per update
 * UpdateTime ages it, creates it, turns changed zones into flat arrays and groups, renews the
 * second buffer and looks for material changes, which queue an initialisation with the manager.
 * Drawing goes to the second buffer and is copied back by SyncDoubleBuffer, so a shader can read
 * the texture while its successor is drawn. Textures that read one another hold raw pointers in
 * both directions; the two lists must mirror each other, and cleanup removes both sides.
 */
#include "Runtime/Graphics/CustomRenderTexture.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/Format.h"

namespace CustomRenderTextureSteps
{
void RemoveFrom(dynamic_array<CustomRenderTexture*>& list, const CustomRenderTexture* texture)
{
    list.erase(std::remove(list.begin(), list.end(), texture), list.end());
}

bool Holds(const dynamic_array<CustomRenderTexture*>& list, const CustomRenderTexture* texture)
{
    return std::find(list.begin(), list.end(), texture) != list.end();
}

// The shape a second buffer must share with its texture.
bool HasSameShape(const RenderTextureDesc& a, const RenderTextureDesc& b)
{
    // Only these flags count towards the shape; a difference in another flag does not cause a new
    // buffer.
    constexpr uint32_t kShapeFlags = kRenderTextureMipMap | kRenderTextureAutoGenerateMips | kRenderTextureSRGB;
    return a.width == b.width && a.height == b.height && a.volumeDepth == b.volumeDepth &&
           a.colorFormat == b.colorFormat && a.dimension == b.dimension && (a.flags & kShapeFlags) == (b.flags & kShapeFlags) &&
           a.antiAliasing == b.antiAliasing;
}

void ReleaseSecondBuffer(PPtr<RenderTexture>& buffer)
{
    if (RenderTexture* second = buffer.Resolve())
        DestroySingleObject(second);
    // Reset even when nothing was resolved, so a second release does nothing.
    buffer = PPtr<RenderTexture>();
}
} // namespace CustomRenderTextureSteps

CustomRenderTexture::CustomRenderTexture(MemLabelId label, ObjectCreationMode mode) : RenderTexture(label, mode) {}

void CustomRenderTexture::CleanupBeforeDelete()
{
    // The manager may already be destroyed when the last textures go, so its absence is normal
    // here.
    if (CustomRenderTextureManager* manager = CustomRenderTextureManager::Get())
        manager->Remove(*this);
    // No texture is left pointing at this one.
    ClearUsedTextures();
    // The other direction: textures that read this one hold a plain pointer to it, which would
    // dangle after deletion.
    for (CustomRenderTexture* user : m_UsingTextures)
        CustomRenderTextureSteps::RemoveFrom(user->m_UsedTextures, this);
    m_UsingTextures.clear();
    CustomRenderTextureSteps::ReleaseSecondBuffer(m_SecondBuffer);
    RenderTexture::CleanupBeforeDelete();
}

void CustomRenderTexture::UpdateTime(float deltaTime)
{
    m_TimeSinceLastUpdate += deltaTime;
    // Comes before KeepSecondBuffer, which models the second buffer on this texture's description.
    if (!IsCreated())
        Create();
    if (m_ZonesDirty)
        PrepareUpdateZones();
    KeepSecondBuffer();
    HandleChange();
}

void CustomRenderTexture::SyncDoubleBuffer()
{
    if (!m_DoubleBuffered)
        return;
    // The second buffer holds the newest drawing. Until this copy runs, the texture itself still
    // shows the content before it.
    if (RenderTexture* second = m_SecondBuffer.Resolve())
        CopyTexture(second, this);
}

RenderTexture* CustomRenderTexture::GetDrawTarget()
{
    if (!m_DoubleBuffered)
        return this;
    RenderTexture* second = m_SecondBuffer.Resolve();
    // Without a second buffer, as when its creation failed, drawing goes straight into the
    // texture.
    return second ? second : this;
}

void CustomRenderTexture::SetUpdateZones(const CustomRenderTextureZone* zones, size_t count)
{
    m_Zones.clear();
    m_Zones.insert(m_Zones.end(), zones, count);
    m_ZonesDirty = true;
}

bool CustomRenderTexture::PassesMatch(int32_t a, int32_t b) const
{
    if (a == b)
        return true;
    // Pass -1 stands for m_ShaderPass. With m_ShaderPass 2, the pair -1 and 2 matches, while -1
    // and 3 does not.
    return (a == -1 || a == m_ShaderPass) && (b == -1 || b == m_ShaderPass);
}

void CustomRenderTexture::AddPreparedZone(const Vector3f& center, const Vector3f& size, float rotation, int32_t pass,
                                          bool needSwap, float primitiveID)
{
    // The three arrays grow together, one entry per call, and the zone counts of all groups add up
    // to their length. The manager relies on this when it walks the arrays group by group.
    m_ZoneCenters.push_back(Vector4f{center.x, center.y, center.z, 0.0f});
    m_ZoneSizesAndRotations.push_back(Vector4f{size.x, size.y, size.z, rotation});
    m_ZonePrimitiveIDs.push_back(primitiveID);
    // A zone that needs a swap opens a group of its own, because the swap happens between groups.
    // Otherwise zones join the last group until it is full: 17 plain zones with one pass make
    // groups of 16 and 1.
    if (!m_ZoneGroups.empty() && !needSwap)
    {
        CustomRenderTextureZoneGroup& last = m_ZoneGroups.back();
        if (last.zoneCount < kMaxZonesPerGroup && PassesMatch(last.pass, pass))
        {
            ++last.zoneCount;
            return;
        }
    }
    m_ZoneGroups.push_back({pass, 1, needSwap});
}

void CustomRenderTexture::AddWrappedZoneCopies(const CustomRenderTextureZone& zone, float primitiveID)
{
    // Compared in normalised space; the copies are shifted by a whole texture.
    const bool pixels = m_ZoneSpace == kZoneSpacePixel;
    const float width = pixels ? float(GetDataWidth()) : 1.0f, height = pixels ? float(GetDataHeight()) : 1.0f;
    // Guards the divisions below against a texture without extent.
    if (width <= 0.0f || height <= 0.0f)
        return;
    const float x = zone.center.x / width, y = zone.center.y / height;
    // Half the diagonal of the zone, so the test holds at any rotation. With centre (0.9, 0.5) and
    // size (0.4, 0.2) it is about 0.224: x reaches 1.124 and gets a copy at -0.1, while y stays
    // within 0.276 to 0.724 and gets none.
    const float radius = std::sqrt(zone.size.x / width * zone.size.x / width + zone.size.y / height * zone.size.y / height) * 0.5f;
    // In the units of the zones, so pixel zones move by the width in pixels. The far edge is
    // tested first, and an axis gets at most one shift.
    const float shiftX = x + radius > 1.0f ? -width : (x - radius < 0.0f ? width : 0.0f);
    const float shiftY = y + radius > 1.0f ? -height : (y - radius < 0.0f ? height : 0.0f);
    const auto copy = [&](float dx, float dy) {
        const Vector3f center{zone.center.x + dx, zone.center.y + dy, zone.center.z};
        // Copies ask for no swap, so they stay with the zone they come from, and they carry its
        // primitive ID so that the shader sees them as the same zone.
        AddPreparedZone(center, zone.size, zone.rotation, zone.pass, false, primitiveID);
    };
    if (shiftX != 0.0f)
        copy(shiftX, 0.0f);
    if (shiftY != 0.0f)
        copy(0.0f, shiftY);
    // A zone over a corner also shows at the opposite corner, which neither single shift reaches.
    if (shiftX != 0.0f && shiftY != 0.0f)
        copy(shiftX, shiftY);
}

void CustomRenderTexture::PrepareUpdateZones()
{
    m_ZoneCenters.clear();
    m_ZoneSizesAndRotations.clear();
    m_ZonePrimitiveIDs.clear();
    m_ZoneGroups.clear();
    if (m_Zones.empty())
    {
        const RenderTextureDesc& desc = GetRenderTextureDesc();
        // The one zone spans the whole texture in the units in use: for 256 by 128 pixels its
        // centre is (128, 64), in normalised space (0.5, 0.5).
        const Vector3f whole = m_ZoneSpace == kZoneSpacePixel
                                   ? Vector3f{float(desc.width), float(desc.height), float(desc.volumeDepth)}
                                   : Vector3f{1.0f, 1.0f, 1.0f};
        AddPreparedZone(Vector3f{whole.x * 0.5f, whole.y * 0.5f, whole.z * 0.5f}, whole, 0.0f, -1, false, 0.0f);
    }
    for (size_t i = 0; i < m_Zones.size(); ++i)
    {
        const CustomRenderTextureZone& zone = m_Zones[i];
        AddPreparedZone(zone.center, zone.size, zone.rotation, zone.pass, zone.needSwap, float(i));
        // Copies follow their zone at once; added later, they would be drawn after zones that come
        // behind it.
        if (m_WrapUpdateZones)
            AddWrappedZoneCopies(zone, float(i));
    }
    m_ZonesDirty = false;
}

void CustomRenderTexture::KeepSecondBuffer()
{
    if (!m_DoubleBuffered)
    {
        // Runs at every update, so switching double buffering off frees the buffer at the next
        // one.
        CustomRenderTextureSteps::ReleaseSecondBuffer(m_SecondBuffer);
        return;
    }
    RenderTexture* second = m_SecondBuffer.Resolve();
    if (second && CustomRenderTextureSteps::HasSameShape(second->GetRenderTextureDesc(), GetRenderTextureDesc()))
        return;
    CustomRenderTextureSteps::ReleaseSecondBuffer(m_SecondBuffer);
    second = NewRegisteredObject<RenderTexture>();
    if (second == nullptr)
        return;
    // Reset comes before the setters, which then replace its default values with this texture's
    // shape.
    second->Reset();
    second->SetHideFlags(GetHideFlags());
    second->SetName(Format("%s_2", GetName()).c_str());
    const RenderTextureDesc& desc = GetRenderTextureDesc();
    second->SetWidth(desc.width);
    second->SetHeight(desc.height);
    second->SetVolumeDepth(desc.volumeDepth);
    second->SetColorFormat(desc.colorFormat);
    second->SetDimension(int32_t(desc.dimension));
    second->SetSRGBReadWrite(desc.HasFlag(kRenderTextureSRGB));
    second->SetMipMap(desc.HasFlag(kRenderTextureMipMap));
    second->SetAutoGenerateMips(desc.HasFlag(kRenderTextureAutoGenerateMips));
    second->SetAntiAliasing(desc.antiAliasing);
    second->Create();
    m_SecondBuffer = PPtr<RenderTexture>(second);
}

bool CustomRenderTexture::HaveMaterialsChanged() const
{
    const Material* material = m_Material.Resolve();
    // A missing material counts as 0, the initial value of the recorded hash, so a texture that
    // never had one reports no change.
    if ((material ? material->ComputeContentHash() : 0) != m_MaterialHash)
        return true;
    if (m_InitSource != kInitSourceMaterial)
        return false;
    const Material* initMaterial = m_InitMaterial.Resolve();
    return (initMaterial ? initMaterial->ComputeContentHash() : 0) != m_InitMaterialHash;
}

void CustomRenderTexture::HandleChange()
{
    if (!HaveMaterialsChanged())
        return;
    const Material* material = m_Material.Resolve();
    const Material* initMaterial = m_InitMaterial.Resolve();
    // Both are recorded before anything is queued; otherwise the next update would find the same
    // difference and queue again.
    m_MaterialHash = material ? material->ComputeContentHash() : 0;
    m_InitMaterialHash = initMaterial ? initMaterial->ComputeContentHash() : 0;
    FindUsedTextures();
    if (CustomRenderTextureManager* manager = CustomRenderTextureManager::Get())
        manager->QueueInitialize(*this);
}

void CustomRenderTexture::AddUsedTexture(CustomRenderTexture& used)
{
    if (!CustomRenderTextureSteps::Holds(m_UsedTextures, &used))
        m_UsedTextures.push_back(&used);
    // Each side is checked on its own, so a texture met in several material slots is still listed
    // once in both directions.
    if (!CustomRenderTextureSteps::Holds(used.m_UsingTextures, this))
        used.m_UsingTextures.push_back(this);
}

void CustomRenderTexture::ClearUsedTextures()
{
    // The list is needed to find the other sides, so they are unlinked before it is cleared.
    for (CustomRenderTexture* used : m_UsedTextures)
        CustomRenderTextureSteps::RemoveFrom(used->m_UsingTextures, this);
    m_UsedTextures.clear();
}

void CustomRenderTexture::FindUsedTextures()
{
    // Rebuilt from nothing, so textures a material no longer reads drop out.
    ClearUsedTextures();
    const auto addIfCustom = [this](Object* object) {
        // Other kinds of texture and empty slots fail the cast. A material that reads its own
        // texture makes the texture a user of itself.
        if (CustomRenderTexture* used = dynamic_cast<CustomRenderTexture*>(object))
            AddUsedTexture(*used);
    };
    addIfCustom(m_InitTexture.Resolve());
    for (const Material* material : {m_Material.Resolve(), m_InitMaterial.Resolve()})
    {
        if (material == nullptr)
            continue;
        for (const auto& entry : material->GetSavedProperties().m_TexEnvs)
            addIfCustom(entry.value.m_Texture.Resolve());
    }
}

void CustomRenderTexture::CollectAllUsedTextureIDs(dynamic_array<int32_t>& ids) const
{
    // Breadth first over the uses; an id already held is not walked again.
    dynamic_array<const CustomRenderTexture*> pending(kMemTempAlloc);
    pending.push_back(this);
    // Walked by index because pending grows inside the loop. The ids double as the visited set,
    // which ends circles: when A reads B and B reads A, starting at A gives B and then A, and the
    // walk stops.
    for (size_t next = 0; next < pending.size(); ++next)
        for (const CustomRenderTexture* used : pending[next]->m_UsedTextures)
        {
            const int32_t id = used->GetInstanceID();
            if (std::find(ids.begin(), ids.end(), id) != ids.end())
                continue;
            ids.push_back(id);
            pending.push_back(used);
        }
}
