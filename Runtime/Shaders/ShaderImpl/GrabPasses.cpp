/*
 * Gives grab passes a temporary render texture with a copy of the pixels drawn so far, and binds
 * it under the pass's texture name or the default one. With a camera state, GrabForCamera first
 * prepares a record of texture, rectangle and properties, and BindCameraGrab later copies and
 * binds it; without one, GrabNow does both at once for the current camera. Both paths draw on the
 * same file-level textures, which stay listed until ReleaseTemporaries. A named texture is shared
 * by later requests, while each new request for the default one replaces it.
 */
#include "Runtime/Shaders/ShaderImpl/GrabPasses.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Math/RectRounding.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderImpl/PassApply.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
const char* const kGrabPassesSourceFile = "Runtime/Shaders/ShaderImpl/GrabPasses";
constexpr int32_t kGrabFlagsDynamicScale = 0x400;
constexpr int32_t kGrabFlagsFormatDiffers = 0x4;

struct NamedGrab
{
    int32_t name;
    // Null when the texture could not be obtained; the entry is listed all the same, so readers of
    // the list test it.
    RenderTexture* texture;
};

RenderTexture* gDefaultGrabTexture = nullptr;
dynamic_array<NamedGrab> gNamedGrabs{kMemDynamicArray};

void ReleaseTempTexture(RenderTexture* texture)
{
    // The manager can be absent, in which case there is nowhere to return the texture and the call
    // does nothing.
    if (RenderBufferManager* manager = RenderBufferManager::Get())
        manager->ReleaseTempBuffer(texture);
}

RenderTexture* NewGrabTexture(RenderTextureDesc desc)
{
    RenderBufferManager* manager = RenderBufferManager::Get();
    RenderTexture* texture = manager ? manager->GetTempBufferFromDesc(desc) : nullptr;
    if (texture)
        texture->SetName("GrabPass Temp");
    return texture;
}

RenderTexture* ActiveRenderTexture()
{
    const int32_t active = RenderTexture::GetActiveInstanceID();
    // Instance id 0 stands for no active texture. The cast also gives null when the id belongs to
    // another kind of object, and callers then use the camera's rectangle.
    return active != 0 ? dynamic_cast<RenderTexture*>(Object::IDToPointer(active)) : nullptr;
}

ShaderPropertyID GrabName(ShaderPropertyID name)
{
    // Unnamed grabs share the default name, so they also share one record in a camera state.
    return name.IsValid() ? name : ShaderPropertyID{GetDefaultGrabTextureName().index};
}

// The source rectangle: the whole active render texture, else the camera's pixels.
void SourceRect(const Camera& camera, int32_t rect[4])
{
    if (const RenderTexture* active = ActiveRenderTexture())
    {
        rect[0] = rect[1] = 0;
        rect[2] = active->GetRenderTextureDesc().width;
        rect[3] = active->GetRenderTextureDesc().height;
        return;
    }
    const RectInt pixels = RoundRectfToRectInt(camera.GetScreenViewportRect());
    rect[0] = pixels.x;
    rect[1] = pixels.y;
    rect[2] = pixels.width;
    rect[3] = pixels.height;
}

void ClampRect(int32_t rect[4], const RenderTextureDesc& desc)
{
    for (int axis = 0; axis < 2; ++axis)
    {
        if (rect[axis] < 0)
        {
            // A negative origin shortens the rectangle by the part cut off: x -10 with width 100
            // becomes x 0 with width 90.
            rect[axis + 2] += rect[axis];
            rect[axis] = 0;
        }
    }
    // The origin lies in the source and the size must fit the destination, so the size alone is
    // limited.
    rect[2] = std::min(rect[2], desc.width);
    rect[3] = std::min(rect[3], desc.height);
}

void SetGrabTexture(ShaderPropertySheet& sheet, ShaderPropertyID name, const RenderTexture& texture)
{
    FastTexturePropertyName names(name);
    sheet.SetTextureByID(name, int32_t(texture.GetTextureID()), texture.GetRenderTextureDesc().dimension, 0);
    // Identity scale and offset, so that no earlier values for this name remain in the sheet.
    sheet.SetTextureScaleOffset(names, 1.0f, 1.0f, 0.0f, 0.0f);
}

void InitializeGrabPasses(void*)
{
    GrabPasses::Reset();
    SetGrabPassBinder(&GrabPasses::BindGrabPass);
}

void CleanupGrabPasses(void*)
{
    // The binder goes first, so no grab can arrive through it while the shared state is cleared.
    SetGrabPassBinder(nullptr);
    GrabPasses::Reset();
}
} // namespace

CameraGrabState::CameraGrabState(MemLabelId label) : m_Label(label), m_Records(label)
{
}

CameraGrabState::~CameraGrabState()
{
    for (Entry& entry : m_Records)
    {
        // Add builds records with placement new in memory from this label, so they are destroyed
        // by hand and freed under the same label.
        entry.record->~GrabRecord();
        FreeMemory(entry.record, m_Label);
    }
    m_Records.clear();
}

