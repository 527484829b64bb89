/*
 * Groups consecutive cameras that draw to the same place into stacks, then decides which texture
 * each stack draws into and owns the textures made for it. BuildCameraStacks merges the needs of a
 * run of cameras into one CameraStack. CameraStackRenderingState::Setup copies one stack and picks
 * a target type, which the texture getters then switch on. GetOrCreateCameraTarget allocates the
 * stack's own target on first need, while GetTargetTexture merely looks it up, so creation has to
 * come first. Cameras and most textures are held as instance IDs and resolved at each use.
 * ReleaseTextures, also run by the destructor, gives everything back.
 */
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Kavex/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

static_assert(kCameraTargetColorCount == kMaxCameraColorSurfaces, "a stack compares every colour target of its cameras");

namespace
{
const char kCameraStackSourceFile[] = "Runtime/Camera/RenderLoops/CameraStack.cpp";
constexpr int32_t kStackMaxMSAASamples = 8;
constexpr int32_t kStackDeferredLightingPath = 2;
constexpr int32_t kStackDeferredShadingPath = 3;
constexpr uint32_t kStackClearDepthOnly = 3;
constexpr uint32_t kStackClearNothing = 4;
constexpr int32_t kStackEyeLayoutTextureArray = 2;
constexpr int32_t kStackEyeLayoutArrayOfEyes = 5;
constexpr float kStackFullViewportEpsilon = 1e-6f;
// Camera-target flags: auto mips, sRGB, invert projection; with a two-slice
// array the depth surface option, and texture-array creation under clip
// depth -1..1 (390) or 0..1 (262).
constexpr uint32_t kStackTargetFlags = 134;
constexpr uint32_t kStackTargetArrayFlagsMinusOneToOne = 390;
constexpr uint32_t kStackTargetArrayFlagsZeroToOne = 262;

void LogCameraStackError(const core::string& message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kCameraStackSourceFile, line));
}

// ID 0 stands for no camera and gives null without a lookup. Callers also have to handle null for
// a nonzero ID, since the camera may be gone by now.
Camera* ResolveStackCamera(int32_t id)
{
    return id != 0 ? PPtr<Camera>::FromInstanceID(id).Resolve() : nullptr;
}

bool CameraHasImageFilters(Camera& camera)
{
    ImageFilters& filters = camera.GetImageFilters();
    return !filters.GetOpaqueFilters().empty() || !filters.GetFilters().empty();
}

bool CameraHasCommandBuffers(const Camera& camera)
{
    const RenderingEvents& events = camera.GetRenderEvents();
    for (int32_t event = 0; event < events.GetEventCount(); ++event)
    {
        if (events.GetCommandBufferCount(event) != 0)
            return true;
    }
    return false;
}

// No command buffer of this build restricts stereo to its multi-pass form.
bool StackHasStereoRestrictedCommandBuffer()
{
    return false;
}

bool IsFullViewport(const Rectf& rect)
{
    return std::fabs(rect.x) <= kStackFullViewportEpsilon && std::fabs(rect.y) <= kStackFullViewportEpsilon &&
           std::fabs(rect.width - 1.0f) <= kStackFullViewportEpsilon && std::fabs(rect.height - 1.0f) <= kStackFullViewportEpsilon;
}

// Depth formats count as capable too, so an HDR stack aimed at a depth texture isn't sent through
// an intermediate target on account of its format.
bool IsHDRCapableTargetFormat(const RenderTexture& texture)
{
    const uint32_t format = static_cast<uint32_t>(texture.GetGraphicsFormat());
    return IsFloatFormat(format) || IsDepthFormat(format);
}

// Rounds to the nearest pixel, halves up: 1001 * 0.5 = 500.5 gives 501. The camera target and the
// temporary textures both use it, so their sizes agree for the same eye and viewport.
int32_t ScaleEyeSize(int32_t eyeSize, float viewportSize)
{
    return static_cast<int32_t>(std::floor(static_cast<float>(eyeSize) * viewportSize + 0.5f));
}

