// The device's render-thread bracket for the plug-in, its splash screen and
// compositor layers, the plug-in's entries, the mirror view and eye image
// capture, and the boundary provider.
#include "Modules/VR/VRDevice.h"
#include "Modules/VR/VRDeviceSupport.h"
#include "Modules/VR/VRModule.h"
#include <cmath>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/StereoRenderTexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/GfxDevice/extensions/DeviceMVPMatricesState.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Graphics/SplashScreenSettings.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureBlit.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/StereoSplashQuad.h"
#include "Runtime/Modules/XRCompositorLayerRequests.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The file name stored with the image allocation in EndEyeImageCapture.
constexpr const char* kSourceFile = "Modules/VR/VRDeviceMirror.cpp";
using VRDeviceSupport::GfxMarkerScope;
} // namespace

namespace
{
// A free function without parameters, so that its address can sit in the table handed to the
// plug-in. Without a graphics device it does nothing, so an early or late call by the plug-in is
// harmless to it.
void BeginNativeRenderingEntry()
{
    if (IsGfxDeviceCreated())
        GetRealGfxDevice().BeforePluginRender();
}

void EndNativeRenderingEntry()
{
    if (IsGfxDeviceCreated())
        GetRealGfxDevice().AfterPluginRender();
}

// What the plug-in gets with each render-thread event to bracket its own rendering.
void (*const kNativeRenderingTable[2])() = {&BeginNativeRenderingEntry, &EndNativeRenderingEntry};
} // namespace

// The same bracket as the table offers the plug-in, for callers that hold the device. Pair each
// call with EndNativeRendering.
void VRDevice::BeginNativeRendering()
{
    BeginNativeRenderingEntry();
}

void VRDevice::EndNativeRendering()
{
    EndNativeRenderingEntry();
}

// Forwards the event whether or not the device is active. The table passed along has static
// storage, so the plug-in may keep its address after the call returns.
void VRDevice::HandleRenderThreadEvent(int32_t event, uint64_t argument)
{
    // No Metal device is built, so its native brackets never apply.
    if (m_Plugin.onRenderThreadEvent)
        m_Plugin.onRenderThreadEvent(event, argument, kNativeRenderingTable);
}

// Either the general splash screen or a resolved VR splash image is reason enough for a splash.
bool VRDevice::IsSplashScreenWanted() const
{
    return IsSplashScreenEnabled() || ResolveVRSplashImage() != nullptr;
}

// Makes the splash at most once: while one exists, further calls return early. If creation yields
// null, the next call tries again, because only the pointer is tested.
void VRDevice::CreateSplashScreen()
{
    if (m_SplashScreen)
        return;
    // A set factory takes the place of the built-in splash entirely, even when it returns null.
    // The definition byte is then not looked at.
    if (m_SplashFactory)
    {
        m_SplashScreen = m_SplashFactory(*this);
        return;
    }
    VRSplashScreenParameters parameters;
    // A set definition byte 791 keeps the splash where it first appears.
    parameters.mode = DefinitionByte(791) ? 0 : 1;
    m_SplashScreen = NewVRSplashScreen(*this, parameters);
}

// Returns true while the splash still runs. The first update that reports false also destroys the
// splash, so later calls return false at the null check until CreateSplashScreen makes a new one.
bool VRDevice::UpdateSplashScreen()
{
    if (!m_SplashScreen)
        return false;
    if (m_SplashScreen->Update(m_SplashPoseCallback))
        return true;
    DestroySplashScreen();
    return false;
}

// The plug-in takes plain float pointers, so each vector is passed by the address of its x and
// relies on x, y and z lying next to each other. A null position or size stays null.
bool VRDevice::PlaceSplashQuad(Texture* texture, Vector3f* position, Vector3f* size)
{
    if (!m_Active || !m_Plugin.placeSplashQuad)
        return false;
    return m_Plugin.placeSplashQuad(texture, position ? &position->x : nullptr, size ? &size->x : nullptr);
}