GrabRecord* CameraGrabState::Find(int32_t name) const
{
    // The binary search relies on the entries being sorted by name, which Add maintains.
    const Entry* found = std::lower_bound(m_Records.begin(), m_Records.end(), name,
                                          [](const Entry& entry, int32_t wanted) { return entry.name < wanted; });
    return found != m_Records.end() && found->name == name ? found->record : nullptr;
}

GrabRecord& CameraGrabState::Add(int32_t name)
{
    // Each record has its own allocation, so references to it stay valid when the entry array
    // grows or shifts. Duplicates are not checked here; GrabForCamera calls Find first.
    void* memory = AllocateMemory(sizeof(GrabRecord), alignof(GrabRecord), m_Label, 0, kGrabPassesSourceFile, __LINE__);
    GrabRecord* record = new (memory) GrabRecord(m_Label);
    Entry* at = std::lower_bound(m_Records.begin(), m_Records.end(), name,
                                 [](const Entry& entry, int32_t wanted) { return entry.name < wanted; });
    m_Records.insert(at, Entry{name, record});
    return *record;
}

namespace GrabPasses
{
RenderTextureDesc GetGrabTextureDesc(const Camera& camera)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    RenderTextureDesc desc;
    desc.flags = 0x82;
    bool dynamicScale = false;
    if (const RenderTexture* active = ActiveRenderTexture())
    {
        // Size, antialiasing, dimension and format follow the active texture, so that the copy
        // matches its source. The camera branch sets only size and format and leaves the rest at
        // the descriptor's defaults.
        const RenderTextureDesc& source = active->GetRenderTextureDesc();
        desc.width = source.width;
        desc.height = source.height;
        desc.antiAliasing = source.antiAliasing;
        desc.dimension = source.dimension;
        desc.colorFormat = source.colorFormat;
        dynamicScale = active->GetRenderTextureDesc().HasFlag(kRenderTextureUseDynamicScale) && caps.hasDynamicResolution;
    }
    else
    {
        const RectInt pixels = RoundRectfToRectInt(camera.GetScreenViewportRect());
        desc.width = pixels.width;
        desc.height = pixels.height;
        desc.colorFormat = Camera::GetDefaultColorFormat(camera.GetHDR());
        dynamicScale = camera.GetAllowDynamicResolution() && caps.hasDynamicResolution;
    }
    // Needs both the source's consent and device support, as computed in either branch above.
    if (dynamicScale)
        desc.flags |= kGrabFlagsDynamicScale;
    // Only colour is grabbed, so no depth buffer is requested.
    desc.depthFormat = kDepthFormatNone;
    // The format is compared with the device's default camera format, not with the one this camera
    // uses; GrabForCamera passes the resulting flag on to existing records.
    const int32_t reference = Camera::GetDefaultColorFormat(caps.GetDefaultFormat(kDefaultFormatHDR) != 0);
    if (desc.colorFormat != reference)
        desc.flags |= kGrabFlagsFormatDiffers;
    return desc;
}

RenderTexture* ObtainGrabTexture(const Camera& camera, ShaderPropertyID name, bool isDefault, bool copyNow, bool& alreadyGrabbed)
{
    const RenderTextureDesc desc = GetGrabTextureDesc(camera);
    int32_t rect[4];
    SourceRect(camera, rect);
    alreadyGrabbed = false;
    RenderTexture* texture = nullptr;
    if (!isDefault)
    {
        for (const NamedGrab& grab : gNamedGrabs)
        {
            if (grab.name == name.index && grab.texture)
            {
                // The earlier texture is returned as it is, even with copyNow set, so a named grab
                // keeps its first pixels until ReleaseTemporaries clears the list.
                alreadyGrabbed = true;
                return grab.texture;
            }
        }
        texture = NewGrabTexture(desc);
        gNamedGrabs.push_back(NamedGrab{name.index, texture});
    }
    else
    {
        // The previous default texture goes back before its pointer is replaced, so at most one is
        // held. If the new request fails the pointer becomes null, which prevents a second
        // release.
        if (gDefaultGrabTexture)
            ReleaseTempTexture(gDefaultGrabTexture);
        texture = NewGrabTexture(desc);
        gDefaultGrabTexture = texture;
    }
    if (!texture)
        return nullptr;
    texture->Create();
    texture->SetNotFlipped(true);
    // Without copyNow the texture is only prepared, and BindCameraGrab fills it later.
    if (copyNow)
        texture->GrabPixels(rect[0], rect[1], rect[2], rect[3]);
    texture->SetFilterMode(1);
    return texture;
}