// Without graphics settings HDR counts as off, whatever the cameras ask for.
bool TierUsesHDR()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    return settings && settings->GetTierSettings(GetGraphicsCaps().activeTier).useHDR;
}

// The first explicit target the descriptor names, colour before depth.
const RenderSurfaceBase* FirstExplicitSurface(const CameraTargetDesc& desc)
{
    for (const RenderSurfaceBase* surface : desc.colorTargets)
    {
        if (surface && !surface->backBuffer)
            return surface;
    }
    return desc.depthTarget;
}

// Each flag is ORed in, so one camera's need holds for the whole stack: an HDR camera followed by
// a non-HDR one gives an HDR stack, as both share one target. Flags only get set here;
// FinishStackFlags is what turns some off again.
void OrCameraIntoStack(Camera& camera, CameraStack& stack)
{
    const int32_t path = camera.GetRenderingPath();
    stack.needsIntermediateTarget |= CameraHasImageFilters(camera) || camera.GetForceIntoRenderTexture();
    stack.imageFiltersUseCommandBuffers |= camera.GetImageFilters().GetCommandBufferFilterCount() > 0;
    stack.hdr |= camera.GetHDR();
    stack.deferred |= path == kStackDeferredLightingPath || path == kStackDeferredShadingPath;
    stack.msaa |= camera.GetAllowMSAA();
    stack.dynamicResolution |= camera.GetAllowDynamicResolution() && GetGraphicsCaps().hasDynamicResolution;
    stack.hasCommandBuffers |= CameraHasCommandBuffers(camera);
}

// Applies the limits to the merged flags, so it belongs after the last OrCameraIntoStack of a
// stack. One deferred camera turns MSAA off for all cameras of the stack. From here on a set msaa
// flag implies a quality sample count of at least 2, which ChooseTargetType and
// BuildCameraTargetDesc build on.
void FinishStackFlags(CameraStack& stack)
{
    if (stack.deferred || GetQualityMSAASampleCount() <= 1)
        stack.msaa = false;
    stack.hdr = stack.hdr && TierUsesHDR();
}
} // namespace

// Takes a snapshot of where a camera draws. Two cameras share a stack exactly when these snapshots
// compare equal, so a new property that affects the target must be filled in here and compared in
// operator==.
CameraTargetDesc CameraTargetDesc::FromCamera(const Camera& camera)
{
    CameraTargetDesc desc;
    desc.viewport = camera.GetNormalizedViewportRect();
    desc.targetTexture = camera.GetTargetTexture();
    const RenderSurfaceBase* backBuffer = IsGfxDeviceCreated() ? GetGfxDevice().GetBackBufferColorSurface() : nullptr;
    // The clamp keeps the loop inside the fixed colorTargets array; slots past the count keep
    // their default value.
    const int32_t count = std::clamp(camera.GetTargetColorBufferCount(), 0, kCameraTargetColorCount);
    for (int32_t i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = camera.GetTargetColorBuffer(i);
        desc.colorTargets[i] = surface;
        // Back-buffer surfaces are stored above but not counted, so explicitColorCount stays 0 for
        // a camera that draws to the screen. The null test comes first because backBuffer is null
        // too before the device exists.
        if (surface && surface != backBuffer && !surface->backBuffer)
            ++desc.explicitColorCount;
    }
    desc.depthTarget = camera.GetTargetDepthBuffer();
    desc.stereo = camera.GetStereoEnabled();
    desc.stereoTargetEye = camera.GetTargetEye();
    return desc;
}

// Viewports are compared exactly, without a tolerance: a width of 0.5 against 0.5001 already
// starts a new stack.
bool CameraTargetDesc::operator==(const CameraTargetDesc& other) const
{
    if (stereo != other.stereo || stereoTargetEye != other.stereoTargetEye)
        return false;
    if (viewport.x != other.viewport.x || viewport.y != other.viewport.y || viewport.width != other.viewport.width ||
        viewport.height != other.viewport.height)
        return false;
    if (targetTexture != other.targetTexture || explicitColorCount != other.explicitColorCount || depthTarget != other.depthTarget)
        return false;
    return std::equal(std::begin(colorTargets), std::end(colorTargets), std::begin(other.colorTargets));
}

