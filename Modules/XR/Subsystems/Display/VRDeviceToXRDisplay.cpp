/*
 * Answers the engine's legacy stereo rendering questions from the current frame layout of one XR
 * display. Register writes each function of kBridgeEntries into the shim with the display as user
 * data, and the shim's callers then reach the Answer functions, which turn an eye number into a
 * render pass and eye view through SelectEyeView. Textures, viewports, matrices and node poses
 * follow from that choice. Two globals are shared: the eye between AnswerBeginEye and
 * AnswerEndEye, and the display that registered last, which decides whether Unregister may reset
 * the shim.
 */
#include "Modules/XR/Subsystems/Display/VRDeviceToXRDisplay.h"
#include <cmath>
#include "Modules/XR/Shim/VRDeviceShim.h"
#include "Modules/XR/Subsystems/Display/XRDisplaySubsystem.h"
#include "Modules/XR/Subsystems/Display/XRSplashScreen.h"
#include "Modules/XR/Subsystems/Input/XRInputTracking.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DepthBlit.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/StereoRenderTexture.h"
#include "Runtime/Graphics/TextureBlit.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Written by AnswerBeginEye, and set back to -1 by AnswerEndEye and Unregister. There is one value
// for the process, not one per display.
int32_t gCurrentEye = -1;
// The display whose answers the shim holds, null when none.
XRDisplaySubsystem* gBridgedDisplay = nullptr;

// The pointer must be the one Register stored, an XRDisplaySubsystem passed as void*; no check is
// made here.
XRDisplaySubsystem& BridgeDisplay(void* userData)
{
    return *static_cast<XRDisplaySubsystem*>(userData);
}

// Rotates v without building a matrix: with u the vector part of q, t is twice u cross v, and the
// result is v + w * t + u cross t. This holds for unit quaternions. For a quarter turn about z, q
// = (0, 0, 0.7071, 0.7071) and v = (1, 0, 0) give t = (0, 1.414, 0), c = (-1, 0, 0) and the result
// (0, 1, 0).
Vector3f BridgeRotate(const Quaternionf& q, const Vector3f& v)
{
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t(2.0f * (u.y * v.z - u.z * v.y), 2.0f * (u.z * v.x - u.x * v.z), 2.0f * (u.x * v.y - u.y * v.x));
    const Vector3f c(u.y * t.z - u.z * t.y, u.z * t.x - u.x * t.z, u.x * t.y - u.y * t.x);
    return Vector3f(v.x + q.w * t.x + c.x, v.y + q.w * t.y + c.y, v.z + q.w * t.z + c.z);
}

// A quaternion of almost no length, such as one left at zeros, becomes identity instead of causing
// a division by zero.
Quaternionf BridgeNormalized(const Quaternionf& q)
{
    const float lengthSquared = Dot(q, q);
    return lengthSquared > 1e-30f ? q * (1.0f / std::sqrt(lengthSquared)) : Quaternionf::identity;
}

bool BridgeViewportIsWhole(const Rectf& rect, float epsilon)
{
    return std::fabs(rect.x) <= epsilon && std::fabs(rect.y) <= epsilon && std::fabs(rect.width - 1.0f) <= epsilon && std::fabs(rect.height - 1.0f) <= epsilon;
}

// SelectEyeView passes an eye number it does not know straight through as the pass, so the range
// check here keeps the array read in bounds. An id of 0 or less means the pass has no texture.
RenderTexture* BridgePassTexture(const XRDisplaySubsystem& display, int32_t pass)
{
    if (pass < 0 || pass >= kXRMaxRenderPasses)
        return nullptr;
    const int32_t id = display.GetCurrentLayout().renderPasses[pass].textureId;
    return id > 0 ? const_cast<XRDisplaySubsystem&>(display).GetTextureManager().GetTexture(static_cast<uint32_t>(id)) : nullptr;
}

RenderTexture* BridgeEyeTexture(const XRDisplaySubsystem& display, int32_t eye)
{
    int32_t pass = 0;
    VRDeviceToXRDisplay::SelectEyeView(display, eye, pass);
    return BridgePassTexture(display, pass);
}

