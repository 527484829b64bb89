/*
 * Creates, selects, copies, clears and destroys the render textures of the two eyes, and draws
 * them as a mirror view. CreateEyeTextures chooses between the device sets alone and an extra
 * intermediate set, and m_UseIntermediate carries that choice into the later calls. SelectFrame
 * then points m_CurrentRenderSet at the set the cameras use and, with an intermediate,
 * m_CurrentDeviceSet at the one CopyToDeviceTextures fills. Both point into members, so
 * DestroyEyeTextures nulls them and a new creation needs a SelectFrame before the current textures
 * can be read. Options and settings go in before creation, as sizes, formats and mode derive from
 * them.
 */
#include "Modules/VR/VREyeTextureManager.h"
#include "Modules/VR/VRMirrorView.h"
#include <cmath>
#include <cstring>
#include "Runtime/Camera/DepthBlit.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/RenderTextureFormat.h"
#include "Runtime/Graphics/RenderClear.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"
#include "Runtime/Graphics/TextureBlit.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/PluginInterface/PluginRenderingEvents.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Modules/VR/VREyeTextureManager.cpp";
constexpr int32_t kHideAndDontSave = 61;
constexpr int32_t kPluginEventEyeTexturesSubmitted = 32;

// Depth keys the device may declare, sorted, to depth buffer bits.
struct DepthKey
{
    uint32_t key;
    uint32_t bits;
};
// Keys missing from this table take the logged fallback in GetDepthBufferFormat.
constexpr DepthKey kDepthKeys[] = {{0, kDepthFormatMin24}, {1, kDepthFormatMin24}, {2, kDepthFormatMin16}, {3, kDepthFormatNone}};

// One eye's part of a set in normalised texture coordinates.
struct EyeRegion
{
    // Position and size, not two corners: the right half of a double-wide texture is (0.5, 0, 0.5,
    // 1).
    Rectf rect;
    // Index into VREyeTextureSet::textures; it is 1 only for the right eye of multi-pass.
    int32_t texture = 0;
    // Array slice to read or write, 0 for textures that are not arrays.
    int32_t slice = 0;
};
struct SetLayout
{
    EyeRegion eyes[2];
    // Handed to BlitEyeRegion as arraySource, which picks the blit that reads from a slice.
    bool array = false;
};

// Expects the single mode stored in a set, not a mask: a combined value such as 6 matches no case
// and ends in the default. With one layout for the source and one for the destination,
// CopyToDeviceTextures can copy between any two modes with the same loop.
SetLayout LayoutOf(int32_t mode)
{
    SetLayout layout;
    switch (mode)
    {
    case kVRStereoMultiPass:
        layout.eyes[0] = {Rectf(0, 0, 1, 1), 0, 0};
        layout.eyes[1] = {Rectf(0, 0, 1, 1), 1, 0};
        break;
    case kVRStereoDoubleWide:
        layout.eyes[0] = {Rectf(0, 0, 0.5f, 1), 0, 0};
        layout.eyes[1] = {Rectf(0.5f, 0, 0.5f, 1), 0, 0};
        break;
    case kVRStereoTextureArray:
        layout.eyes[0] = {Rectf(0, 0, 1, 1), 0, 0};
        layout.eyes[1] = {Rectf(0, 0, 1, 1), 0, 1};
        layout.array = true;
        break;
    default:
        // A set without a mode has no textures, so both eyes get an empty region.
        layout.eyes[0] = layout.eyes[1] = {Rectf(0, 0, 0, 0), 0, 0};
        break;
    }
    return layout;
}