// Gives 1 for no multisampling and otherwise at most 8: a setting of 0 or 1 gives 1, 4 stays 4 and
// 16 becomes 8. Missing quality settings or a device without multisampling also give 1, so callers
// can use the result as a sample count directly.
int32_t GetQualityMSAASampleCount()
{
    if (!GetGraphicsCaps().hasMultiSample)
        return 1;
    const QualitySettings* quality = GetQualitySettings();
    const int32_t samples = quality ? quality->GetCurrent().antiAliasing : 1;
    return samples < 2 ? 1 : std::min(samples, kStackMaxMSAASamples);
}

// Expects the cameras in drawing order and compares each one with the last accepted one alone.
// Targets A, A, B, A thus give three stacks, since merging the last A into the first stack would
// change the drawing order.
void BuildCameraStacks(const dynamic_array<int32_t>& cameras, CameraStackList& out)
{
    out.cameras.clear();
    out.stacks.clear();
    CameraTargetDesc previous;
    for (int32_t id : cameras)
    {
        Camera* camera = ResolveStackCamera(id);
        // Skipped cameras leave previous untouched, so a disabled camera between two matching ones
        // doesn't split their stack.
        if (!camera || !camera->GetEnabled())
            continue;
        const CameraTargetDesc desc = CameraTargetDesc::FromCamera(*camera);
        if (out.stacks.empty() || desc != previous)
        {
            CameraStack stack;
            // The index is taken before the camera is appended, so it points at the camera being
            // added. For targets A, A, B the stacks get firstCamera 0 with count 2, and
            // firstCamera 2 with count 1.
            stack.firstCamera = static_cast<uint32_t>(out.cameras.size());
            out.stacks.push_back(stack);
        }
        CameraStack& stack = out.stacks.back();
        out.cameras.push_back(id);
        ++stack.cameraCount;
        OrCameraIntoStack(*camera, stack);
        stack.target = desc;
        previous = desc;
    }
    for (CameraStack& stack : out.stacks)
        FinishStackFlags(stack);
}

CameraStackRenderingState::CameraStackRenderingState() = default;

// Textures go back first, whether or not this state was ever installed. The previous camera is
// restored only while the manager still points at this state, so a state installed later isn't
// overwritten. m_PreviousState is a raw pointer, so the state it names must outlive this one when
// states are nested.
CameraStackRenderingState::~CameraStackRenderingState()
{
    ReleaseTextures();
    if (!m_Installed)
        return;
    RenderManager& manager = GetRenderManager();
    if (manager.GetCurrentCameraState() == this)
        manager.SetCurrentCamera(ResolveStackCamera(m_PreviousCameraID), m_PreviousState);
}

