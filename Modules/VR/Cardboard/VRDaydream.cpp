/*
 * Implements the viewer as a set of callbacks around one heap instance, gDaydream. Create loads
 * the runtime's table, creates the context and writes the callbacks into the VRPluginDevice; from
 * then on the device drives everything through them. At each frame start the main thread predicts
 * a head pose, hands a settings snapshot to the swap chain and takes back what the render thread
 * measured, while render-thread events go straight to the swap chain. Node poses, projections and
 * the distortion mesh are computed on request from the instance's last pose and fields of view.
 * The shutdown event, or a failed initialisation, destroys the context first and the instance
 * after it.
 */
#include "Modules/VR/Cardboard/VRDaydream.h"
#include <bit>
#include <xxhash.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include "Modules/VR/Cardboard/GvrEntries.h"
#include "Modules/VR/Cardboard/VRDaydreamSwapChain.h"
#include "Modules/VR/Splash/VRSplashScreen.h"
#include "Modules/VR/VRDevice.h"
#include "Modules/VR/VRDeviceRegistry.h"
#include "Modules/VR/VRModule.h"
#include "Modules/VR/VRPluginDevice.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/PlatformLayer.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Modules/VRInputRecords.h"
#include "Runtime/Modules/XRInputDeviceDefinition.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr float kRenderScaleOffset = -0.3f;
constexpr int32_t kMirrorModeDistortionMesh = 5;
constexpr int32_t kEventFrameUpdate = 0;
// Nanoseconds, as the runtime's clock counts: 50 ms ahead for the update pose, against 33 ms for
// the frame start pose below, which is taken nearer to display.
constexpr int64_t kPredictionNanoseconds = 50000000;
constexpr int32_t kEventFrameStart = 2;
constexpr int64_t kFrameStartPredictionNanoseconds = 33000000;
constexpr int32_t kEventViewportScale = 4;
constexpr int32_t kEventRenderingStarted = 11;
constexpr int32_t kEventRenderingStopped = 12;
constexpr uint32_t kEyeTextureFlagMultiview = 2;
constexpr uint32_t kEyeTextureModeMultiview = 4;
constexpr int32_t kEventPauseChanged = 17;
constexpr int32_t kEventRecenter = 15;
constexpr int32_t kEventShutdown = 16;

// The whole device lives in this one object, placed in kMemVR memory by Create. It must not move
// while in use, because the snapshot carries a pointer to its table.
struct DaydreamState
{
    // Borrowed from the caller of Create; this code writes into it but does not free it.
    VRPluginDevice* plugin = nullptr;
    GvrFunctionTable table = {};
    // Owned here: created during initialisation and released by DaydreamDestroyContext.
    void* context = nullptr;
    // Half angles in degrees, left eye first, each measured outwards from the view axis and
    // therefore positive on all four sides.
    GvrRect eyeFov[2] = {};
    bool daydream = false;
    // Set when the application resumes and cleared by the first query, so one resume is reported
    // once.
    bool distortionChanged = false;
    // When set, the record's eye texture fields are neither filled at initialisation nor updated
    // at frame start.
    bool xrDisplay = false;
    bool videoLayer = false;
    uint32_t controllerIds[2] = {};
    float trackingOrigin[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GvrMatrix headPose = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    // The main thread's settings for the render thread, handed over at each frame start.
    GvrRenderSettings snapshot;
    DaydreamSwapChain swapChain;
};

// Null before Create and after shutdown. The callbacks can be reached in either state, so they
// test it or go through DaydreamEntry.
DaydreamState* gDaydream = nullptr;

// Answers null both without an instance and for an entry that was not filled. A non-null answer
// therefore also proves that gDaydream exists, which callers rely on when they pass its context.
template <class Function>
Function DaydreamEntry(size_t offset)
{
    return gDaydream ? gDaydream->table.Get<Function>(offset) : nullptr;
}

// The runtime takes the address of the context pointer. The pointer is cleared here as well, even
// when the destroy entry is missing, so a second call does nothing.
void DaydreamDestroyContext(DaydreamState& state)
{
    if (!state.table.loaded || !state.context)
        return;
    if (auto destroy = state.table.Get<gvr::DestroyFn>(kGvrDestroy))
        destroy(&state.context);
    state.context = nullptr;
}

// The instance was built with placement new, so the destructor is called by hand before the memory
// goes back under the same label. The context is not touched here: DaydreamDestroyContext has to
// run first, since it needs the table stored in this object.
void DaydreamFreeInstance()
{
    if (!gDaydream)
        return;
    gDaydream->~DaydreamState();
    FreeMemory(gDaydream, kMemVR);
    gDaydream = nullptr;
}

// Turns a device name into its input id. The same text gives the same id, and a null name gives 0.
uint32_t DaydreamHashName(const char* text)
{
    return text ? XXH32(text, std::strlen(text), VRDaydream::kInputIdSeed) : 0;
}

// The recommended buffer viewports' fields of view, per eye.
void DaydreamReadEyeFieldsOfView(DaydreamState& state)
{
    auto newList = state.table.Get<gvr::NewObjectFn>(kGvrNewViewportList);
    auto fill = state.table.Get<gvr::ContextListFn>(kGvrGetRecommendedViewports);
    auto newViewport = state.table.Get<gvr::NewObjectFn>(kGvrNewViewport);
    auto item = state.table.Get<gvr::ListItemFn>(kGvrGetViewportListItem);
    auto fov = state.table.Get<gvr::ViewportRectFn>(kGvrGetViewportFieldOfView);
    auto destroyViewport = state.table.Get<gvr::DestroyObjectFn>(kGvrDestroyViewport);
    auto destroyList = state.table.Get<gvr::DestroyObjectFn>(kGvrDestroyViewportList);
    // The two destroy entries are left out of this test because the angles can be read without
    // them. If a required entry is missing, eyeFov keeps the values it had, zeros on a new
    // instance.
    if (!newList || !fill || !newViewport || !item || !fov)
        return;
    void* list = newList(state.context);
    fill(state.context, list);
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        // The viewport is only a temporary holder: the list item is copied into it, its angles are
        // read, and it is released before the next eye.
        void* viewport = newViewport(state.context);
        item(list, static_cast<uint64_t>(eye), viewport);
        state.eyeFov[eye] = fov(viewport);
        if (destroyViewport)
            destroyViewport(&viewport);
    }
    if (destroyList)
        destroyList(&list);
}