bool VRDevice::RegisterLayers(const XRCompositorLayerRegistration* request, int32_t count)
{
    // Stands in for a null request, so that the layer manager can take a reference in every case.
    // The count is passed on unchanged.
    const XRCompositorLayerRegistration none{nullptr, 0};
    return m_LayerManager.Register(request ? *request : none, count, m_Plugin);
}

// Needs an active device as well as the entry, as does CallPluginEntry568. The entries 504, 432
// and 448 below check only the pointer and so also run while the device is inactive.
void VRDevice::CallPluginEntry400()
{
    if (m_Active && m_Plugin.entry400)
        m_Plugin.entry400();
}

void VRDevice::CallPluginEntry568()
{
    if (m_Active && m_Plugin.entry568)
        m_Plugin.entry568();
}

void VRDevice::CallPluginEntry504(uint64_t value)
{
    if (m_Plugin.entry504)
        m_Plugin.entry504(value);
}

void VRDevice::CallPluginEntry432()
{
    if (m_Plugin.entry432)
        m_Plugin.entry432();
}

void VRDevice::CallPluginEntry448(uint64_t value)
{
    if (m_Plugin.entry448)
        m_Plugin.entry448(value);
}

// Existing eye textures give their own descriptor. Before they are made, one is put together from
// the current eye texture width and height, so the result is true on both paths and desc is
// completely overwritten.
bool VRDevice::GetEyeTextureDescriptor(RenderTextureDesc& desc) const
{
    if (m_EyeTextures)
    {
        desc = m_EyeTextures->GetRenderTextureDesc();
        return true;
    }
    // Starts from a default descriptor so that no field keeps a value the caller had left in desc.
    desc = RenderTextureDesc();
    desc.width = int32_t(GetEyeTextureWidth());
    desc.height = int32_t(GetEyeTextureHeight());
    desc.antiAliasing = 1;
    desc.volumeDepth = 1;
    desc.mipCount = -1;
    desc.colorFormat = 8;
    desc.depthFormat = 2;
    desc.dimension = 2;
    desc.shadowSamplingMode = 2;
    desc.xrUsage = 0;
    desc.flags = 130;
    return true;
}

// Turns the plug-in's eye rectangles, given as fractions in the order x, y, width, height, into
// rectangles inside the viewport. Returns false and leaves both outputs untouched when the plug-in
// marks its rectangles as not valid.
bool VRDevice::ComputeMirrorRects(Rectf& left, Rectf& right) const
{
    if (!m_Plugin.eyeRectsValid)
        return false;
    const Rectf v = GetViewportRect(false);
    auto place = [&v](const float* r) { return Rectf(v.x + v.width * r[0], v.y + v.height * r[1], v.width * r[2], v.height * r[3]); };
    left = place(m_Plugin.leftEyeRect);
    right = place(m_Plugin.rightEyeRect);
    // In this layout the eyes lie side by side, so each rectangle is halved in x and the right one
    // moved to the right half. With a viewport of 0, 0, 1, 1 and eye rectangles of x 0.25 and
    // width 0.5, left becomes x 0.125 and right x 0.625, both 0.25 wide.
    if (m_EyeTextureLayout == 2)
    {
        left.x *= 0.5f;
        left.width *= 0.5f;
        right.width *= 0.5f;
        right.x = right.x * 0.5f + 0.5f;
    }
    return true;
}

// Both outputs are set on every path: the plug-in's rectangles when they are asked for and valid,
// otherwise the layout's own share of the whole texture for eye 0 and eye 1.
void VRDevice::GetMirrorRects(bool deviceRects, Rectf& left, Rectf& right) const
{
    if (deviceRects && ComputeMirrorRects(left, right))
        return;
    const Rectf whole(0.0f, 0.0f, 1.0f, 1.0f);
    left = GetEyeViewportRect(whole, 0, 0, m_EyeTextureLayout);
    right = GetEyeViewportRect(whole, 1, 0, m_EyeTextureLayout);
}