// An index past the end leaves the object as it was. The stack and the camera IDs are copied, so
// the list may be destroyed afterwards, as the local one in SetupForSingleCamera is.
void CameraStackRenderingState::Setup(const CameraStackList& list, uint64_t stackIndex, bool firstStack)
{
    if (stackIndex >= list.GetStackCount())
        return;
    m_Stack = list.stacks[stackIndex];
    m_FirstStack = firstStack;
    m_TargetTextureID = m_Stack.target.targetTexture ? m_Stack.target.targetTexture->GetInstanceID() : 0;
    const uint32_t first = m_Stack.firstCamera;
    // Wraps around for an empty stack, which is why each use of last below depends on a check of
    // cameraCount.
    const uint32_t last = first + m_Stack.cameraCount - 1;
    m_FirstCameraID = m_Stack.cameraCount ? list.cameras[first] : 0;
    m_LastCameraID = m_Stack.cameraCount ? list.cameras[last] : 0;
    m_EyeCameraIDs[0] = m_EyeCameraIDs[1] = 0;
    if (const Camera* lastCamera = ResolveStackCamera(m_LastCameraID))
    {
        // A stereo pair of single-eye cameras: the last one names its eye,
        // the stereo camera before it takes the other one.
        const int32_t eye = lastCamera->GetTargetEye() == 1 ? 0 : lastCamera->GetTargetEye() == 2 ? 1 : -1;
        if (eye >= 0)
        {
            m_EyeCameraIDs[eye] = m_LastCameraID;
            const Camera* before = m_Stack.cameraCount >= 2 ? ResolveStackCamera(list.cameras[last - 1]) : nullptr;
            if (before && before->GetStereoEnabled())
                m_EyeCameraIDs[1 - eye] = list.cameras[last - 1];
        }
    }
    // Reads m_Stack, m_FirstStack and m_TargetTextureID, so it has to follow their assignment
    // above.
    ChooseTargetType();
    if (IVRDevice* vr = GetIVRDevice())
        vr->SetStackRendersForward(!m_Stack.deferred);
}

// Puts one camera into a stack of its own and makes this state the render manager's current one
// until the destructor undoes it.
void CameraStackRenderingState::SetupForSingleCamera(Camera& camera)
{
    CameraStackList list;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.push_back(camera.GetInstanceID());
    BuildCameraStacks(ids, list);
    // BuildCameraStacks drops disabled cameras, so an empty list here means the camera was passed
    // over and its stack is put together by hand, with the same merge and finish steps.
    if (list.stacks.empty())
    {
        // A disabled camera rendered by hand still draws through its own stack.
        CameraStack stack;
        stack.cameraCount = 1;
        stack.target = CameraTargetDesc::FromCamera(camera);
        OrCameraIntoStack(camera, stack);
        FinishStackFlags(stack);
        list.cameras.push_back(camera.GetInstanceID());
        list.stacks.push_back(stack);
    }
    Setup(list, 0, true);
    RenderManager& manager = GetRenderManager();
    // The previous camera and state are saved on the first installation alone. A second call would
    // otherwise record this state as its own predecessor, and the destructor would put a dying
    // object back.
    if (!m_Installed)
    {
        const Camera* previous = manager.GetCurrentCamera();
        m_PreviousCameraID = previous ? previous->GetInstanceID() : 0;
        m_PreviousState = manager.GetCurrentCameraState();
        m_Installed = true;
    }
    SetCurrentCamera(&camera);
    manager.SetCurrentCamera(&camera, this);
}