bool DaydreamCurrentRendererIsGLES()
{
    // The device may be asked for only once it exists; before that the answer is false, the same
    // as for a renderer other than GLES.
    if (!IsGfxDeviceCreated())
        return false;
    const int32_t renderer = GetGfxDevice().GetRenderer();
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x;
}

int32_t DaydreamCurrentAntiAliasing()
{
    const QualitySettings* quality = GetQualitySettings();
    // -1 stands for missing quality settings, which keeps that case apart from a setting of 0.
    return quality ? quality->GetCurrent().antiAliasing : -1;
}

// Asks for the pose the head is expected to have the given number of nanoseconds from now, then
// applies the neck model. If an entry is missing the last pose is kept. The fallback reads
// gDaydream, so callers must already have checked that it exists.
GvrMatrix DaydreamPredictHeadPose(int64_t ahead)
{
    auto now = DaydreamEntry<gvr::NowFn>(kGvrNowNanoseconds);
    auto pose = DaydreamEntry<gvr::HeadPoseFn>(kGvrGetHeadPose);
    auto neck = DaydreamEntry<gvr::NeckModelFn>(kGvrApplyNeckModel);
    if (!now || !pose || !neck)
        return gDaydream->headPose;
    return neck(gDaydream->context, pose(gDaydream->context, now() + ahead), 1.0f);
}

// The frame's settings go to the render thread; what it learnt of the
// render size and the acquired framebuffer comes back into the record.
void DaydreamStartFrame(DaydreamState& state)
{
    GvrRenderSettings& snapshot = state.snapshot;
    snapshot.antiAliasing = DaydreamCurrentAntiAliasing();
    // Both copies take the same prediction, so the pose the render thread receives is the one the
    // node states are derived from.
    state.headPose = snapshot.headPose = DaydreamPredictHeadPose(kFrameStartPredictionNanoseconds);
    snapshot.videoLayer = state.videoLayer;
    state.swapChain.HandOver(snapshot);
    // Cleared once handed over, so the render thread sees each change once.
    snapshot.viewportScaleChanged = false;
    // The settings have been handed over by now; only the way back, into the record's eye
    // textures, is skipped for an XR display.
    if (state.xrDisplay)
        return;
    const GvrRenderResults results = state.swapChain.TakeResults();
    VRPluginDevice& plugin = *state.plugin;
    // Until the render thread has measured them, the values read at
    // initialisation stand: a zero field of view or size would break the eyes.
    if (results.eyeFovKnown)
    {
        state.eyeFov[0] = results.eyeFov[0];
        state.eyeFov[1] = results.eyeFov[1];
    }
    if (results.width != 0)
    {
        plugin.eyeTextures.width = results.width;
        plugin.eyeTextures.height = results.height;
    }
    plugin.frameIndex = static_cast<uint32_t>(results.framebufferIndex);
    // These bits are only ever added here: a later result without multiview leaves them set. With
    // the initial supportedModes of 1 the value becomes 5.
    if (results.multiview)
    {
        plugin.eyeTextures.flags |= kEyeTextureFlagMultiview;
        plugin.eyeTextures.supportedModes |= kEyeTextureModeMultiview;
    }
    // The new width and height are already in the record at this point, so the rebuild is
    // requested after the size it depends on.
    if (results.sizeChanged)
        if (const VRPluginInterface* vr = GetVRPluginInterface(); vr && vr->requestEyeTextureRebuild)
            vr->requestEyeTextureRebuild();
}