// Native graphics plug-ins hear of a set being handed on (event kind 32).
void NotifyPluginsOfSet(const VREyeTextureSet& set, uint32_t mirrorFlag)
{
    // Without a registered callback there is no need to build the record.
    if (GetPluginEventCallbackCount() == 0)
        return;
    // Fixed layout of 28 bytes: the texture id at offset 0, the mode at 20, the mirror flag at 24.
    // Bytes 4 to 19 stay zero.
    uint8_t record[28] = {};
    // Multi-pass reports the right eye's texture, the other modes their only one; an empty slot is
    // reported as id 0.
    const RenderTexture* texture = set.textures[set.mode == kVRStereoMultiPass ? 1 : 0];
    const uint32_t id = texture ? uint32_t(texture->GetTextureID()) : 0;
    const uint32_t mode = uint32_t(set.mode);
    std::memcpy(record, &id, sizeof(id));
    std::memcpy(record + 20, &mode, sizeof(mode));
    std::memcpy(record + 24, &mirrorFlag, sizeof(mirrorFlag));
    // The record is on the stack, so the address passed here is valid only until this function
    // returns.
    InvokePluginEventIssue(kPluginEventEyeTexturesSubmitted, uint64_t(uintptr_t(record)));
}

// Takes the slot by reference and empties it, so a later destroy of the same set finds nothing
// left to do.
void DestroyTexture(RenderTexture*& texture)
{
    // The texture may be the active target; it is unbound first so that the device is not left
    // rendering into a destroyed object.
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    DestroySingleObject(texture);
    texture = nullptr;
}
} // namespace

void BlitEyeRegion(RenderTexture* source, const Rectf& sourceRect, int32_t sourceSlice, bool arraySource, RenderTexture* destination,
                   const Rectf& destinationRect, int32_t destinationSlice)
{
    // Null is accepted as a source because a set can have empty slots, for example after a
    // creation that failed half way.
    if (!source || !IsGfxDeviceCreated())
        return;
    // The regions name the eyes' texels as they are: the blit adds no eye scale-offset of its own.
    BlitTextureImmediate(source, Vector2f(sourceRect.x, sourceRect.y), Vector2f(sourceRect.GetXMax(), sourceRect.GetYMax()), destination,
                         Vector2f(destinationRect.x, destinationRect.y), Vector2f(destinationRect.GetXMax(), destinationRect.GetYMax()),
                         arraySource ? kBlitTexArraySlice : kBlitCopy, float(sourceSlice), float(destinationSlice));
}

// Compares the two aspects in texels, so normalised rectangles on textures of different shape
// still fit without distortion. Sizes and rectangles must be non-zero, as they are divided by.
// Example: a whole 2000x1000 source on a whole 1000x1000 destination gives r = 2. Mode 1 then
// halves the destination height, leaving bars above and below (y from 0.25 to 0.75); another mode
// halves the source width and shows its middle (x from 0.25 to 0.75).
void ComputeFitRects(const Vector2f& sourceSize, const Rectf& sourceRect, const Vector2f& destinationSize, const Rectf& destinationRect,
                     int32_t mode, Rectf& sourceOut, Rectf& destinationOut)
{
    const float sourceAspect = (sourceSize.x * sourceRect.width) / (sourceSize.y * sourceRect.height);
    const float destinationAspect = (destinationSize.x * destinationRect.width) / (destinationSize.y * destinationRect.height);
    const float r = sourceAspect / destinationAspect;
    Vector2f source(sourceRect.width, sourceRect.height), destination(destinationRect.width, destinationRect.height);
    // Above 1 the source is the wider one, so height is given up in the destination or width in
    // the source. Below 1 the axes swap, and multiplying by r shrinks as dividing did; at exactly
    // 1 nothing changes.
    if (r > 1.0f)
    {
        if (mode == 1)
            destination.y /= r;
        else
            source.x /= r;
    }
    else if (mode == 1)
        destination.x *= r;
    else
        source.y *= r;
    // Keeps the centre of the given rectangle while replacing its size, so a viewport that does
    // not start at 0 stays in its place.
    auto centred = [](const Rectf& around, const Vector2f& size) {
        return Rectf(around.x + around.width * 0.5f - size.x * 0.5f, around.y + around.height * 0.5f - size.y * 0.5f, size.x, size.y);
    };
    sourceOut = centred(sourceRect, source);
    destinationOut = centred(destinationRect, destination);
}

VREyeTextureManager::VREyeTextureManager() = default;