// Picks the cheapest target that still meets the stack's needs, testing stereo first, then a
// target texture, then explicit colour buffers and last the screen. Drawing straight to the final
// target avoids an extra texture and copy; an intermediate target is the fallback when HDR,
// deferred rendering, image filters or the like rule that out.
void CameraStackRenderingState::ChooseTargetType()
{
    const CameraStack& s = m_Stack;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const IVRDevice* vr = GetIVRDevice();
    if (s.target.stereo && vr)
    {
        int32_t type = kCameraStackTargetVRIntermediate;
        // Drawing straight into the eye texture needs all of these at once. A viewport covering
        // half the eye, or a second stack on top of an earlier one, already falls back to the
        // intermediate target.
        const bool direct = IsFullViewport(s.target.viewport) && vr->CanRenderToEyeTexture() && !s.needsIntermediateTarget && !s.hdr &&
                            !s.deferred && m_FirstStack && !(s.msaa && StackHasStereoRestrictedCommandBuffer());
        if (direct)
        {
            type = kCameraStackTargetVREyeTexture;
            const int32_t layout = vr->GetEyeTextureLayout();
            const bool layoutTakesArray = layout == kStackEyeLayoutArrayOfEyes || layout == kStackEyeLayoutTextureArray;
            // The device's eye texture is an array here, and without support for multisampled
            // arrays the stack draws into a texture array of its own.
            if (s.msaa && layoutTakesArray && !caps.msaaTextureArrays)
                type = kCameraStackTargetVRTextureArray;
        }
        m_TargetType = type;
        return;
    }
    if (const RenderTexture* target = GetStackTargetTexture())
    {
        // An HDR stack aimed at a texture whose format is neither float nor depth needs an
        // intermediate target to hold its range until the final copy.
        if (s.imageFiltersUseCommandBuffers || (s.hdr && !IsHDRCapableTargetFormat(*target)))
            m_TargetType = kCameraStackTargetIntermediate;
        else
            m_TargetType = !s.deferred || target->GetSampleCount() <= 1 ? kCameraStackTargetTexture : kCameraStackTargetIntermediate;
        return;
    }
    // A deferred stack with explicit buffers falls through, and since plain is then false it ends
    // up with the intermediate target.
    if (!s.deferred && s.target.explicitColorCount > 0)
    {
        m_TargetType = kCameraStackTargetTexture;
        return;
    }
    const bool plain = !s.needsIntermediateTarget && !s.deferred && !s.hdr && !s.dynamicResolution;
    // With a quality sample count of 4, a plain stack that allows MSAA uses the back buffer, while
    // one that doesn't gets an intermediate target, which BuildCameraTargetDesc makes
    // single-sampled. With a count of 1 the msaa flag is already cleared, so the second test lets
    // plain stacks through.
    m_TargetType = plain && (s.msaa || GetQualityMSAASampleCount() == 1) ? kCameraStackTargetBackBuffer : kCameraStackTargetIntermediate;
}

// An existing target decides by its own scaling: the target texture first, then an explicit
// surface. The cameras' wish counts only when neither is there, so temporary textures scale
// together with the target they are used with.
bool CameraStackRenderingState::DynamicResolutionApplies() const
{
    if (const RenderTexture* target = GetStackTargetTexture())
        return target->IsDynamicallyScaled();
    if (const RenderSurfaceBase* surface = FirstExplicitSurface(m_Stack.target))
        return (surface->flags & kSurfaceDynamicallyScaled) != 0;
    return m_Stack.dynamicResolution;
}

// Describes the stack's own target without allocating it. The target type must be settled before,
// because the VR types replace size, dimension, slices and flags with values from the device's eye
// texture.
void CameraStackRenderingState::BuildCameraTargetDesc()
{
    RenderTextureDesc desc;
    desc.width = -1;
    desc.height = -1;
    desc.antiAliasing = m_Stack.msaa ? GetQualityMSAASampleCount() : 1;
    desc.volumeDepth = 1;
    desc.mipCount = -1;
    desc.colorFormat = Camera::GetCameraTargetColorFormat(m_Stack.hdr, false, !m_Stack.deferred);
    desc.depthFormat = kDepthFormatMin24;
    desc.dimension = kTexDim2D;
    desc.shadowSamplingMode = 2;
    desc.xrUsage = 0;
    desc.flags = kStackTargetFlags;
    if (DynamicResolutionApplies())
        desc.flags |= kRenderTextureUseDynamicScale;

    const IVRDevice* vr = GetIVRDevice();
    RenderTextureDesc eye;
    const bool vrSized = m_TargetType == kCameraStackTargetVRIntermediate || m_TargetType == kCameraStackTargetVRTextureArray;
    // The -1 sizes set above stay in place when there is no eye description. Otherwise an eye 2000
    // wide with a viewport width of 0.5 gives a target 1000 wide.
    if (vrSized && vr && vr->GetEyeTextureDescriptor(eye))
    {
        desc.width = ScaleEyeSize(eye.width, m_Stack.target.viewport.width);
        desc.height = ScaleEyeSize(eye.height, m_Stack.target.viewport.height);
        desc.dimension = eye.dimension;
        desc.volumeDepth = eye.volumeDepth;
        desc.xrUsage = eye.xrUsage;
        desc.flags = kStackTargetFlags;
        if (m_TargetType == kCameraStackTargetVRTextureArray)
            desc.flags = GetGraphicsCaps().usesClipDepthMinusOneToOne ? kStackTargetArrayFlagsMinusOneToOne : kStackTargetArrayFlagsZeroToOne;
        // Has to come after the flags are assigned for the VR case, or the added bit would be
        // lost.
        if (vr->NeedsDepthBoundAsTexture(desc.colorFormat))
            desc.flags |= kRenderTextureBindDepthAsTexture;
    }
    m_TextureDesc = desc;
    m_TextureDescMade = true;
}