// The pose relative to the centre eye, unless the provider gives final poses.
void BridgeEyePose(const XRDisplaySubsystem& display, const Vector3f& position, const Quaternionf& rotation, Vector3f& outPosition, Quaternionf& outRotation)
{
    if (display.GetLegacyPoses())
    {
        outPosition = position;
        outRotation = rotation;
        return;
    }
    // The eye's offset is given in the head's own axes, so it is turned by the head's rotation
    // before it is added. With the head at (0, 1.6, 0) and turned half way round about y, an
    // offset of (0.03, 0, 0) lands at (-0.03, 1.6, 0).
    const XRInputTrackingFacade& facade = XRInputTrackingFacade::Get();
    const Vector3f centre = facade.GetLocalPosition(kXRNodeCenterEye);
    const Quaternionf centreRotation = facade.GetLocalRotation(kXRNodeCenterEye);
    outPosition = centre + BridgeRotate(centreRotation, position);
    outRotation = BridgeNormalized(centreRotation * rotation);
}

// The inverse of the pose placed under the camera's parents, third row negated.
Matrix4x4f BridgeViewMatrix(const Camera& camera, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix4x4f world;
    world.SetTR(position, rotation);
    const GameObject* object = camera.GetGameObjectPtr();
    const Transform* transform = object ? object->GetTransformPtr() : nullptr;
    // The walk starts at the camera's parent, since the tracked pose takes the place of the
    // camera's own local transform. Each parent multiplies from the left, so the outermost one is
    // applied last. A camera with no object or no parent keeps the pose as its world matrix.
    for (Transform* parent = transform ? transform->GetParent() : nullptr; parent; parent = parent->GetParent())
    {
        Matrix4x4f local;
        local.SetTRS(parent->GetLocalPosition(), parent->GetLocalRotation(), parent->GetLocalScale());
        Matrix4x4f combined;
        MultiplyMatrices3x4(local, world, combined);
        world = combined;
    }
    Matrix4x4f view;
    InvertAffineMatrix(world, view);
    // View space looks down negative z while the world's forward is positive z: for an identity
    // pose, a point at z = 5 comes out at z = -5.
    for (int column = 0; column < 4; ++column)
        view.Get(2, column) = -view.Get(2, column);
    return view;
}

// ---- The answers (user data: the display) ----