void VRDevice::MirrorToGameView()
{
    // In a camera stack only the last camera mirrors, so the view is drawn once with the complete
    // picture. When no stack is being rendered, the call goes ahead.
    if (const CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraState(); stack && !stack->IsCurrentCameraLast())
        return;
    if (!m_MirrorToGameView || m_Plugin.mirrorMode == 0 || !m_EyeTextures)
        return;
    // Static, so the marker is built on the first mirrored frame and reused; the scope below
    // closes it on return.
    static ProfilerMarker sMirrorMarker(kProfilerCategoryVR, "XR.MirrorToGameView");
    GfxMarkerScope scope(sMirrorMarker);
    Rectf left, right;
    // Mirror mode 4 passes over the plug-in's rectangles and uses those of the layout.
    GetMirrorRects(m_Plugin.mirrorMode != 4, left, right);
    m_EyeTextures->RenderDefaultMirrorView(m_Plugin, left, right);
}

// Quality settings can change between frames, so the sample count is compared after a camera has
// rendered to the eye textures. Cameras with other targets, or outside a stack, skip the check.
void VRDevice::OnCameraRendered(Camera* camera)
{
    if (!m_Active || !camera)
        return;
    const CameraStackRenderingState* state = GetRenderManager().GetCurrentCameraState();
    if (state && state->GetTargetType() == kCameraStackTargetVREyeTexture)
        CheckAntiAliasingChange();
}

// Prepares a texture that EndEyeImageCapture fills later with the mirror view in the given mode.
// Without eye textures nothing changes, and a capture begun earlier stays pending.
void VRDevice::BeginEyeImageCapture(int32_t width, int32_t height, int32_t mode)
{
    if (!m_EyeTextures)
        return;
    DestroyCaptureTexture();
    RenderTexture* capture = NewRenderTextureObject(4, kMemBaseObject);
    capture->SetRenderTextureDesc(m_EyeTextures->GetEyeTextureDesc(width, height));
    // Kept as an instance ID rather than a pointer, so a texture destroyed before the capture ends
    // resolves to null instead of dangling.
    m_CaptureTexture = capture->GetInstanceID();
    m_CaptureMode = mode;
}

// Renders the mirror view into the capture texture, reads it back through a temporary Texture2D
// and copies it to an Image. The device owns the returned image: it lasts until
// ReleaseCaptureImage or the next call that finds a capture texture. Null means that no capture
// was pending, the eye textures were gone, or a texture could not be created.
Image* VRDevice::EndEyeImageCapture()
{
    RenderTexture* capture = static_cast<RenderTexture*>(Object::IDToPointer(m_CaptureTexture));
    // Cleared before any early return, so one begin serves one end; a second call returns null.
    m_CaptureTexture = 0;
    if (!capture)
        return nullptr;
    // Remembered before rendering changes the active target, and put back at the end.
    RenderTexture* previous = RenderTexture::GetActiveTargetOwner(0);
    // Comes after the check for a capture texture, so a call with nothing pending leaves the
    // previous image alive.
    ReleaseCaptureImage();
    Image* image = nullptr;
    if (m_EyeTextures && RenderTexture::CreateIfNeeded(capture))
    {
        Rectf left, right;
        GetMirrorRects(true, left, right);
        m_EyeTextures->RenderMirrorView(m_Plugin, m_CaptureMode, false, left, right, capture);
        const RenderTextureDesc& desc = capture->GetRenderTextureDesc();
        Texture2D* pixels = NewTexture2DObject(4, kMemBaseObject);
        if (pixels->InitializeStorage(desc.width, desc.height, kTexFormatRGBA32, 0, 1, 1))
        {
            // ReadPixels reads from the active render target, so the capture must be made active
            // first.
            RenderTexture::SetActive(capture, 0, -1, 0, 0);
            pixels->ReadPixels(0, 0, 0, desc.width, desc.height, 0, 0, 0);
            image = new (AllocateMemory(sizeof(Image), alignof(Image), kMemVR, 0, kSourceFile, __LINE__))
                Image(desc.width, desc.height, kTexFormatRGBA32);
            // The colors are tightly packed while the image has its own row size, so rows are
            // copied one at a time. With a width of 100, row 2 starts at color 200 in the source
            // but at byte 2 * GetRowBytes() in the image.
            dynamic_array<ColorRGBA> colors(size_t(desc.width) * size_t(desc.height), kMemTempAlloc);
            if (pixels->GetPixels32(0, colors.data(), colors.size()))
                for (int32_t y = 0; y < desc.height; ++y)
                    std::memcpy(image->GetPixels() + size_t(y) * size_t(image->GetRowBytes()), colors.data() + size_t(y) * size_t(desc.width),
                                size_t(desc.width) * sizeof(ColorRGBA));
        }
        DestroySingleObject(pixels);
    }
    // Must precede the destruction below, so that the capture is no longer the active target when
    // it goes. If it was already active on entry, no texture is set instead.
    RenderTexture::SetActive(previous == capture ? nullptr : previous, 0, -1, 0, 0);
    DestroySingleObject(capture);
    m_CaptureImage = image;
    return image;
}