RenderTexture* CameraStackRenderingState::GetStackTargetTexture() const
{
    return m_TargetTextureID != 0 ? PPtr<RenderTexture>::FromInstanceID(m_TargetTextureID).Resolve() : nullptr;
}

// Null until GetOrCreateCameraTarget has allocated the target. The result depends on m_CurrentEye,
// so it should be fetched again after an eye switch.
RenderTexture* CameraStackRenderingState::GetCameraTargetOfEye() const
{
    return m_CameraTarget.IsAllocated() ? m_CameraTarget.GetEyeTexture(m_CurrentEye) : nullptr;
}

// Answers for the VR target types; the other types are handled by GetTargetTexture and end in the
// error below if they get here.
RenderTexture* CameraStackRenderingState::GetStereoTargetTexture(int32_t targetType, bool eyeAware) const
{
    const IVRDevice* vr = GetIVRDevice();
    RenderTexture* eyeTexture = vr ? vr->GetEyeTextureForEye(m_CurrentEye) : nullptr;
    switch (targetType)
    {
    case kCameraStackTargetVRTextureArray:
        return GetCameraTargetOfEye();
    case kCameraStackTargetVREyeTexture:
        return eyeTexture;
    case kCameraStackTargetVRIntermediate:
    {
        const bool firstIsEyeCamera = m_FirstCameraID != 0 && (m_FirstCameraID == m_EyeCameraIDs[0] || m_FirstCameraID == m_EyeCameraIDs[1]);
        // With eyeAware the caller wants the stack's own target. Without it, that target is still
        // used for several cameras when the first isn't an eye camera, whereas a single camera
        // gets the device's eye texture.
        if (eyeAware || (!firstIsEyeCamera && m_FirstCameraID != m_LastCameraID))
            return GetCameraTargetOfEye();
        return eyeTexture;
    }
    default:
        LogCameraStackError(Format("Unknown camera stack stereo target type: %d.", targetType), __LINE__);
        return nullptr;
    }
}

// Tells where the current camera should draw, without creating anything. Null can mean the back
// buffer as well as a target not yet allocated, so callers that need the difference have to look
// at the target type.
RenderTexture* CameraStackRenderingState::GetTargetTexture(bool eyeAware) const
{
    switch (m_TargetType)
    {
    case kCameraStackTargetBackBuffer:
        return nullptr;
    case kCameraStackTargetTexture:
    {
        if (RenderTexture* target = GetStackTargetTexture())
            return target;
        // Reached when the stack has no resolvable target texture, for example when it was chosen
        // for its explicit colour buffers. A stack of one camera then returns null.
        const Camera* first = m_FirstCameraID != m_LastCameraID ? GetFirstCamera() : nullptr;
        return first ? first->GetTargetTexture() : nullptr;
    }
    case kCameraStackTargetIntermediate:
        // The last camera's result goes to its real destination, where null means it has no target
        // texture. Earlier cameras, and callers passing eyeAware, stay on the stack's shared
        // target.
        if (!eyeAware && IsCurrentCameraLast())
        {
            const Camera* last = GetLastCamera();
            return last ? last->GetTargetTexture() : nullptr;
        }
        return GetCameraTargetOfEye();
    default:
        return GetStereoTargetTexture(m_TargetType, eyeAware);
    }
}

