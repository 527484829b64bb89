// QuarnEngine.SendMouseEvents: mouse down, drag, up and hover messages to the
// objects that the cameras see under the emulated mouse. Three hit slots: the
// GUI element, the 3D and the 2D physics hit.
#include <cmath>
#include <limits>
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreSystemInfo.h"
#include "managed/InputLegacyModule/InputLegacyModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
constexpr int32_t kHitSlotCount = 3;
// The hit slots after the GUI element's (0): the 3D and the 2D physics hit.
constexpr int32_t kPhysicsHit = 1;
constexpr int32_t kPhysics2DHit = 2;
// The send option that needs no receiver.
constexpr int32_t kDontRequireReceiver = 1;
// Camera clear flags 1 (skybox) and 2 (solid colour): the camera hides what
// earlier cameras drew, so its miss clears their hits.
constexpr int32_t kClearFlagsSkybox = 1;
constexpr int32_t kClearFlagsSolidColor = 2;
constexpr float kZeroVectorSqrDistance = 9.9999994e-11f;

// A destroyed engine object is null to scripts.
bool IsAlive(const Object* object)
{
    return object && object->m_CachedPtr;
}

struct HitInfo
{
    GameObject* target = nullptr;
    Camera* camera = nullptr;

    bool IsSet() const { return IsAlive(target) && IsAlive(camera); }
    bool operator==(const HitInfo& other) const { return target == other.target && camera == other.camera; }
};

struct MouseEventState
{
    bool mouseUsed = false;
    HitInfo lastHits[kHitSlotCount];
    HitInfo mouseDownHits[kHitSlotCount];
    HitInfo currentHits[kHitSlotCount];
    // Kept between frames; a new one when the number of cameras changes.
    KavexArrayOf<Camera*>* cameras = nullptr;
};

// In static storage, which the collector scans: the hits' objects stay alive.
MouseEventState gMouseEvents;

void SendMouseMessage(const HitInfo& hit, const char* message)
{
    static const KavexInternalCallSite<bool(GameObject*, KavexString*, KavexObject*, int32_t)> site(
        &gKavexClassSlot<GameObject>, "SendMessage", 3);
    site(hit.target, KavexStringNew(message), nullptr, kDontRequireReceiver);
}

float ScreenWidth()
{
    static const KavexInternalCallSite<int32_t()> site(&gKavexClassSlot<Screen>, "get_width", 0);
    return static_cast<float>(site());
}

float ScreenHeight()
{
    static const KavexInternalCallSite<int32_t()> site(&gKavexClassSlot<Screen>, "get_height", 0);
    return static_cast<float>(site());
}

KavexArrayOf<Camera*>* FillCameras()
{
    const int32_t count = Camera::GetAllCamerasCount();
    if (!gMouseEvents.cameras || static_cast<int32_t>(gMouseEvents.cameras->Length()) != count)
        KavexGCWriteBarrier(&gMouseEvents.cameras, KavexArrayNew(gKavexClassSlot<Camera>, static_cast<uintptr_t>(count)));
    Camera::GetAllCameras(gMouseEvents.cameras);
    return gMouseEvents.cameras;
}

// The pointer in the camera's display, or false when it is not on that display.
bool PointerOnDisplay(Camera& camera, Vector3 mouse, Vector3& point)
{
    const int32_t display = camera.get_targetDisplay();
    const Vector3 relative = Display::RelativeMouseAt(mouse);
    const float sqrDistance = relative.x * relative.x + relative.y * relative.y + relative.z * relative.z;
    if (sqrDistance < kZeroVectorSqrDistance)
    {
        point = mouse;
        return true;
    }
    if (static_cast<int32_t>(relative.z) != display)
        return false;
    float width = ScreenWidth();
    float height = ScreenHeight();
    KavexArrayOf<Display*>* displays = Display::GetDisplays();
    if (display > 0 && display < static_cast<int32_t>(displays->Length()))
    {
        width = static_cast<float>((*displays)[display]->get_systemWidth());
        height = static_cast<float>((*displays)[display]->get_systemHeight());
    }
    const float u = relative.x / width;
    const float v = relative.y / height;
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
        return false;
    point = relative;
    return true;
}