// Safe to repeat: an ID of 0 or of a texture already gone is expected to resolve to null, and the
// ID is cleared either way.
void VRDevice::DestroyCaptureTexture()
{
    if (RenderTexture* capture = static_cast<RenderTexture*>(Object::IDToPointer(m_CaptureTexture)))
        DestroySingleObject(capture);
    m_CaptureTexture = 0;
}

void VRDevice::ReleaseCaptureImage()
{
    if (!m_CaptureImage)
        return;
    // The image was built by placement new in memory from AllocateMemory, so the destructor is
    // called by hand and the memory goes back under the same kMemVR label.
    m_CaptureImage->~Image();
    FreeMemory(m_CaptureImage, kMemVR);
    m_CaptureImage = nullptr;
}

// Only raises a flag; the textures are not rebuilt here, where a camera may just have used them.
void VRDevice::CheckAntiAliasingChange()
{
    if (!m_EyeTextures)
        return;
    const QualitySettings* quality = GetQualitySettings();
    const int32_t antiAliasing = quality ? quality->GetCurrent().antiAliasing : 1;
    // Settings of 0 and 1 both mean one sample. Eye textures with 1 sample are kept for a setting
    // of 0, while a setting of 4 asks for a rebuild.
    if ((antiAliasing < 2 ? 1 : antiAliasing) != m_EyeTextures->GetAntiAliasing())
        m_RebuildEyeTextures = true;
}

// The two steps are decided separately: the resolve by the caller's color argument, the copy by
// GetEyeDepthWanted. A call with color false may therefore still write to the eye textures.
void VRDevice::ResolveStereoTargets(const StereoRenderTexture& targets, bool color)
{
    if (!m_EyeTextures)
        return;
    if (color)
        m_EyeTextures->ResolveIntoEyeTextures(targets.GetEyeTexture(0), targets.GetEyeTexture(1));
    if (GetEyeDepthWanted())
        m_EyeTextures->CopyIntoEyeTextures(targets.GetEyeTexture(0), targets.GetEyeTexture(1));
}

// Finds which eye and texture set the surface belongs to, then lets the plug-in create the
// resource. Returns 0 when the entry, the eye textures or the surface is missing or the surface
// cannot be attached; outFlag is not written in those cases.
uint64_t VRDevice::CreateEyeSurfaceResource(uint64_t a, RenderSurfaceBase* surface, bool* outFlag, uint64_t b)
{
    int32_t eye = 0, setIndex = 0;
    bool noDirect = false;
    if (!m_Plugin.createEyeSurfaceResource || !m_EyeTextures || !surface ||
        !m_EyeTextures->AttachNativeTexture(surface, &eye, &setIndex, &noDirect))
        return 0;
    if (outFlag)
        *outFlag = !noDirect;
    // The last byte is 1 when bit 4 of the surface flags is set, whatever the surface kind;
    // otherwise 2 for a color surface and 0 for any other.
    const VREyeSurfaceDescription descriptor = {surface->width, surface->height, surface->samples, uint8_t(m_Plugin.eyeTextures.colorFormat),
                    uint8_t((surface->flags & 4) != 0 ? 1 : (surface->colorSurface ? 2 : 0))};
    const VREyeTextureSet& set = m_EyeTextures->GetDeviceSets()[size_t(setIndex)];
    return m_Plugin.createEyeSurfaceResource(uint32_t(eye), uint32_t(setIndex), a, const_cast<VREyeTextureSet*>(&set), &descriptor, b);
}