// Types that draw into an existing surface return it and allocate nothing. The others share one
// allocation for the whole stack, so that later cameras draw over the image of earlier ones.
RenderTexture* CameraStackRenderingState::GetOrCreateCameraTarget()
{
    switch (m_TargetType)
    {
    case kCameraStackTargetTexture:
        return GetStackTargetTexture();
    case kCameraStackTargetBackBuffer:
        return nullptr;
    case kCameraStackTargetVREyeTexture:
    {
        const IVRDevice* vr = GetIVRDevice();
        return vr ? vr->GetEyeTextureForEye(m_CurrentEye) : nullptr;
    }
    default:
        break;
    }
    if (!m_CameraTarget.IsAllocated())
    {
        // The description is made once, just before the first allocation, and SubmitToVRDevice
        // reads the same one later.
        if (!m_TextureDescMade)
            BuildCameraTargetDesc();
        m_CameraTarget.Allocate(m_TextureDesc);
    }
    return GetCameraTargetOfEye();
}

// Hands out one pooled texture per kind and keeps it for the life of the stack. A repeated request
// returns the first texture even if size, format or flags differ, so users of a kind have to agree
// on them.
RenderTexture* CameraStackRenderingState::GetTemporaryBuiltinTexture(int32_t kind, int32_t width, int32_t height, uint32_t depthFormat,
                                                                     int32_t colorFormat, uint32_t flags, int32_t samples)
{
    if (kind < 0 || kind >= kCameraStackBuiltinCount || kind == kCameraStackBuiltinBackBuffer)
        return nullptr;
    // GetBuiltinTexture can answer the camera-target kind with the stack's own target while no ID
    // is stored. The ID test keeps that fallback from counting as an already created temporary. If
    // a stored texture no longer resolves, a new one replaces it.
    if (RenderTexture* cached = GetBuiltinTexture(kind); cached && m_BuiltinIDs[kind] != 0)
        return cached;
    // Kept for the error message, which then shows the size the caller passed, such as -1, rather
    // than the eye size put in below.
    const int32_t requestedWidth = width;
    const int32_t requestedHeight = height;
    if (DynamicResolutionApplies())
        flags |= kTempBufferDynamicScale;
    int32_t volumeDepth = 1;
    RenderTextureDesc eye;
    const IVRDevice* vr = GetIVRDevice();
    if (m_TargetType == kCameraStackTargetVRIntermediate && vr && vr->GetEyeTextureDescriptor(eye))
    {
        // Only a size of -1 is replaced; an explicit size stays, even in VR.
        if (width == -1)
            width = ScaleEyeSize(eye.width, m_Stack.target.viewport.width);
        if (height == -1)
            height = ScaleEyeSize(eye.height, m_Stack.target.viewport.height);
        if (eye.dimension == kTexDim2DArray)
        {
            // An eye texture array holds one slice per eye, so the temporary gets two as well and
            // both eyes can be drawn with the same layout.
            volumeDepth = 2;
            flags |= kTempBufferArray;
        }
    }
    RenderBufferManager* pool = GetRenderBufferManager();
    RenderTexture* texture = pool ? pool->GetTempBuffer(width, height, volumeDepth, depthFormat, colorFormat, flags, samples, 0) : nullptr;
    if (!texture)
    {
        LogCameraStackError(Format("Failed to create temporary builtin render texture (type %i size %ix%i color format %i depth format %i)", kind,
                                   requestedWidth, requestedHeight, colorFormat, static_cast<int32_t>(depthFormat)),
                            __LINE__);
        return nullptr;
    }
    // Storing the ID is what makes the next request find the texture and lets ReleaseTextures
    // return it to the pool.
    m_BuiltinIDs[kind] = texture->GetInstanceID();
    return texture;
}

RenderTexture* CameraStackRenderingState::GetBuiltinTexture(int32_t kind) const
{
    if (kind < 0 || kind >= kCameraStackBuiltinCount || kind == kCameraStackBuiltinBackBuffer)
        return nullptr;
    // A stored ID is final here: if its texture is gone the result is null, without falling back
    // to the camera target.
    if (m_BuiltinIDs[kind] != 0)
        return PPtr<RenderTexture>::FromInstanceID(m_BuiltinIDs[kind]).Resolve();
    return kind == kCameraStackBuiltinCameraTarget ? GetCameraTargetOfEye() : nullptr;
}