core::string AnswerDeviceName(void* display)
{
    const XRSubsystemDescriptor* descriptor = BridgeDisplay(display).GetDescriptor();
    return descriptor ? descriptor->GetId() : core::string();
}
bool AnswerActive(void* display)
{
    return BridgeDisplay(display).IsRunning();
}
bool AnswerTrue(void*)
{
    return true;
}
// Opens the span that AnswerEndEye closes. The eye number goes to three places, the global here,
// the graphics device when it exists, and the render manager, and they have to agree while the eye
// is drawn.
void AnswerBeginEye(void* display, Camera* camera, int32_t eye, int32_t /*mode*/)
{
    gCurrentEye = eye;
    if (IsGfxDeviceCreated())
        GetGfxDevice().SetStereoActiveEye(eye);
    GetRenderManager().SetCurrentEye(eye);
    int32_t pass = 0;
    const Rectf viewport = VRDeviceToXRDisplay::EffectiveViewport(VRDeviceToXRDisplay::SelectEyeView(BridgeDisplay(display), eye, pass).viewport);
    // A whole viewport is not written, so the camera then keeps the rectangle it already has.
    if (camera && !BridgeViewportIsWhole(viewport, 1e-6f))
        camera->SetNormalizedViewportRect(viewport);
}
void AnswerEndEye(void*, Camera*, int32_t)
{
    // Clears just the number kept here; the graphics device and the render manager are not told.
    gCurrentEye = -1;
}
bool AnswerIsRenderingEye(void*)
{
    return gCurrentEye >= 0;
}
bool AnswerIsDefaultViewport(void* display)
{
    // Outside an eye there is no view to judge, so the answer is no.
    if (gCurrentEye < 0)
        return false;
    int32_t pass = 0;
    const Rectf viewport = VRDeviceToXRDisplay::EffectiveViewport(VRDeviceToXRDisplay::SelectEyeView(BridgeDisplay(display), gCurrentEye, pass).viewport);
    return BridgeViewportIsWhole(viewport, 1e-6f);
}
// Reports eye view 0 of pass 0 whichever eye is being drawn; AnswerAdjustViewport is the one that
// takes an eye.
Rectf AnswerViewportRect(void* display, bool)
{
    return VRDeviceToXRDisplay::EffectiveViewport(BridgeDisplay(display).GetCurrentLayout().renderPasses[0].eyes[0].viewport);
}
// Fills out with the eye's viewport and ignores the rectangle passed in. The answer is true even
// when out is null and nothing was written.
bool AnswerAdjustViewport(void* display, int32_t eye, int32_t, const Rectf*, Rectf* out)
{
    int32_t pass = 0;
    if (out)
        *out = VRDeviceToXRDisplay::EffectiveViewport(VRDeviceToXRDisplay::SelectEyeView(BridgeDisplay(display), eye, pass).viewport);
    return true;
}
// Compares the first two passes without looking at the pass count, so both callers settle the
// one-pass case first.
bool BridgePassesShareCulling(const XRDisplaySubsystem& display)
{
    const XRFrameLayout& layout = display.GetCurrentLayout();
    return layout.renderPasses[0].cullingViewIndex == layout.renderPasses[1].cullingViewIndex;
}
// Two passes that cull with the same view count as single pass here. With noSinglePass at 0,
// culling indices 0 and 0 give true, and 0 and 1 give false.
bool AnswerIsSinglePassLayout(void* display)
{
    const XRDisplaySubsystem& d = BridgeDisplay(display);
    return d.GetCurrentConfig().noSinglePass == 0 && (d.GetRenderPassCount() == 1 || BridgePassesShareCulling(d));
}
// Despite the name this can be true: it is so when there is not exactly one pass and the first two
// cull separately. It does not read noSinglePass, so it is not the plain opposite of
// AnswerIsSinglePassLayout; with that field set and one pass, both are false.
bool AnswerAlwaysFalseB(void* display)
{
    const XRDisplaySubsystem& d = BridgeDisplay(display);
    return d.GetRenderPassCount() != 1 && !BridgePassesShareCulling(d);
}
// Array slices matter only together with multiple eye views: slices alone still give 0, multiple
// views alone give 1, and both give 2. AnswerEyeTextureDescriptor relies on any nonzero value
// meaning that one pass draws both eyes.
int32_t AnswerStereoRenderingPath(void* display)
{
    const uint32_t shape = BridgeDisplay(display).GetFrameShape();
    if (!(shape & kXRFrameShapeMultipleEyeViews))
        return 0;
    return (shape & kXRFrameShapeArraySlices) ? 2 : 1;
}
// Reads the current layout, so the answer can change from frame to frame as pass 0 gains or loses
// its texture.
bool AnswerEyeTexturesWanted(void* display)
{
    return BridgePassTexture(BridgeDisplay(display), 0) != nullptr;
}
RenderTexture* AnswerEyeTexture(void* display, int32_t eye)
{
    return BridgeEyeTexture(BridgeDisplay(display), eye);
}
// This and the width and height answers describe pass 0's texture for both eyes, and give 0 while
// it has none.
int32_t AnswerEyeTextureDimension(void* display)
{
    const RenderTexture* texture = BridgePassTexture(BridgeDisplay(display), 0);
    return texture ? static_cast<int32_t>(texture->GetRenderTextureDesc().dimension) : 0;
}
uint32_t AnswerEyeTextureWidth(void* display)
{
    const RenderTexture* texture = BridgePassTexture(BridgeDisplay(display), 0);
    return texture ? static_cast<uint32_t>(texture->GetRenderTextureDesc().width) : 0;
}
uint32_t AnswerEyeTextureHeight(void* display)
{
    const RenderTexture* texture = BridgePassTexture(BridgeDisplay(display), 0);
    return texture ? static_cast<uint32_t>(texture->GetRenderTextureDesc().height) : 0;
}
// The ratio is that of the whole texture, not of the eye's viewport, and the arguments after the
// display are ignored. A texture of 2000 x 1000 gives 2.0; a missing texture or a zero height
// gives 0, which callers must not divide by.
float AnswerEyeAspectRatio(void* display, const Rectf*, int32_t, int32_t)
{
    const RenderTexture* texture = BridgePassTexture(BridgeDisplay(display), 0);
    if (!texture || texture->GetRenderTextureDesc().height == 0)
        return 0.0f;
    return static_cast<float>(texture->GetRenderTextureDesc().width) / static_cast<float>(texture->GetRenderTextureDesc().height);
}
// Returns true on both paths, so the caller gets a filled description even before pass 0 has a
// texture.
bool AnswerEyeTextureDescriptor(void* display, RenderTextureDesc& desc)
{
    const XRDisplaySubsystem& d = BridgeDisplay(display);
    if (const RenderTexture* texture = BridgePassTexture(d, 0))
    {
        desc = texture->GetRenderTextureDesc();
        // How the frame's eyes share textures, for the cameras' own eye
        // targets: one texture per eye when each eye has a pass of its own,
        // one shared texture when one pass draws both.
        desc.xrUsage = AnswerStereoRenderingPath(display) != 0 ? 2 : (d.GetRenderPassCount() > 1 ? 1 : 0);
        return true;
    }
    // The description's defaults (256 x 256, one sample, format 8, 2D) with flags 130.
    desc = RenderTextureDesc();
    desc.flags = 130;
    return true;
}
// Asks about pass 0's texture alone and lets it speak for both eyes. AnswerResolveStereoTargets
// uses the same answer to decide whether depth is copied.
bool AnswerEyeDepthWanted(void* display)
{
    XRDisplaySubsystem& d = BridgeDisplay(display);
    const int32_t id = d.GetCurrentLayout().renderPasses[0].textureId;
    return id > 0 && d.GetTextureManager().HasOwnDepthBuffer(static_cast<uint32_t>(id));
}
// The eye's pose goes through BridgeEyePose for head tracking, then through BridgeViewMatrix for
// the camera's parents; that order matters because the parents move the tracked space as a whole.
Matrix4x4f AnswerStereoViewMatrix(void* display, const Camera& camera, int32_t eye)
{
    const XRDisplaySubsystem& d = BridgeDisplay(display);
    int32_t pass = 0;
    const XREyeViewDesc& view = VRDeviceToXRDisplay::SelectEyeView(d, eye, pass);
    Vector3f position;
    Quaternionf rotation;
    BridgeEyePose(d, view.position, view.rotation, position, rotation);
    return BridgeViewMatrix(camera, position, rotation);
}
// The shape of the frustum comes from the provider, but the near and far planes are the camera's.
Matrix4x4f AnswerStereoProjectionMatrix(void* display, const Camera& camera, int32_t eye)
{
    int32_t pass = 0;
    return ProjectionToMatrix(VRDeviceToXRDisplay::SelectEyeView(BridgeDisplay(display), eye, pass).projection, camera.GetNear(), camera.GetFar());
}
// Uses the culling view of pass 0, which is separate from the eye views, and takes it through the
// same pose and matrix steps as an eye so that culling and drawing share one space. Any of the
// three outputs may be null and is then skipped.
void AnswerStereoCullingMatrices(void* display, const Camera& camera, Matrix4x4f* view, Matrix4x4f* projection, float* value)
{
    const XRDisplaySubsystem& d = BridgeDisplay(display);
    const XRCullingViewDesc culling = d.GetCullingView(d.GetCurrentLayout().renderPasses[0].cullingViewIndex);
    Vector3f position;
    Quaternionf rotation;
    BridgeEyePose(d, culling.position, culling.rotation, position, rotation);
    if (view)
        *view = BridgeViewMatrix(camera, position, rotation);
    if (projection)
        *projection = ProjectionToMatrix(culling.projection, camera.GetNear(), camera.GetFar());
    if (value)
        *value = static_cast<float>(culling.legacyValue);
}
// The second eye's view: eye view 1 of pass 0 in a single-pass layout, else eye view 0 of pass 1.
const XREyeViewDesc& BridgeSecondEyeView(const XRDisplaySubsystem& display)
{
    int32_t pass = 0;
    return VRDeviceToXRDisplay::SelectEyeView(display, 1, pass);
}
// Gives the provider's positions as they are, without the head pose that BridgeEyePose adds. The
// centre eye is the midpoint: x of -0.032 and 0.032 give 0. Nodes other than the two eyes and the
// centre read as the origin.
Vector3f AnswerNodeLocalPosition(void* display, int32_t node)
{
    const XRDisplaySubsystem& d = BridgeDisplay(display);
    const Vector3f left = d.GetCurrentLayout().renderPasses[0].eyes[0].position;
    const Vector3f right = BridgeSecondEyeView(d).position;
    switch (node)
    {
    case kXRNodeLeftEye: return left;
    case kXRNodeRightEye: return right;
    case kXRNodeCenterEye: return Vector3f((left.x + right.x) * 0.5f, (left.y + right.y) * 0.5f, (left.z + right.z) * 0.5f);
    default: return Vector3f(0, 0, 0);
    }
}
Quaternionf AnswerNodeLocalRotation(void* display, int32_t node)
{
    const XRDisplaySubsystem& d = BridgeDisplay(display);
    const Quaternionf left = d.GetCurrentLayout().renderPasses[0].eyes[0].rotation;
    Quaternionf right = BridgeSecondEyeView(d).rotation;
    switch (node)
    {
    case kXRNodeLeftEye: return BridgeNormalized(left);
    case kXRNodeRightEye: return BridgeNormalized(right);
    case kXRNodeCenterEye:
        // q and -q are the same rotation, so one is flipped when they point apart; otherwise the
        // sum could cancel. Left (0, 1, 0, 0) and right (0, -1, 0, 0) would add to zero and
        // normalize to identity, losing the half turn about y that both stand for.
        if (Dot(left, right) < 0.0f)
            right = right * -1.0f;
        return BridgeNormalized((left + right) * 0.5f);
    default: return Quaternionf::identity;
    }
}
void AnswerMirrorToGameView(void* display)
{
    const XRDisplaySubsystem& d = BridgeDisplay(display);
    RenderTexture* source = BridgePassTexture(d, 0);
    const ScreenManager* screen = GetScreenManagerPtr();
    // Nothing is drawn until there is a source texture, a screen and a device. A screen of height
    // 0 has no aspect to crop to.
    if (!source || !screen || !IsGfxDeviceCreated() || screen->GetHeight() == 0)
        return;
    const RenderTextureDesc& desc = source->GetRenderTextureDesc();
    const Rectf viewport = VRDeviceToXRDisplay::EffectiveViewport(d.GetCurrentLayout().renderPasses[0].eyes[0].viewport);
    const Rectf crop = VRDeviceToXRDisplay::ComputeMirrorCrop(static_cast<float>(desc.width), static_cast<float>(desc.height), viewport,
                                                              static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight()));
    // The crop names the eye's texels as they are: the blit adds no eye scale-offset of its own.
    const bool array = desc.dimension == 5;
    // The source is given by its minimum and maximum corners, so a crop with x 0.25 and width 0.5
    // is sent as 0.25 and 0.75. A texture array needs the blit that reads a slice.
    BlitTextureImmediate(source, Vector2f(crop.x, crop.y), Vector2f(crop.GetXMax(), crop.GetYMax()), nullptr, Vector2f(0.0f, 0.0f),
                         Vector2f(1.0f, 1.0f), array ? kBlitTexArraySlice : kBlitCopy, 0.0f, 0.0f);
}
// Colour resolved into the display's textures, then depth copied where they keep their own.
void AnswerResolveStereoTargets(void* display, const StereoRenderTexture& targets, bool copyColor)
{
    const XRDisplaySubsystem& d = BridgeDisplay(display);
    RenderTexture* left = targets.GetEyeTexture(0);
    RenderTexture* right = targets.GetEyeTexture(1);
    if (copyColor && left)
    {
        if (RenderTexture* destination = BridgeEyeTexture(d, 0))
        {
            RenderTexture::SetActive(left, 0, -1, 0, 0);
            left->ResolveAAInto(destination);
        }
        // When both eyes share one texture, the first resolve has already handled it, so a second
        // is made just for a distinct right texture.
        if (right && right != left)
            if (RenderTexture* destination = BridgeEyeTexture(d, 1))
            {
                RenderTexture::SetActive(right, 0, -1, 0, 0);
                right->ResolveAAInto(destination);
            }
    }
    // The eyes' depth, where the display's textures keep a depth buffer of their own.
    if (!left || !right || !AnswerEyeDepthWanted(display))
        return;
    // Depth does not depend on copyColor: it is copied even when the colour step was skipped,
    // provided both eye targets exist.
    BlitEyeDepths(left, right, BridgeEyeTexture(d, 0), BridgeEyeTexture(d, 1));
}
// The viewport scale and the render scale below are global XR settings, so the display passed in
// plays no part in reading or setting them.
float AnswerRenderViewportScale(void*)
{
    return GetXRRenderViewportScale();
}
void AnswerSetRenderViewportScale(void*, float value)
{
    SetXRRenderViewportScale(value);
}
float AnswerRenderScale(void*)
{
    return GetXRTextureResolutionScale();
}
void AnswerSetRenderScale(void*, float value)
{
    SetXRTextureResolutionScale(value);
}
bool AnswerPluginFlag165(void* display)
{
    return (BridgeDisplay(display).GetCurrentConfig().flags & 1u) != 0;
}
void* AnswerNativeDevice(void* display)
{
    return BridgeDisplay(display).GetDisplayState().nativePointer;
}
// The XR statistics are not kept yet: every statistic reads as missing, 0.
bool AnswerSplashScreenWanted(void*)
{
    return XRSplashScreenControl::IsWanted();
}
void AnswerCreateSplashScreen(void* display)
{
    // Only a display descriptor creates display subsystems.
    const auto* descriptor = static_cast<const XRDisplaySubsystemDescriptor*>(BridgeDisplay(display).GetDescriptor());
    // A display without a descriptor gets a splash screen that is not locked to the world.
    XRSplashScreenControl::Create(descriptor && descriptor->GetFields().splashScreenIsWorldLocked);
}
bool AnswerUpdateSplashScreen(void*)
{
    return XRSplashScreenControl::Step();
}
// Writes 0 as well as returning false, so a caller that ignores the return value still reads a
// defined number.
bool AnswerMissingStatistic(void*, int32_t* out)
{
    if (out)
        *out = 0;
    return false;
}