// ---- Plug-in entry points (the one instance) ----

void DaydreamOnEvent(int32_t event, uint64_t argument)
{
    if (!gDaydream)
        return;
    switch (event)
    {
        case kEventFrameUpdate:
            // Refreshes only the pose used for node states. The frame start event later replaces
            // it with its shorter prediction.
            gDaydream->headPose = DaydreamPredictHeadPose(kPredictionNanoseconds);
            break;
        case kEventFrameStart:
            DaydreamStartFrame(*gDaydream);
            break;
        case kEventViewportScale:
            // The low 32 bits of the argument are the bits of a float: 0x3F000000 arrives as 0.5.
            // The value waits in the snapshot until the next frame start, so of several changes in
            // between only the last is handed over.
            gDaydream->snapshot.viewportScale = std::bit_cast<float>(static_cast<uint32_t>(argument));
            gDaydream->snapshot.viewportScaleChanged = true;
            break;
        case kEventRenderingStarted:
        case kEventRenderingStopped:
            // The integration class learns whether VR rendering is on.
            NotifyCardboardVREnabled(event == kEventRenderingStarted);
            break;
        case kEventRecenter:
            if (auto recenter = DaydreamEntry<gvr::ContextFn>(kGvrRecenter))
                recenter(gDaydream->context);
            break;
        case kEventShutdown:
            // The order matters: destroying the context reads the table inside the instance, which
            // the next call frees. After this gDaydream is null and later events return at once.
            DaydreamDestroyContext(*gDaydream);
            DaydreamFreeInstance();
            break;
        case kEventPauseChanged:
            // The application came back: the lenses may have changed meanwhile.
            if (argument == 0)
                gDaydream->distortionChanged = true;
            break;
        default:
            break;
    }
}

void DaydreamOnRenderThreadEvent(int32_t event, uint64_t argument, const void* nativeTable)
{
    if (gDaydream)
        gDaydream->swapChain.OnRenderThreadEvent(event, argument, nativeTable);
}

// The eye's framebuffer in the held frame; the native texture goes to the
// address the last argument carries.
uint64_t DaydreamGetEyeFramebuffer(uint32_t eye, uint32_t textureIndex, uint64_t, void*, const void* surface, uint64_t outNativeTexture)
{
    // 0 is the answer when there is no instance to hold a frame.
    if (!gDaydream)
        return 0;
    return gDaydream->swapChain.GetEyeFramebuffer(eye, textureIndex, static_cast<const VREyeSurfaceDescription*>(surface),
                                                  reinterpret_cast<uint64_t*>(static_cast<uintptr_t>(outNativeTexture)));
}

// Computes a times b for matrices stored by rows. Applied to a column vector, b acts first and a
// second.
GvrMatrix MultiplyRowMajor(const GvrMatrix& a, const GvrMatrix& b)
{
    GvrMatrix out = {};
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            for (int32_t k = 0; k < 4; ++k)
                out.m[r][c] += a.m[r][k] * b.m[k][c];
    return out;
}

// The rigid inverse: the rotation transposed, the translation -R^T t.
GvrMatrix RigidInverse(const GvrMatrix& v)
{
    // Valid only for a rotation plus a translation; scale or shear would give a wrong result. With
    // no rotation and a translation of 0.03 along x, the result moves by -0.03. The bottom row is
    // left at 0, 0, 0, 1.
    GvrMatrix out = {};
    for (int32_t r = 0; r < 3; ++r)
    {
        for (int32_t c = 0; c < 3; ++c)
            out.m[r][c] = v.m[c][r];
        for (int32_t k = 0; k < 3; ++k)
            out.m[r][3] -= v.m[k][r] * v.m[k][3];
    }
    out.m[3][3] = 1.0f;
    return out;
}