// The distortion material and meshes are not part of any texture set, so they need their own
// release.
VREyeTextureManager::~VREyeTextureManager()
{
    DestroyEyeTextures();
    VRDistortion::Release(m_Distortion);
}

// Stores the options without touching existing textures. Sample count and colour space reach the
// textures at the next CreateEyeTextures, while ResolveStereoMode and the descriptors read the new
// values at once.
void VREyeTextureManager::SetRenderingOptions(int32_t requestedMode, bool sRGB, int32_t antiAliasing)
{
    m_RequestedMode = requestedMode;
    m_SRGB = sRGB;
    m_AntiAliasing = antiAliasing < 2 ? 1 : antiAliasing;
}

// Mode for the device sets: the requested one if the device takes it, else multi-pass, else
// whatever the device offers. The result can hold several bits: a request of 1 on a device that
// supports 2 and 4 gives 6, from which CreateSet takes the first mode in its own order. Zero means
// that the device declared no mode.
int32_t VREyeTextureManager::ResolveStereoMode() const
{
    const int32_t supported = int32_t(m_Settings.supportedModes);
    if (supported == 0)
        return 0;
    if ((supported & m_RequestedMode) != 0)
        return supported & m_RequestedMode;
    return (supported & kVRStereoMultiPass) != 0 ? kVRStereoMultiPass : supported;
}

bool VREyeTextureManager::CanRenderDirectly() const
{
    return ResolveStereoMode() == m_RequestedMode && (m_Settings.flags & kVREyeTextureNoDirectRendering) == 0 &&
           (std::fabs(m_RenderScale - 1.0f) <= 0.000001f || (m_Settings.flags & kVREyeTextureNativeSize) == 0);
}

// Rounds to the nearest texel, halves upwards: 1001 at scale 0.5 is 500.5 and becomes 501.
int32_t VREyeTextureManager::Scaled(uint32_t side) const
{
    return int32_t(std::floor(float(side) * m_RenderScale + 0.5f));
}

// Old textures have to be destroyed first, since the slots are overwritten without a look at what
// they hold. On false, the textures made so far stay in their sets until DestroyEyeTextures.
bool VREyeTextureManager::CreateEyeTextures(bool deviceDepth, bool shareDepth, float renderScale)
{
    // The clamp keeps the scale between 0.01 and 10; later size computations read the stored
    // value, not the argument.
    m_RenderScale = renderScale < 0.01f ? 0.01f : (renderScale > 10.0f ? 10.0f : renderScale);
    // These surfaces are shared among the sets of one creation only; leftovers from an earlier one
    // would point at destroyed textures.
    for (int32_t eye = 0; eye < 2; ++eye)
        m_NativeColor[eye] = m_NativeDepth[eye] = nullptr;
    const int32_t mode = ResolveStereoMode();
    bool ok;
    if (CanRenderDirectly())
        ok = CreateDeviceSets(mode, m_AntiAliasing, deviceDepth, shareDepth);
    else
    {
        // Has to be set before the device sets are made: CreateEyeTexture reads it to decide
        // whether a device texture needs depth. Multisampling moves to the intermediate set, so
        // the device textures are made with one sample.
        m_UseIntermediate = true;
        ok = CreateDeviceSets(mode, 1, deviceDepth, shareDepth) &&
             CreateSet(m_IntermediateSet, m_RequestedMode, false, 0, m_AntiAliasing, m_SRGB, deviceDepth, shareDepth);
    }
    // Runs after a failure as well; textures that were not created are skipped there.
    ClearAllEyeTextures(1 | 2 | 4);
    return ok;
}