// A cast's object, or on a miss the hit kept unless the camera hides what is behind it.
void TakeRaycastHit(HitInfo& hit, GameObject* target, Camera& camera, int32_t clearFlags)
{
    if (target)
        hit = HitInfo{target, &camera};
    else if (clearFlags == kClearFlagsSkybox || clearFlags == kClearFlagsSolidColor)
        hit = HitInfo();
}

// Later cameras overwrite what earlier ones found.
void HitTestCamera(Camera* camera, Vector3 mouse, bool skipRenderTextureCameras)
{
    if (!IsAlive(camera))
        return;
    if (skipRenderTextureCameras && IsAlive(camera->get_targetTexture()))
        return;
    Vector3 point;
    if (!PointerOnDisplay(*camera, mouse, point) || !camera->get_pixelRect().Contains(point))
        return;
    // GUI elements are hit-tested by a camera's GUI layer; no camera has one
    // in this build, so the GUI element hit stays empty.
    const int32_t eventMask = camera->get_eventMask();
    if (eventMask == 0)
        return;
    const Ray ray = camera->ScreenPointToRay(point);
    const float directionZ = ray.get_direction().z;
    const float distance = Mathf::Approximately(0.0f, directionZ)
                               ? std::numeric_limits<float>::infinity()
                               : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / directionZ);
    const int32_t mask = camera->get_cullingMask() & eventMask;
    const int32_t clearFlags = camera->get_clearFlags();
    TakeRaycastHit(gMouseEvents.currentHits[kPhysicsHit], CameraRaycastHelper::RaycastTry(camera, ray, distance, mask), *camera,
                   clearFlags);
    TakeRaycastHit(gMouseEvents.currentHits[kPhysics2DHit], CameraRaycastHelper::RaycastTry2D(camera, ray, distance, mask), *camera,
                   clearFlags);
}

void SendEvents(int32_t slot, const HitInfo& hit)
{
    const bool down = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    HitInfo& mouseDown = gMouseEvents.mouseDownHits[slot];
    if (down)
    {
        if (hit.IsSet())
        {
            mouseDown = hit;
            SendMouseMessage(hit, "OnMouseDown");
        }
    }
    else if (held)
    {
        if (mouseDown.IsSet())
            SendMouseMessage(mouseDown, "OnMouseDrag");
    }
    else if (mouseDown.IsSet())
    {
        if (hit == mouseDown)
            SendMouseMessage(mouseDown, "OnMouseUpAsButton");
        SendMouseMessage(mouseDown, "OnMouseUp");
        mouseDown = HitInfo();
    }

    HitInfo& last = gMouseEvents.lastHits[slot];
    if (!(hit == last))
    {
        if (last.IsSet())
            SendMouseMessage(last, "OnMouseExit");
        if (hit.IsSet())
        {
            SendMouseMessage(hit, "OnMouseEnter");
            SendMouseMessage(hit, "OnMouseOver");
        }
    }
    else if (hit.IsSet())
        SendMouseMessage(hit, "OnMouseOver");
    last = hit;
}
} // namespace

void SendMouseEvents::SetMouseMoved()
{
    gMouseEvents.mouseUsed = true;
}

void SendMouseEvents::DoSendMouseEvents(int32_t skipRTCameras)
{
    const Vector3 mouse = Input::get_mousePosition();
    KavexArrayOf<Camera*>* cameras = FillCameras();
    for (HitInfo& hit : gMouseEvents.currentHits)
        hit = HitInfo();
    // The GUI took the mouse this frame: nothing is under the pointer.
    if (!gMouseEvents.mouseUsed)
        for (uintptr_t i = 0; i < cameras->Length(); ++i)
            HitTestCamera((*cameras)[i], mouse, skipRTCameras != 0);
    for (int32_t slot = 0; slot < kHitSlotCount; ++slot)
        SendEvents(slot, gMouseEvents.currentHits[slot]);
    gMouseEvents.mouseUsed = false;
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kInputLegacyModuleImage, "QuarnEngine", "SendMouseEvents", SendMouseEvents, KavexObject)
    kx.Flags(kKavexClassSealed);
    kx.StaticMethod<&Self::SetMouseMoved>("SetMouseMoved");
    kx.StaticMethod<&Self::DoSendMouseEvents>("DoSendMouseEvents");
KX_END()