// A quaternion and its negative describe the same rotation, so b is flipped when the two point
// apart; otherwise the sum could nearly cancel. Normalising the sum gives the rotation midway
// between them. A sum of almost no length, as from zero input, yields the identity.
Quaternionf HalfwayRotation(const Quaternionf& a, Quaternionf b)
{
    if (Dot(a, b) < 0.0f)
        b = b * -1.0f;
    const Quaternionf sum(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
    const float length = std::sqrt(Dot(sum, sum));
    return length > 1e-15f ? sum * (1.0f / length) : Quaternionf(0, 0, 0, 1);
}

void FillNode(VRNodeState& node, const char* name, uint32_t deviceId, int32_t index, const Vector3f& position, const Quaternionf& rotation)
{
    // Clearing the record first zeroes the fields not set below and supplies the name's
    // terminator, because strncpy writes at most one byte less than the array holds.
    std::memset(static_cast<void*>(&node), 0, sizeof(node));
    std::strncpy(node.name, name, sizeof(node.name) - 1);
    node.deviceId = deviceId;
    node.nodeType = index;
    node.availability = 3;
    node.position = position;
    node.rotation = rotation;
    node.tracked = 1;
}

// Fills the first four records in the order left eye, right eye, centre eye, head. With fewer than
// four records, or without the eye entry, nothing is written.
void DaydreamUpdateNodeStates(void* records, int32_t count)
{
    auto eyeFromHead = DaydreamEntry<gvr::EyeFromHeadFn>(kGvrGetEyeFromHead);
    if (!gDaydream || !records || count < 4 || !eyeFromHead)
        return;
    auto* nodes = static_cast<VRNodeState*>(records);
    const uint32_t id = gDaydream->plugin->headDeviceId;
    Vector3f positions[2];
    Quaternionf rotations[2];
    const char* const eyeNames[2] = {"Left Eye", "Right Eye"};
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        // The head pose maps tracking space into head space and the eye matrix maps head space
        // into eye space. Their product is a view matrix, and its inverse is the eye's own pose in
        // tracking space.
        const GvrMatrix pose = RigidInverse(MultiplyRowMajor(eyeFromHead(gDaydream->context, eye), gDaydream->headPose));
        Matrix4x4f engine;
        // Conversion comes after the inversion, because RigidInverse expects the runtime's
        // row-major layout and ConvertMatrix leaves it in column-major order.
        VRDaydream::ConvertMatrix(&pose.m[0][0], engine.GetPtr());
        positions[eye] = engine.GetPosition();
        MatrixToQuaternion(engine, rotations[eye]);
        FillNode(nodes[eye], eyeNames[eye], id, eye, positions[eye], rotations[eye]);
    }
    // The centre is the midpoint of the two eyes, and the head record below receives this same
    // pose rather than one of its own.
    const Vector3f centre = (positions[0] + positions[1]) * 0.5f;
    const Quaternionf centreRotation = HalfwayRotation(rotations[0], rotations[1]);
    FillNode(nodes[2], "Center Eye", id, 2, centre, centreRotation);
    FillNode(nodes[3], "Head", id, 3, centre, centreRotation);
}

// Eyes 0 and 1 are the left and the right; 2 asks for one frustum covering both. For other values
// the result is false and the matrix stays untouched.
bool DaydreamGetProjection(int32_t eye, float* matrix, float nearPlane, float farPlane)
{
    if (!gDaydream || !matrix || eye < 0 || eye > 2)
        return false;
    GvrRect angles = gDaydream->eyeFov[eye == 2 ? 0 : eye];
    if (eye == 2)
    {
        // The wider angle is taken on each side: with left angles of 50 and 40 degrees the
        // combined frustum uses 50. Bottom and top stay those of the left eye.
        angles.left = std::max(gDaydream->eyeFov[0].left, gDaydream->eyeFov[1].left);
        angles.right = std::max(gDaydream->eyeFov[0].right, gDaydream->eyeFov[1].right);
    }
    Matrix4x4f projection;
    // The angles are positive outwards, so left and bottom are negated to become frustum planes.
    // With 45 degrees on the left and a near plane of 0.1, the left plane lies at -0.1.
    projection.SetFrustum(-std::tan(angles.left * kDegreesToRadians) * nearPlane, std::tan(angles.right * kDegreesToRadians) * nearPlane,
                          -std::tan(angles.bottom * kDegreesToRadians) * nearPlane, std::tan(angles.top * kDegreesToRadians) * nearPlane,
                          nearPlane, farPlane);
    std::memcpy(matrix, projection.GetPtr(), sizeof(float) * 16);
    return true;
}