// Setting the same value again sends nothing. A change on an inactive device is still stored and
// flagged, but the event and the status message go out only while the device is active.
void VRDevice::SetMirrorToGameView(bool value)
{
    if (value == m_MirrorToGameView)
        return;
    m_MirrorToGameView = value;
    m_MirrorChanged = true;
    if (m_Active)
    {
        SendEvent(kVRDeviceEventMirrorChanged, value ? 1 : 0);
        SendDeviceStatus("vr_device_mirror_mode", value ? "true" : "false");
    }
}

// The index must lie within optionalValues. When the device is inactive or the value is not valid,
// out receives 0, so only the return value tells a real 0 from a missing one.
bool VRDevice::TryGetPluginValue(int32_t index, int32_t* out) const
{
    const VRPluginOptionalValue& pair = m_Plugin.optionalValues[index];
    const bool valid = m_Active && pair.valid != 0;
    if (out)
        *out = valid ? pair.value : 0;
    return valid;
}

// The boundary provider's five entries in the plug-in record.
namespace
{
using BoundaryDimensions = bool (*)(Vector3f* out, int32_t selector);
using BoundaryQuery = uint64_t (*)();
using BoundarySet = void (*)(uint64_t value);
using BoundaryGeometry = bool (*)(int32_t selector, VRBoundaryPoints* points);
} // namespace

// Clears out before asking, so a device without the entry leaves a zero vector rather than the
// caller's old contents.
bool VRDevice::GetBoundaryDimensions(Vector3f* out, int32_t selector) const
{
    if (out)
        *out = Vector3f::zero;
    // The record holds these entries untyped; the cast must match the signature the plug-in
    // implements, since the compiler cannot check it.
    const auto entry = reinterpret_cast<BoundaryDimensions>(m_Plugin.boundary[0]);
    return entry && out && entry(out, selector);
}

// Selector 0 asks for the play area and 1, below, for the tracked area. The success result is
// dropped, so a missing entry shows as a zero size.
Vector3f VRDevice::GetPlayAreaDimensions() const
{
    Vector3f size = Vector3f::zero;
    GetBoundaryDimensions(&size, 0);
    return size;
}

Vector3f VRDevice::GetTrackedAreaDimensions() const
{
    Vector3f size = Vector3f::zero;
    GetBoundaryDimensions(&size, 1);
    return size;
}

// This entry takes the selector first, the reverse of the dimensions entry. A missing entry or
// null points gives false.
bool VRDevice::GetBoundaryGeometry(VRBoundaryPoints* points, int32_t selector) const
{
    const auto entry = reinterpret_cast<BoundaryGeometry>(m_Plugin.boundary[3]);
    return entry && points && entry(selector, points);
}

// A result of 0 can come from the plug-in or mean that it has no such entry.
uint64_t VRDevice::CallBoundaryEntry1()
{
    const auto entry = reinterpret_cast<BoundaryQuery>(m_Plugin.boundary[1]);
    return entry ? entry() : 0;
}

void VRDevice::CallBoundaryEntry2(uint64_t value)
{
    if (const auto entry = reinterpret_cast<BoundarySet>(m_Plugin.boundary[2]))
        entry(value);
}

uint64_t VRDevice::CallBoundaryEntry4()
{
    const auto entry = reinterpret_cast<BoundaryQuery>(m_Plugin.boundary[4]);
    return entry ? entry() : 0;
}

// Falls back to 0 when the player settings are not loaded.
int32_t VRDevice::GetStereoRenderingPath() const
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings ? settings->m_StereoRenderingPath : 0;
}