// One set per image the device asks for, filled in order, stopping at the first failure. The
// resize can move the sets, which is another reason why no current-set pointer may survive from
// before.
bool VREyeTextureManager::CreateDeviceSets(int32_t modes, int32_t antiAliasing, bool deviceDepth, bool shareDepth)
{
    m_DeviceSets.resize(m_Settings.layouts);
    // A device that wants linear textures overrides the option here; the intermediate set still
    // follows m_SRGB.
    const bool sRGB = m_SRGB && (m_Settings.flags & kVREyeTextureLinear) == 0;
    for (size_t i = 0; i < m_DeviceSets.size(); ++i)
        if (!CreateSet(m_DeviceSets[i], modes, true, int32_t(i), antiAliasing, sRGB, deviceDepth, shareDepth))
            return false;
    return true;
}

// Turns a mode mask into one concrete mode, stores it in the set and makes its textures. With
// several bits the order of the tests decides: multi-pass, then double-wide, then array, so 6
// becomes double-wide.
bool VREyeTextureManager::CreateSet(VREyeTextureSet& set, int32_t modes, bool device, int32_t index, int32_t antiAliasing, bool sRGB,
                                    bool deviceDepth, bool shareDepth)
{
    // Only device textures can be held at the native size; the intermediate set takes the render
    // scale in any case.
    const bool native = device && (m_Settings.flags & kVREyeTextureNativeSize) != 0;
    const int32_t width = native ? int32_t(m_Settings.width) : Scaled(m_Settings.width);
    const int32_t height = native ? int32_t(m_Settings.height) : Scaled(m_Settings.height);
    const char* prefix = device ? "Device" : "Quarn";
    if ((modes & kVRStereoMultiPass) != 0)
    {
        set.mode = kVRStereoMultiPass;
        return CreateEyeTexture(set, 0, 0, Format("RT%sEyeTexture%s%d", prefix, "Left", index).c_str(), width, height, 1, false, device,
                                antiAliasing, sRGB, deviceDepth, shareDepth) &&
               CreateEyeTexture(set, 1, 1, Format("RT%sEyeTexture%s%d", prefix, "Right", index).c_str(), width, height, 1, false, device,
                                antiAliasing, sRGB, deviceDepth, shareDepth);
    }
    if ((modes & kVRStereoDoubleWide) != 0)
    {
        set.mode = kVRStereoDoubleWide;
        return CreateEyeTexture(set, 0, 0, Format("RT%sEyeTextureDoubleWide%d", prefix, index).c_str(), width * 2, height, 2, false, device,
                                antiAliasing, sRGB, deviceDepth, shareDepth);
    }
    if ((modes & kVRStereoTextureArray) != 0)
    {
        set.mode = kVRStereoTextureArray;
        return CreateEyeTexture(set, 0, 0, Format("RT%sEyeTextureArray%d", prefix, index).c_str(), width, height, 2, true, device,
                                antiAliasing, sRGB, deviceDepth, shareDepth);
    }
    // A set of no mode counts as success but has no textures; CopyToDeviceTextures and
    // RenderMirrorView stop when they meet mode 0.
    set.mode = 0;
    return true;
}