void DaydreamRefreshDeviceInfo(VRPluginDevice* device, uint64_t)
{
    if (!gDaydream || !device)
        return;
    auto vendor = DaydreamEntry<gvr::TextFn>(kGvrGetViewerVendor);
    auto model = DaydreamEntry<gvr::TextFn>(kGvrGetViewerModel);
    const char* vendorText = vendor ? vendor(gDaydream->context) : nullptr;
    const char* modelText = model ? model(gDaydream->context) : nullptr;
    // snprintf keeps the name inside its 64 bytes whatever the runtime answers.
    std::snprintf(device->modelName, sizeof(device->modelName), "%s - %s", vendorText ? vendorText : "", modelText ? modelText : "");
    if (const ScreenManager* screen = GetScreenManagerPtr())
        device->refreshRate = static_cast<float>(screen->GetCurrentResolution().refreshRate);
    // The device keeps a single field of view, so the largest half angle of both eyes is doubled:
    // a largest angle of 45 degrees gives 90.
    float largest = 0.0f;
    for (const GvrRect& eye : gDaydream->eyeFov)
        largest = std::max({largest, eye.left, eye.right, eye.bottom, eye.top});
    device->fieldOfView = 2.0f * largest;
    const float halfFov = std::tan(device->fieldOfView * 0.5f * kDegreesToRadians);
    // Averages the two outer angles, the left eye's left and the right eye's right. Outer angles
    // of 40 degrees and a largest angle of 45 give about 0.84 / 1.0 = 0.84. If all angles are zero
    // the division is avoided and the ratio is 1.
    const float halfWidth = std::tan((gDaydream->eyeFov[0].left + gDaydream->eyeFov[1].right) * 0.5f * kDegreesToRadians);
    device->aspectRatio = halfFov != 0.0f ? halfWidth / halfFov : 1.0f;
}

// Fills a grid of columns by rows vertices. The caller provides two floats per vertex in both
// positions and uvs, and 6 * (columns - 1) * (rows - 1) indices; a 2 by 2 grid needs 8, 8 and 6.
void DaydreamBuildDistortionMesh(int32_t eye, int32_t columns, int32_t rows, float* positions, float* uvs, int32_t* indices)
{
    // Fewer than two columns or rows would make the divisors below zero and leave no cell to draw.
    if (columns < 2 || rows < 2 || !positions || !uvs || !indices)
        return;
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j)
        {
            const int32_t k = i * columns + j;
            const float u = static_cast<float>(j) / static_cast<float>(columns - 1);
            const float v = static_cast<float>(i) / static_cast<float>(rows - 1);
            uvs[2 * k] = u;
            uvs[2 * k + 1] = v;
            // The uv is the regular grid point and the position is where that point must be drawn
            // so that the lens distortion brings it back there.
            VRDaydream::FindUndistortedPoint(eye, u, v, positions[2 * k], positions[2 * k + 1]);
        }
    int32_t n = 0;
    for (int32_t i = 1; i < rows; ++i)
        for (int32_t j = 1; j < columns; ++j)
        {
            const int32_t k = i * columns + j;
            // Here k is the cell's corner with the highest row and column, which is why both loops
            // start at 1. In a 2 by 2 grid k is 3 and the two triangles are 3, 1, 0 and 0, 2, 3.
            const int32_t cell[6] = {k, k - columns, k - columns - 1, k - columns - 1, k - 1, k};
            for (int32_t index : cell)
                indices[n++] = index;
        }
}

// Reading clears the flag, so a caller that gets true has to act on it: the next call answers
// false until another resume.
bool DaydreamTakeDistortionChanged(const void*)
{
    if (!gDaydream || !gDaydream->distortionChanged)
        return false;
    gDaydream->distortionChanged = false;
    return true;
}

// Installed as releaseEyeSurfaceResource: it releases nothing and reports success whatever it is
// given.
bool DaydreamAnswerTrue(uint32_t, uint32_t, uint8_t)
{
    return true;
}

int32_t DaydreamAnswerZero()
{
    return 0;
}

// The device hands over the address of a GVR-form 4x4 matrix.
void DaydreamSetTrackingOrigin(uint64_t matrixAddress)
{
    // The matrix is copied and converted during the call, so its address need not stay valid
    // afterwards. A zero address is ignored.
    const auto* matrix = reinterpret_cast<const float*>(static_cast<uintptr_t>(matrixAddress));
    if (gDaydream && matrix)
        VRDaydream::ConvertMatrix(matrix, gDaydream->trackingOrigin);
}

// "LeftEye - Position" with usage "LeftEyePosition", and its rotation.
void DaydreamAddPoseFeatures(IQuarnXRInputDeviceDefinition& definition, const char* prefix)
{
    const std::pair<const char*, uint32_t> kinds[] = {{"Position", kXRFeatureAxis3D}, {"Rotation", kXRFeatureRotation}};
    for (const auto& [kind, type] : kinds)
    {
        // The longest prefix in use gives "CenterEye - Rotation", 20 characters, which fits. A
        // prefix too long for the buffer would be cut, not overrun it.
        char name[32];
        char usage[32];
        std::snprintf(name, sizeof(name), "%s - %s", prefix, kind);
        std::snprintf(usage, sizeof(usage), "%s%s", prefix, kind);
        definition.AddFeatureWithUsage(name, type, usage);
    }
}