// May run more than once: the IDs are zeroed and the camera target is tested first, so nothing is
// handed back twice.
void CameraStackRenderingState::ReleaseTextures()
{
    RenderBufferManager* pool = GetRenderBufferManager();
    for (int32_t& id : m_BuiltinIDs)
    {
        // A texture destroyed while the stack rendered is not handed back.
        RenderTexture* texture = id != 0 ? PPtr<RenderTexture>::FromInstanceID(id).Resolve() : nullptr;
        if (texture && pool)
            pool->ReleaseTempBuffer(texture);
        id = 0;
    }
    if (m_CameraTarget.IsAllocated())
        m_CameraTarget.Release();
}

// Passes the finished stack to the VR device, resolves the eyes if needed, and mirrors last so
// that the screen shows the finished image.
void CameraStackRenderingState::SubmitToVRDevice()
{
    // Compares by order, so the enum has to keep the non-VR types below
    // kCameraStackTargetVRIntermediate and the VR types from there on.
    if (m_TargetType < kCameraStackTargetVRIntermediate)
        return;
    IVRDevice* vr = GetIVRDevice();
    if (!vr)
        return;
    // A copy, so that changing the dimension for the device leaves the stored description alone.
    RenderTextureDesc desc = m_TextureDesc;
    if (m_TargetType == kCameraStackTargetVRTextureArray)
        desc.dimension = kTexDim2DArray;
    vr->SubmitCameraStack(desc, GetCurrentCamera(), nullptr);
    // The stack's last camera is done: its eye images reach the device's eye
    // textures (from the stack's own targets when it drew into those), and the
    // screen shows the left eye.
    if (m_TargetType == kCameraStackTargetVRIntermediate && !m_CameraTarget.IsEmpty())
        vr->ResolveStereoTargets(m_CameraTarget, true);
    vr->MirrorToGameView();
}

// True while the stack's first camera is current, the stack has its own or a VR target, and that
// camera's clear flags are 3 or 4, so its own settings leave the colour uncleared. A first camera
// that no longer resolves yields flags 0 and thus false.
bool CameraStackRenderingState::IsFirstCameraClearing() const
{
    if (m_TargetType == kCameraStackTargetTexture || m_TargetType == kCameraStackTargetBackBuffer)
        return false;
    if (m_CurrentCameraID == 0 || m_CurrentCameraID != m_FirstCameraID)
        return false;
    const Camera* first = GetFirstCamera();
    const uint32_t flags = first ? first->GetClearFlags() : 0;
    return flags == kStackClearDepthOnly || flags == kStackClearNothing;
}

Camera* CameraStackRenderingState::GetFirstCamera() const
{
    return ResolveStackCamera(m_FirstCameraID);
}

Camera* CameraStackRenderingState::GetLastCamera() const
{
    return ResolveStackCamera(m_LastCameraID);
}

Camera* CameraStackRenderingState::GetEyeCamera(int32_t eye) const
{
    return eye == 0 || eye == 1 ? ResolveStackCamera(m_EyeCameraIDs[eye]) : nullptr;
}

// Changes this state's record alone; SetupForSingleCamera tells the render manager separately.
void CameraStackRenderingState::SetCurrentCamera(Camera* camera)
{
    m_CurrentCameraID = camera ? camera->GetInstanceID() : 0;
}

Camera* CameraStackRenderingState::GetCurrentCamera() const
{
    return ResolveStackCamera(m_CurrentCameraID);
}

// Replaces the texture but leaves the target type as Setup chose it. Null stores 0, after which
// GetStackTargetTexture returns null.
void CameraStackRenderingState::SetTargetTexture(RenderTexture* texture)
{
    m_TargetTextureID = texture ? texture->GetInstanceID() : 0;
}