// The slot says where in the set the texture goes, the eye which shared native surfaces it uses;
// single-texture modes pass 0 for both.
bool VREyeTextureManager::CreateEyeTexture(VREyeTextureSet& set, int32_t slot, int32_t eye, const char* name, int32_t width, int32_t height,
                                           int32_t xrUsage, bool array, bool device, int32_t antiAliasing, bool sRGB, bool deviceDepth,
                                           bool shareDepth)
{
    RenderTexture* texture = NewRenderTextureObject(4, kMemBaseObject);
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(int32_t(GetGraphicsFormatFromRenderTextureFormat(int32_t(m_Settings.colorFormat), sRGB)));
    texture->SetSRGBReadWrite(sRGB);
    // With an intermediate set the cameras never draw into the device texture, so it gets a depth
    // buffer only when the device wants depth.
    texture->SetDepthFormat(device && m_UseIntermediate && !deviceDepth ? kDepthFormatNone : GetDepthBufferFormat());
    texture->SetAntiAliasing(antiAliasing);
    texture->SetHideFlags(kHideAndDontSave);
    texture->SetXRUsage(xrUsage);
    texture->SetEyeTexture(true);
    texture->SetAllocateWithVRDevice(device, device && deviceDepth);
    texture->SetAutoGenerateMips(false);
    if (array)
    {
        // Same dimension and slice count as in BaseDesc; ClearAllEyeTextures recognises an array
        // by this dimension.
        texture->SetDimension(5);
        texture->SetVolumeDepth(2);
    }
    texture->SetName(name);
    // Stored before anything can fail, so that DestroyEyeTextures also finds a texture whose
    // creation did not succeed.
    set.textures[slot] = texture;

    const GraphicsCaps& caps = GetGraphicsCaps();
    // Too large a size fails before any surface is made; the object stays in its slot, uncreated.
    if (int32_t(float(m_Settings.width) * m_RenderScale) > caps.maxTextureSize ||
        int32_t(float(m_Settings.height) * m_RenderScale) > caps.maxTextureSize)
        return false;
    if (!device)
        return texture->Create();
    // Both surfaces are null for the first set; later sets of the same creation receive what the
    // first one left below.
    if (!texture->CreateInternal(m_NativeColor[eye], m_NativeDepth[eye], 0))
        return false;
    // Without automatic resolve, a multisampled colour surface is a separate one. The first set's
    // surface is kept so that the following sets of this eye render into it too, in place of one
    // per swap chain image.
    if (!caps.hasMultiSampleAutoResolve && antiAliasing >= 2 && !m_NativeColor[eye])
        m_NativeColor[eye] = texture->GetColorSurface();
    // Depth is needed for one frame at a time, so with sharing on, the first set's depth surface
    // serves the later sets of this eye.
    if (!m_NativeDepth[eye] && shareDepth)
        m_NativeDepth[eye] = texture->GetDepthSurface();
    return true;
}

uint32_t VREyeTextureManager::GetDepthBufferFormat() const
{
    for (const DepthKey& entry : kDepthKeys)
        if (entry.key == m_Settings.depthFormat)
            return entry.bits;
    // Reached on each call with an unknown key, so one creation can log the error several times.
    SubmitLogEntry(MakeLogEntry("The assigned VR depth buffer format is invalid.  Defaulting to a 24 bit depth buffer.", kLogModeError,
                                kSourceFile, __LINE__));
    return kDepthFormatMin24;
}

bool VREyeTextureManager::DestroyEyeTextures()
{
    bool destroyed = false;
    // Works through the slots and not through the mode, so a half-built set is emptied as well.
    auto destroySet = [&destroyed](VREyeTextureSet& set) {
        for (RenderTexture*& texture : set.textures)
            if (texture)
            {
                DestroyTexture(texture);
                destroyed = true;
            }
    };
    if (m_UseIntermediate)
        destroySet(m_IntermediateSet);
    for (VREyeTextureSet& set : m_DeviceSets)
        destroySet(set);
    // Until the next SelectFrame the getters return null and the copy and mirror calls do nothing.
    m_CurrentRenderSet = m_CurrentDeviceSet = nullptr;
    // The next creation decides anew whether the cameras render into an intermediate set.
    m_UseIntermediate = false;
    return destroyed;
}

// Picks the sets for a frame by cycling through the device sets: with three sets, frame 7 uses set
// 1. When rendering directly, m_CurrentDeviceSet stays null, which is how the other methods know
// that no copy is due.
void VREyeTextureManager::SelectFrame(uint32_t frameIndex)
{
    if (m_DeviceSets.empty())
        return;
    const VREyeTextureSet* deviceSet = &m_DeviceSets[frameIndex % m_DeviceSets.size()];
    if (m_UseIntermediate)
    {
        m_CurrentRenderSet = &m_IntermediateSet;
        m_CurrentDeviceSet = deviceSet;
    }
    else
        m_CurrentRenderSet = deviceSet;
}

RenderTexture* VREyeTextureManager::GetCurrentEyeTexture(int32_t eye) const
{
    return m_CurrentRenderSet ? m_CurrentRenderSet->ForEye(eye, m_CurrentRenderSet->mode) : nullptr;
}