// The headset alone is described; controllers and other ids keep the input's defaults.
void DaydreamDescribeInputDevice(uint32_t deviceId, IQuarnXRInputDeviceDefinition* definition)
{
    if (!gDaydream || !definition)
        return;
    const DaydreamState& state = *gDaydream;
    // Ids are name hashes, so an id that also matches a controller is left undescribed even if it
    // equals the headset's.
    if (deviceId != state.plugin->headDeviceId || deviceId == state.controllerIds[0] || deviceId == state.controllerIds[1])
        return;
    definition->SetName("Daydream HMD");
    definition->SetRole(kXRInputRoleHeadMounted);
    if (auto vendor = DaydreamEntry<gvr::TextFn>(kGvrGetViewerVendor))
        if (const char* text = vendor(state.context))
            definition->SetManufacturer(text);
    definition->AddFeatureWithUsage("TrackingState", kXRFeatureDiscrete, "TrackingState");
    definition->AddFeatureWithUsage("IsTracked", kXRFeatureBinary, "IsTracked");
    // Each prefix adds a position and a rotation, making eight pose features after the two
    // tracking ones.
    for (const char* prefix : {"Device", "LeftEye", "RightEye", "CenterEye"})
        DaydreamAddPoseFeatures(*definition, prefix);
}

// World-locked, two units ahead, fading out over its last 1.5 s; escape quits.
VRSplashScreen* CreateDaydreamSplashScreen(IVRDevice& device)
{
    VRSplashScreenParameters parameters;
    parameters.mode = 0;
    parameters.loadAsync = true;
    // With the fade of 1.5 below, fading begins 3 seconds in.
    parameters.displayTime = 4.5f;
    parameters.distance = 2.0f;
    parameters.fadeTime = 1.5f;
    parameters.skippable = true;
    return NewVRSplashScreen(device, parameters);
}

// ---- Initialisation ----

void DaydreamFillPluginRecord(DaydreamState& state, const PlayerSettings* settings)
{
    VRPluginDevice& plugin = *state.plugin;
    plugin.flag164 = 0;
    plugin.flag165 = state.daydream ? 1 : 0;
    plugin.presentMode = 2;
    plugin.nativeBracketing = 0;
    plugin.tracksEyePoses = plugin.suppliesFieldOfView = plugin.suppliesAspectRatio = plugin.flag181 = 1;
    plugin.updateWhenInactive = 1;
    plugin.renderScaleOffset = kRenderScaleOffset;
    plugin.nativeDevice = state.context;
    plugin.mirrorModeLocked = 1;
    plugin.onEvent = &DaydreamOnEvent;
    plugin.onRenderThreadEvent = &DaydreamOnRenderThreadEvent;
    plugin.createEyeSurfaceResource = &DaydreamGetEyeFramebuffer;
    plugin.updateNodeStates = &DaydreamUpdateNodeStates;
    plugin.refreshDeviceInfo = &DaydreamRefreshDeviceInfo;
    plugin.releaseEyeSurfaceResource = &DaydreamAnswerTrue;
    plugin.getProjection = &DaydreamGetProjection;
    plugin.getDistortionMesh = &DaydreamBuildDistortionMesh;
    plugin.takeDistortionChanged = &DaydreamTakeDistortionChanged;
    plugin.entry440 = &DaydreamAnswerZero;
    plugin.entry504 = &DaydreamSetTrackingOrigin;
    if (!DaydreamCurrentRendererIsGLES())
        plugin.mirrorMode = kMirrorModeDistortionMesh;
    // For an XR display the callbacks above are still installed, but the eye texture description
    // below is left as it was.
    if (state.xrDisplay)
        return;
    const VRSettings* vr = settings ? &settings->m_VRSettings : nullptr;
    const int32_t depthFormat = vr ? (state.daydream ? vr->daydream.depthFormat : vr->cardboard.depthFormat) : 0;
    // Starting value only: DaydreamStartFrame adds the multiview bit once the render thread
    // reports it.
    plugin.eyeTextures.supportedModes = 1;
    plugin.eyeTextures.layouts = state.daydream ? 3 : 1;
    // The conditional applies to the whole && expression: 0 needs settings that ask for a 32-bit
    // buffer, and missing settings give 4.
    plugin.eyeTextures.colorFormat = settings && settings->m_Use32BitDisplayBuffer ? 0 : 4;
    plugin.eyeTextures.flags = 0;
    plugin.eyeTextures.depthFormat = VRDaydream::DepthKeyForFormat(depthFormat);
}