bool GrabForCamera(CameraGrabState& state, const Pass& pass, const Camera& camera)
{
    const bool isDefault = !pass.grabTextureName.IsValid();
    const ShaderPropertyID name = GrabName(ShaderPropertyID{pass.grabTextureName.index});
    if (GrabRecord* existing = state.Find(name.index))
    {
        // One record serves all passes with this name in the state. Its texture and rectangle
        // stay, and only the format flag is merged in, never removed.
        if (GetGrabTextureDesc(camera).flags & kGrabFlagsFormatDiffers)
            existing->textureDesc.flags |= kGrabFlagsFormatDiffers;
        return true;
    }
    bool already = false;
    RenderTexture* texture = ObtainGrabTexture(camera, name, isDefault, false, already);
    if (!texture)
        return false;
    // A multisampled texture is filled through its resolved surface, the others through their
    // plain colour surface.
    RenderSurfaceBase* surface = texture->GetRenderTextureDesc().antiAliasing > 1 ? texture->GetResolvedColorSurface() : texture->GetColorSurface();
    if (!surface)
        return false;

    // Added only once texture and surface exist; after a failure BindCameraGrab finds no record
    // and leaves the properties alone.
    GrabRecord& record = state.Add(name.index);
    record.targetSurface = surface;
    const Object* target = camera.GetTargetTexture();
    const Texture* targetTexture = dynamic_cast<const Texture*>(target);
    // In stereo with a target texture the rectangle spans that whole texture instead of the
    // camera's viewport.
    if (camera.GetStereoEnabled() && targetTexture)
    {
        record.rect[0] = record.rect[1] = 0;
        record.rect[2] = targetTexture->GetDataWidth();
        record.rect[3] = targetTexture->GetDataHeight();
    }
    else
    {
        const RectInt pixels = RoundRectfToRectInt(camera.GetScreenViewportRect());
        record.rect[0] = pixels.x;
        record.rect[1] = pixels.y;
        record.rect[2] = pixels.width;
        record.rect[3] = pixels.height;
    }
    ClampRect(record.rect, texture->GetRenderTextureDesc());
    SetGrabTexture(record.properties, name, *texture);
    // A named texture that was obtained earlier starts out marked as copied, so binding this
    // record does not grab again.
    record.flags = uint8_t((isDefault ? GrabRecord::kDefaultName : 0) | (already ? GrabRecord::kCopied : 0));
    record.textureDesc = texture->GetRenderTextureDesc();

    if (ShaderPassContext* global = GetShaderPassContext())
    {
        FastTexturePropertyName names(name);
        // Makes the texture visible in the global properties too, ahead of the copy made when the
        // pass is bound.
        global->properties.CopyTextureFrom(names, record.properties);
    }
    return true;
}

void BindCameraGrab(ShaderPropertyID name, ShaderPassContext& context, CameraGrabState& state)
{
    const ShaderPropertyID grabName = GrabName(name);
    GrabRecord* record = state.Find(grabName.index);
    if (!record)
        return;
    // A named grab is copied once per record, the default one at every bind. Two unnamed passes
    // thus each see what was drawn before them, while two passes sharing a name see the same
    // pixels.
    const bool copiedDeclared = (record->flags & GrabRecord::kCopied) && !(record->flags & GrabRecord::kDefaultName);
    if (!copiedDeclared)
    {
        // Runs at bind time so that the copy includes everything drawn up to this pass.
        GetGfxDevice().GrabIntoRenderTexture(RenderSurfaceHandle{record->targetSurface}, RenderSurfaceHandle{}, record->rect[0],
                                             record->rect[1], record->rect[2], record->rect[3]);
        record->flags |= GrabRecord::kCopied;
    }
    FastTexturePropertyName names(grabName);
    context.properties.CopyTextureFrom(names, record->properties);
}

void GrabNow(ShaderPropertyID name, ShaderPassContext& context)
{
    const Camera* camera = GetRenderManager().GetCurrentCamera();
    // The rectangle and format may come from the camera, so without one nothing is grabbed or
    // bound.
    if (!camera)
        return;
    const bool isDefault = !name.IsValid();
    const ShaderPropertyID grabName = GrabName(name);
    bool already = false;
    if (RenderTexture* texture = ObtainGrabTexture(*camera, grabName, isDefault, true, already))
        SetGrabTexture(context.properties, grabName, *texture);
}

// Records in a CameraGrabState keep surface pointers taken from these textures, so binding such a
// state belongs before this call.
void ReleaseTemporaries()
{
    if (gDefaultGrabTexture)
        ReleaseTempTexture(gDefaultGrabTexture);
    gDefaultGrabTexture = nullptr;
    for (const NamedGrab& grab : gNamedGrabs)
    {
        // Entries from failed requests hold null and have nothing to return.
        if (grab.texture)
            ReleaseTempTexture(grab.texture);
    }
    gNamedGrabs.clear();
}

void Reset()
{
    // Only forgets the pointers; handing textures back to the manager is the work of
    // ReleaseTemporaries.
    gDefaultGrabTexture = nullptr;
    gNamedGrabs.clear();
}

void BindGrabPass(const Pass& pass, ShaderPassContext& context, CameraGrabState* state)
{
    const ShaderPropertyID name{pass.grabTextureName.index};
    // A state means the grab was prepared by GrabForCamera; without one the pixels must be taken
    // on the spot.
    if (state)
        BindCameraGrab(name, context, *state);
    else
        GrabNow(name, context);
}
} // namespace GrabPasses

// Registers the setup and cleanup pair during static initialisation, which is how the binder gets
// installed.
static StaticInitCleanupEntry gGrabPassesStaticInit(&InitializeGrabPasses, &CleanupGrabPasses, 1);