// What the device will show: the device set if there is an intermediate, else the set being
// rendered. The mode comes from ResolveStereoMode because the device set may differ in mode from
// the intermediate one.
RenderTexture* VREyeTextureManager::GetCurrentDeviceEyeTexture(int32_t eye) const
{
    const VREyeTextureSet* set = m_CurrentDeviceSet ? m_CurrentDeviceSet : m_CurrentRenderSet;
    return set ? set->ForEye(eye, ResolveStereoMode()) : nullptr;
}

void VREyeTextureManager::CopyToDeviceTextures(bool copyDepth)
{
    if (!m_CurrentDeviceSet)
        return;
    const VREyeTextureSet& deviceSet = *m_CurrentDeviceSet;
    NotifyPluginsOfSet(deviceSet, 0);
    if (deviceSet.mode == 0 || !m_UseIntermediate)
        return;
    RenderTexture* active = RenderTexture::GetActiveTargetOwner(0);
    // The two layouts are independent. From an array to a double-wide texture, for example, the
    // right eye reads slice 1 of texture 0 and writes the half starting at x = 0.5 of texture 0.
    const SetLayout from = LayoutOf(m_IntermediateSet.mode);
    const SetLayout to = LayoutOf(deviceSet.mode);
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        const EyeRegion& source = from.eyes[eye];
        const EyeRegion& destination = to.eyes[eye];
        RenderTexture* sourceTexture = m_IntermediateSet.textures[source.texture];
        RenderTexture* destinationTexture = deviceSet.textures[destination.texture];
        BlitEyeRegion(sourceTexture, source.rect, source.slice, from.array, destinationTexture, destination.rect, destination.slice);
        // BlitDepth takes position and size, whereas the colour blit in BlitEyeRegion takes two
        // corners; mixing them up would go unnoticed for whole textures and show only on the right
        // half.
        if (copyDepth)
            BlitDepth(sourceTexture, Vector2f(source.rect.x, source.rect.y), Vector2f(source.rect.width, source.rect.height), source.slice,
                      destinationTexture, Vector2f(destination.rect.x, destination.rect.y),
                      Vector2f(destination.rect.width, destination.rect.height), destination.slice);
    }
    // Puts back the target that was active on entry, since the blits change it.
    RenderTexture::SetActive(active, 0, -1, 0, 0);
}

void VREyeTextureManager::ResolveIntoEyeTextures(RenderTexture* left, RenderTexture* right)
{
    if (!m_CurrentRenderSet || !left)
        return;
    RenderTexture::SetActive(left, 0, -1, 0, 0);
    left->ResolveAAInto(m_CurrentRenderSet->textures[0]);
    // One target that carries both eyes was already resolved by the line above.
    if (right && right != left)
        right->ResolveAAInto(m_CurrentRenderSet->ForEye(1, m_CurrentRenderSet->mode));
}

void VREyeTextureManager::CopyIntoEyeTextures(RenderTexture* left, RenderTexture* right)
{
    // In single-texture modes ForEye returns the first texture for the right eye too, so both
    // destinations are then the same.
    if (m_CurrentRenderSet)
        BlitEyeDepths(left, right, m_CurrentRenderSet->textures[0], m_CurrentRenderSet->ForEye(1, m_CurrentRenderSet->mode));
}

void VREyeTextureManager::ClearAllEyeTextures(uint32_t clearFlags)
{
    if (!IsGfxDeviceCreated())
        return;
    RenderTexture* active = RenderTexture::GetActiveTargetOwner(0);
    const ColorRGBAf black(0.0f, 0.0f, 0.0f, 0.0f);
    auto clearSet = [&](const VREyeTextureSet& set) {
        for (RenderTexture* texture : set.textures)
        {
            // Covers the unused second slot of single-texture modes and objects whose creation
            // failed.
            if (!texture || !texture->IsCreated())
                continue;
            // An array is bound with slice -1, meaning the whole array, so that one clear reaches
            // both eyes.
            RenderTexture::SetActive(texture, 0, -1, texture->GetTextureDimension() == 5 ? -1 : 0, 0);
            ClearWithStereoSupport(clearFlags, black, 1.0f, 0, GetBlitPassContext());
        }
    };
    for (const VREyeTextureSet& set : m_DeviceSets)
        clearSet(set);
    if (m_UseIntermediate)
        clearSet(m_IntermediateSet);
    RenderTexture::SetActive(active, 0, -1, 0, 0);
}