// The steps depend on each other: the table must be filled before the context can be created, and
// the context must exist before the record, the snapshot and the eye angles. On false the caller
// cleans up; nothing is undone here.
bool InitializeDaydreamState(DaydreamState& state)
{
    const VRPluginInterface* vr = GetVRPluginInterface();
    state.xrDisplay = vr && vr->hasXRKinds && vr->hasXRKinds(2);
    if (state.xrDisplay)
        ConsolePrintf("[VRDaydream] XR Display Subsystem Active\n");
    if (!LoadCardboardPlugin(&state.table, "gvr"))
        return false;
    // Set only after the load succeeded, because DaydreamDestroyContext uses this byte to decide
    // whether the table may be called.
    state.table.loaded = 1;
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // The transition view belongs to the cardboard mode and the video layer to the daydream mode,
    // so at most one of the two is on.
    const bool transitionView = !state.daydream && settings && settings->m_VRSettings.cardboard.enableTransitionView;
    state.videoLayer = state.daydream && settings && settings->m_VRSettings.daydream.enableVideoLayer;
    SetCardboardTransitionView(transitionView);
    auto create = state.table.Get<gvr::CreateFn>(kGvrCreate);
    state.context = create ? create() : nullptr;
    if (!state.context)
        return false;
    DaydreamFillPluginRecord(state, settings);
    if (VRDevice* device = GetLegacyVRDevice())
        device->SetSplashFactory(&CreateDaydreamSplashScreen);
    state.plugin->describeInputDevice = &DaydreamDescribeInputDevice;
    // Starts from defaults because Create can run again on an existing instance, whose snapshot
    // would otherwise keep old values.
    state.snapshot = GvrRenderSettings();
    state.snapshot.table = &state.table;
    state.snapshot.context = state.context;
    state.snapshot.daydream = state.daydream;
    DaydreamReadEyeFieldsOfView(state);
    state.snapshot.antiAliasing = DaydreamCurrentAntiAliasing();
    state.snapshot.use32BitDisplayBuffer = settings && settings->m_Use32BitDisplayBuffer;
    state.snapshot.stereoPath = settings && settings->m_StereoRenderingPath != 0;
    state.snapshot.xrDisplay = state.xrDisplay;
    // A first hand-over before any frame start, so the swap chain already has the table and
    // context. The settings it carries must all be set above this line.
    state.swapChain.HandOver(state.snapshot);
    auto model = state.table.Get<gvr::TextFn>(kGvrGetViewerModel);
    // The headset's id comes from the viewer model's name and is 0 if that cannot be read.
    // DaydreamDescribeInputDevice and the node states use this same id.
    state.plugin->headDeviceId = DaydreamHashName(model ? model(state.context) : nullptr);
    return true;
}

// Adapts Create to the definition's one-argument entry point, fixing the mode to cardboard.
bool CreateCardboardDevice(VRPluginDevice* device)
{
    return VRDaydream::Create(device, false);
}
// Presence is not probed: whether the viewer can be used shows only when it is initialised.
bool DaydreamAlwaysPresent()
{
    return true;
}
} // namespace