// One shim slot and its answer, with the signature erased so that functions of different types fit
// in one table.
struct BridgeEntry
{
    int32_t slot;
    void (*function)();
};
// The cast hides a wrong signature from the compiler. Each function must match exactly what the
// shim calls at its slot, since a call through another type is undefined.
#define QUARN_BRIDGE_ENTRY(slot, function) {slot, reinterpret_cast<void (*)()>(&function)}
// Register and Unregister both walk this table, so an entry added here is set and reset with no
// other change. One function may serve several slots, as AnswerTrue and AnswerEyeTexture do.
const BridgeEntry kBridgeEntries[] = {
    QUARN_BRIDGE_ENTRY(71, AnswerDeviceName),
    QUARN_BRIDGE_ENTRY(3, AnswerActive),
    QUARN_BRIDGE_ENTRY(112, AnswerTrue), // GetEnabled
    QUARN_BRIDGE_ENTRY(26, AnswerBeginEye),
    QUARN_BRIDGE_ENTRY(27, AnswerEndEye),
    QUARN_BRIDGE_ENTRY(93, AnswerIsRenderingEye),
    QUARN_BRIDGE_ENTRY(94, AnswerIsDefaultViewport),
    QUARN_BRIDGE_ENTRY(56, AnswerViewportRect),
    QUARN_BRIDGE_ENTRY(37, AnswerAdjustViewport),
    QUARN_BRIDGE_ENTRY(53, AnswerIsSinglePassLayout),
    QUARN_BRIDGE_ENTRY(29, AnswerTrue), // AlwaysFalseA
    QUARN_BRIDGE_ENTRY(30, AnswerAlwaysFalseB),
    QUARN_BRIDGE_ENTRY(131, AnswerStereoRenderingPath),
    QUARN_BRIDGE_ENTRY(31, AnswerEyeTexturesWanted),
    QUARN_BRIDGE_ENTRY(77, AnswerEyeTexture),
    QUARN_BRIDGE_ENTRY(78, AnswerEyeTexture),
    QUARN_BRIDGE_ENTRY(80, AnswerEyeTextureDimension),
    QUARN_BRIDGE_ENTRY(81, AnswerEyeTextureDimension),
    QUARN_BRIDGE_ENTRY(51, AnswerEyeTextureWidth),
    QUARN_BRIDGE_ENTRY(52, AnswerEyeTextureHeight),
    QUARN_BRIDGE_ENTRY(41, AnswerEyeAspectRatio),
    QUARN_BRIDGE_ENTRY(76, AnswerEyeTextureDescriptor),
    QUARN_BRIDGE_ENTRY(99, AnswerEyeDepthWanted),
    QUARN_BRIDGE_ENTRY(32, AnswerStereoViewMatrix),
    QUARN_BRIDGE_ENTRY(33, AnswerStereoProjectionMatrix),
    QUARN_BRIDGE_ENTRY(34, AnswerStereoCullingMatrices),
    QUARN_BRIDGE_ENTRY(59, AnswerNodeLocalPosition),
    QUARN_BRIDGE_ENTRY(60, AnswerNodeLocalRotation),
    QUARN_BRIDGE_ENTRY(79, AnswerMirrorToGameView),
    QUARN_BRIDGE_ENTRY(100, AnswerResolveStereoTargets),
    QUARN_BRIDGE_ENTRY(44, AnswerRenderViewportScale),
    QUARN_BRIDGE_ENTRY(45, AnswerSetRenderViewportScale),
    QUARN_BRIDGE_ENTRY(90, AnswerRenderScale),
    QUARN_BRIDGE_ENTRY(91, AnswerSetRenderScale),
    QUARN_BRIDGE_ENTRY(35, AnswerTrue), // GetPluginFlag164
    QUARN_BRIDGE_ENTRY(36, AnswerPluginFlag165),
    QUARN_BRIDGE_ENTRY(66, AnswerTrue), // DeviceOwnsPause
    QUARN_BRIDGE_ENTRY(109, AnswerNativeDevice),
    QUARN_BRIDGE_ENTRY(122, AnswerMissingStatistic),
    QUARN_BRIDGE_ENTRY(123, AnswerMissingStatistic),
    QUARN_BRIDGE_ENTRY(124, AnswerMissingStatistic),
    QUARN_BRIDGE_ENTRY(62, AnswerSplashScreenWanted),
    QUARN_BRIDGE_ENTRY(63, AnswerCreateSplashScreen),
    QUARN_BRIDGE_ENTRY(64, AnswerUpdateSplashScreen),
};
#undef QUARN_BRIDGE_ENTRY