// Describes a texture for the requested mode, not for the mode the device sets ended up with,
// because the cameras render in the requested one. Width and height are taken as given: a caller
// that wants double-wide has to double the width itself.
RenderTextureDesc VREyeTextureManager::BaseDesc(int32_t width, int32_t height, uint32_t flagWord) const
{
    RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.antiAliasing = 1;
    desc.volumeDepth = 1;
    desc.mipCount = -1;
    desc.colorFormat = GetGraphicsFormatForRenderTexture(int32_t(m_Settings.colorFormat), m_SRGB ? 2 : 1);
    desc.depthFormat = GetDepthBufferFormat();
    desc.dimension = 2;
    desc.xrUsage = 0;
    // The xrUsage values match those CreateSet passes: 2 where one texture holds both eyes, 1 for
    // one texture per eye.
    if (m_RequestedMode == kVRStereoTextureArray)
    {
        desc.dimension = 5;
        desc.volumeDepth = 2;
        desc.xrUsage = 2;
    }
    else if (m_RequestedMode == kVRStereoDoubleWide)
        desc.xrUsage = 2;
    else if (m_RequestedMode == kVRStereoMultiPass)
        desc.xrUsage = 1;
    desc.flags = flagWord | (m_SRGB ? kRenderTextureSRGB : 0u);
    return desc;
}

RenderTextureDesc VREyeTextureManager::GetRenderTextureDesc() const
{
    const uint32_t pipeline = IsScriptableRenderPipelineActive() ? kRenderTextureInvertProjectionWhenActive : 0u;
    RenderTextureDesc desc = BaseDesc(Scaled(m_Settings.width), Scaled(m_Settings.height), kRenderTextureEyeTexture | pipeline);
    // Doubled after rounding, as in CreateSet: 1001 at scale 0.5 gives 501 and then 1002, where
    // scaling 2002 would give 1001.
    if (m_RequestedMode == kVRStereoDoubleWide)
        desc.width *= 2;
    return desc;
}

// Each side falls back on its own, so a caller can fix the height and leave the width at 0.
RenderTextureDesc VREyeTextureManager::GetEyeTextureDesc(int32_t width, int32_t height) const
{
    return BaseDesc(width > 0 ? width : 2 * Scaled(m_Settings.width), height > 0 ? height : Scaled(m_Settings.height),
                    kRenderTextureInvertProjectionWhenActive | kRenderTextureAutoGenerateMips);
}

// Finds the owner by texture id, primary or secondary, then stores the record's pointer without
// copying it. The three outputs are written only when a texture matches. In single-texture modes
// the reported eye is 0, as only the first slot is filled.
bool VREyeTextureManager::AttachNativeTexture(const RenderSurfaceBase* record, int32_t* eye, int32_t* setIndex, bool* noDirect)
{
    if (!record)
        return false;
    for (size_t i = 0; i < m_DeviceSets.size(); ++i)
        for (int32_t e = 0; e < 2; ++e)
        {
            const RenderTexture* texture = m_DeviceSets[i].textures[e];
            if (!texture || (texture->GetTextureID() != record->textureID && texture->GetSecondaryTextureID() != record->textureID))
                continue;
            (record->colorSurface ? m_DeviceSets[i].nativeColor : m_DeviceSets[i].nativeDepth)[e] = record;
            *eye = e;
            *setIndex = int32_t(i);
            *noDirect = (m_Settings.flags & kVREyeTextureNoDirectRendering) != 0;
            return true;
        }
    return false;
}