namespace VRDaydream
{
// On failure no instance remains, so a later call starts afresh. An instance that already exists
// is reused rather than allocated again.
bool Create(VRPluginDevice* device, bool daydream)
{
    if (!device)
        return false;
    if (!gDaydream)
    {
        void* memory = AllocateMemory(sizeof(DaydreamState), alignof(DaydreamState), kMemVR, 0, __FILE__, __LINE__);
        if (!memory)
            return false;
        gDaydream = new (memory) DaydreamState();
    }
    // Both fields must be set before initialisation, which writes through the one and chooses
    // settings by the other.
    gDaydream->plugin = device;
    gDaydream->daydream = daydream;
    if (InitializeDaydreamState(*gDaydream))
    {
        gDaydream->controllerIds[0] = DaydreamHashName("Daydream Controller Right");
        gDaydream->controllerIds[1] = DaydreamHashName("Daydream Controller Left");
        return true;
    }
    DaydreamDestroyContext(*gDaydream);
    DaydreamFreeInstance();
    return false;
}

const char* RegisterCardboardDevice()
{
    RegisterVRPluginInterface();
    VRDeviceDefinition definition;
    // Zeroing provides the terminators for the names below, which strncpy does not add when a text
    // fills its limit, and leaves unset entry points null.
    std::memset(static_cast<void*>(&definition), 0, sizeof(definition));
    std::strncpy(definition.name, "cardboard", kVRNameLength - 1);
    std::strncpy(definition.secondName, "Cardboard", kVRNameLength - 1);
    const char* libraries[] = {"gvr", "libprotobuf-java-nano", "quarngvr"};
    for (int32_t i = 0; i < 3; ++i)
        std::strncpy(definition.libraries[i], libraries[i], kVRNameLength - 1);
    definition.libraryCount = 3;
    definition.capabilities[785 - 784] = true;
    definition.initialize = &CreateCardboardDevice;
    definition.isPresent = &DaydreamAlwaysPresent;
    // The name is returned even if there is no interface table and nothing was registered.
    if (VRPluginInterface* table = GetVRPluginInterface())
        table->registerDeviceDefinition(&definition);
    return "cardboard";
}

// Formats 0, 1 and 2 give keys 2, 1 and 0. A negative format counts as 0, and anything above 2
// gives 3.
uint32_t DepthKeyForFormat(int32_t depthFormat)
{
    return depthFormat > 2 ? 3u : static_cast<uint32_t>(2 - std::max(depthFormat, 0));
}

// Works in the 0 to 1 coordinates of the mesh's uvs. The target itself is the first estimate, and
// it is also the answer when the runtime has no distortion entry.
void FindUndistortedPoint(int32_t eye, float targetX, float targetY, float& x, float& y)
{
    x = targetX;
    y = targetY;
    auto distort = DaydreamEntry<gvr::DistortFn>(kGvrDistortPoint);
    if (!distort)
        return;
    const auto distorted = [&](float px, float py, float& dx, float& dy) {
        // The runtime writes six floats, so the array must not be made smaller, although only the
        // third and fourth are read.
        float out[6] = {};
        distort(gDaydream->context, eye, out, px, py);
        dx = out[2];
        dy = out[3];
    };
    const float cx = targetX - 0.5f;
    const float cy = targetY - 0.5f;
    // The first step is more cautious away from the middle: a target at the centre starts with
    // 0.7, the corner (0, 0) has a squared distance of 0.5 and starts with 0.5.
    const float firstFactor = cx * cx + cy * cy <= 0.1f ? 0.7f : 0.5f;
    float factor[2] = {firstFactor, firstFactor};
    float dx = 0.0f;
    float dy = 0.0f;
    distorted(x, y, dx, dy);
    // A runtime whose distortion never settles is cut off; the last estimate stands.
    for (int32_t step = 0; step < kMaxDistortionSteps; ++step)
    {
        const float error[2] = {targetX - dx, targetY - dy};
        // Compares squared lengths, which avoids a root: the search ends once the distorted
        // estimate lies within 0.001 of the target.
        if (error[0] * error[0] + error[1] * error[1] <= 0.001f * 0.001f)
            return;
        const float move[2] = {error[0] * factor[0], error[1] * factor[1]};
        float nx = 0.0f;
        float ny = 0.0f;
        distorted(x + move[0], y + move[1], nx, ny);
        const float change[2] = {nx - dx, ny - dy};
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            const float relative = change[axis] != 0.0f ? move[axis] / change[axis] : 0.0f;
            // Move over change estimates how far to go per unit of error. A move of 0.1 that
            // shifts the image by 0.2 gives 0.5, damped to 0.35. When the image hardly moved the
            // quotient means nothing, so a small fixed 0.01 is used; the clamp keeps a step from
            // exceeding the error itself.
            factor[axis] = std::fabs(change[axis]) < 1e-8f || std::fabs(relative) < 1e-8f ? 0.01f : std::clamp(0.7f * relative, -1.0f, 1.0f);
        }
        x += move[0];
        y += move[1];
        // The image of the new point is already known, so each step costs a single runtime call.
        dx = nx;
        dy = ny;
    }
}

// The two arrays must not overlap, since elements are written before others are read. Applying the
// function twice restores the input.
void ConvertMatrix(const float in[16], float out[16])
{
    // S·M·S flips the sign of row 2 and column 2 but not of their shared
    // element; the transpose turns the row-major array into column-major.
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
        {
            // A forward translation in in[11] (row 2, column 3) lands negated in out[14], while
            // in[10], where row and column are both 2, keeps its sign.
            const float sign = (r == 2) != (c == 2) ? -1.0f : 1.0f;
            out[c * 4 + r] = sign * in[r * 4 + c];
        }
}

const float* GetTrackingOriginForTests()
{
    return gDaydream ? gDaydream->trackingOrigin : nullptr;
}

// This is the live table, not a copy: entries changed through it are used by the next call. The
// pointer is good only until the instance is freed.
GvrFunctionTable* GetTableForTests()
{
    return gDaydream ? &gDaydream->table : nullptr;
}

bool ExistsForTests()
{
    return gDaydream != nullptr;
}
} // namespace VRDaydream