// Wraps a member function as a plain function over void*, the form the frame lists take. Each Step
// gives a function of its own, so Register and Unregister must name the same one to mean the same
// list entry.
template <void (XRDisplaySubsystem::*Step)()>
void BridgeDisplayStep(void* display)
{
    (static_cast<XRDisplaySubsystem*>(display)->*Step)();
}
} // namespace

namespace VRDeviceToXRDisplay
{
// Calling this again for the same display adds no second list entry. Calling it for another
// display takes over the shim's slots, while the earlier display keeps its place in the frame list
// until its own Unregister.
void Register(XRDisplaySubsystem& display)
{
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    auto* hints = &BridgeDisplayStep<&XRDisplaySubsystem::UpdateFrameHints>;
    if (!lists.frameStarted.IsRegistered(hints, &display))
        lists.frameStarted.Register(hints, &display);
    IVRDeviceShim& shim = GetIVRDeviceShim();
    for (const BridgeEntry& entry : kBridgeEntries)
        shim.SetCallback(VRDeviceShimEntryForSlot(entry.slot), VRDeviceCallback{entry.function, &display});
    gBridgedDisplay = &display;
    // Run once now, so the hints are up to date without waiting for the next frameStarted.
    display.UpdateFrameHints();
}

// If A registers, then B, and A is then removed, A leaves the frame list but the slots stay with
// B.
void Unregister(XRDisplaySubsystem& display)
{
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    lists.frameStarted.Unregister(&BridgeDisplayStep<&XRDisplaySubsystem::UpdateFrameHints>, &display);
    XRSplashScreenControl::Destroy();
    // Another display registered since keeps its answers.
    if (gBridgedDisplay != &display)
        return;
    // The slots still hold this display as user data; they are reset so that no later call reaches
    // it once it is gone.
    IVRDeviceShim& shim = GetIVRDeviceShim();
    for (const BridgeEntry& entry : kBridgeEntries)
        shim.ResetCallback(VRDeviceShimEntryForSlot(entry.slot));
    gBridgedDisplay = nullptr;
    // The display may be removed between AnswerBeginEye and AnswerEndEye, and the eye must not
    // stay set after that.
    gCurrentEye = -1;
}

int32_t GetCurrentEye()
{
    return gCurrentEye;
}

// The result is a reference into the display's layout, or to a static view for an eye out of
// range, so it should be read before the layout changes. With multiple eye views, eye 1 gives pass
// 0 and eyes[1]; without them it gives pass 1 and eyes[0]. Eye -1 writes -1 to pass, which
// BridgePassTexture turns into a null texture.
const XREyeViewDesc& SelectEyeView(const XRDisplaySubsystem& display, int32_t eye, int32_t& pass)
{
    static const XREyeViewDesc kZeroView = {};
    const XRFrameLayout& layout = display.GetCurrentLayout();
    if ((eye == 0 || eye == 1) && (display.GetFrameShape() & kXRFrameShapeMultipleEyeViews))
    {
        pass = 0;
        return layout.renderPasses[0].eyes[eye];
    }
    pass = eye;
    if (eye < 0 || eye >= kXRMaxRenderPasses)
        return kZeroView;
    return layout.renderPasses[eye].eyes[0];
}

// One thin side is enough: a width of 0 with a height of 1 also becomes (0, 0, 1, 1).
Rectf EffectiveViewport(const Rectf& viewport)
{
    return viewport.width <= 1e-5f || viewport.height <= 1e-5f ? Rectf(0, 0, 1, 1) : viewport;
}

Rectf ComputeMirrorCrop(float textureWidth, float textureHeight, const Rectf& viewport, float screenWidth, float screenHeight)
{
    // These values are divisors below, so a zero or negative one returns the viewport uncropped.
    if (textureHeight <= 0 || viewport.height <= 0 || screenHeight <= 0 || screenWidth <= 0)
        return viewport;
    // Above 1 the eye's image is wider than the screen and loses width; otherwise it loses height.
    // The crop stays centred on the viewport. A 1000 x 1000 texture with a whole viewport on a
    // 1920 x 1080 screen gives 0.5625, so the crop is (0, 0.21875, 1, 0.5625). A 2000 x 1000
    // texture on a square screen gives 2, so the crop is (0.25, 0, 0.5, 1).
    const float ratio = (textureWidth * viewport.width) / (textureHeight * viewport.height) / (screenWidth / screenHeight);
    const float centreX = viewport.x + viewport.width * 0.5f;
    const float centreY = viewport.y + viewport.height * 0.5f;
    float width = viewport.width;
    float height = viewport.height;
    if (ratio > 1.0f)
        width = viewport.width / ratio;
    else
        height = viewport.height * ratio;
    return Rectf(centreX - width * 0.5f, centreY - height * 0.5f, width, height);
}
} // namespace VRDeviceToXRDisplay