// Compares pointers, not ids, so it recognises only the very record that was given to
// AttachNativeTexture.
bool VREyeTextureManager::FindAttachedNativeTexture(const RenderSurfaceBase* record, int32_t* eye, int32_t* setIndex) const
{
    if (!record)
        return false;
    for (size_t i = 0; i < m_DeviceSets.size(); ++i)
        for (int32_t e = 0; e < 2; ++e)
            if (m_DeviceSets[i].nativeColor[e] == record || m_DeviceSets[i].nativeDepth[e] == record)
            {
                *eye = e;
                *setIndex = int32_t(i);
                return true;
            }
    return false;
}

// Reads the set the cameras rendered into, not the device's, so it works with and without an
// intermediate set. The plan decides between nothing, the lens distortion and a list of plain
// blits.
void VREyeTextureManager::RenderMirrorView(const VRPluginDevice& device, int32_t mirrorMode, bool fitWholeEye, const Rectf& leftViewport,
                                           const Rectf& rightViewport, RenderTexture* destination)
{
    const VREyeTextureSet* set = m_CurrentRenderSet;
    if (!set || set->mode == 0)
        return;
    Vector2f destinationSize(0.0f, 0.0f);
    // With neither a destination nor a screen manager the size stays 0 by 0 when it goes to the
    // plan.
    if (destination)
        destinationSize = Vector2f(float(destination->GetRenderTextureDesc().width), float(destination->GetRenderTextureDesc().height));
    else if (const ScreenManager* screen = GetScreenManagerPtr())
        destinationSize = Vector2f(float(screen->GetWidth()), float(screen->GetHeight()));
    const bool doubleWide = set->mode == kVRStereoDoubleWide;
    // The size before the render scale; scaling both sides alike leaves the aspect the same apart
    // from rounding.
    const Vector2f sourceSize(float(m_Settings.width) * (doubleWide ? 2.0f : 1.0f), float(m_Settings.height));
    const VRMirrorPlan plan = PlanMirrorView(set->mode, mirrorMode, fitWholeEye, sourceSize, destinationSize, leftViewport, rightViewport);
    if (plan.kind == kVRMirrorNothing)
        return;
    // Sent after the plan is known, so plug-ins hear nothing of a mirror that is not drawn.
    NotifyPluginsOfSet(*set, mirrorMode == 2 ? 1u : 0u);
    RenderTexture* left = set->ForEye(0, set->mode);
    RenderTexture* right = set->ForEye(1, set->mode);
    if (plan.kind == kVRMirrorDistortion)
    {
        // The blit path needs no such test here, because BlitEyeRegion makes its own.
        if (!IsGfxDeviceCreated())
            return;
        // Into the destination when there is one: a capture of the lens view
        // is drawn into its own texture and leaves the screen as it is.
        RenderTexture::SetActive(destination, 0, -1, 0, 0);
        ClearWithStereoSupport(1 | 2 | 4, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0, GetBlitPassContext());
        // Both eyes share one texture here, so the merged mesh draws them with a single texture.
        if (doubleWide)
        {
            VRDistortion::PrepareCombinedMesh(m_Distortion, device);
            VRDistortion::DrawCombined(m_Distortion, left, destination);
        }
        else
        {
            VRDistortion::PrepareMeshes(m_Distortion, device);
            VRDistortion::Draw(m_Distortion, left, right, destination);
        }
        return;
    }
    // Viewports and fitting are already worked into the plan's rectangles; only the source slice
    // differs for an array, as the destination is written at slice 0.
    for (int32_t i = 0; i < plan.drawCount; ++i)
    {
        const VRMirrorEyeDraw& draw = plan.draws[i];
        BlitEyeRegion(set->textures[draw.textureSlot], draw.source, draw.sourceSlice, plan.arraySource, destination, draw.destination, 0);
    }
}

void VREyeTextureManager::RenderDefaultMirrorView(const VRPluginDevice& device, const Rectf& leftViewport, const Rectf& rightViewport)
{
    RenderMirrorView(device, device.mirrorMode, device.fitWholeEye != 0, leftViewport, rightViewport, nullptr);
}
