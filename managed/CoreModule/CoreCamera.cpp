// QuarnEngine.Camera: each member a thin call of its extern; the eye-less
// overloads pass the mono eye (2), and the camera callbacks fire by name.
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine;

namespace
{
constexpr int32_t kMonoEye = 2;
System::Delegate* gOnPreCull = nullptr;
System::Delegate* gOnPreRender = nullptr;
System::Delegate* gOnPostRender = nullptr;

// One call site per extern: each caches its own bound function.
#define QUARN_CAMERA_GET(Type, name)                                                                    \
    static const KavexInternalCallSite<Type(Camera*)> site(&gKavexClassSlot<Camera>, name, 0);          \
    return site(this)
#define QUARN_CAMERA_SET(Type, name, value)                                                             \
    static const KavexInternalCallSite<void(Camera*, Type)> site(&gKavexClassSlot<Camera>, name, 1);    \
    site(this, value)

using PointConversion = KavexInternalCallSite<void(Camera*, Vector3&, int32_t, Vector3&)>;

void Fire(System::Delegate** field, Camera* camera)
{
    void* arguments[] = {camera};
    CorlibEventRaise(field, arguments);
}

// Camera.CameraCallback: a handler of the pre-cull, pre-render and post-render events.
struct CameraCallback : System::MulticastDelegate
{
    void Invoke(Camera* camera)
    {
        void* arguments[] = {camera};
        CorlibDelegateInvoke(this, arguments);
    }
};

struct CameraMembers : Camera
{
    static void FireOnPreCull(Camera* camera) { Fire(&gOnPreCull, camera); }
    static void FireOnPreRender(Camera* camera) { Fire(&gOnPreRender, camera); }
    static void FireOnPostRender(Camera* camera) { Fire(&gOnPostRender, camera); }
};
} // namespace

float Camera::get_nearClipPlane()
{
    QUARN_CAMERA_GET(float, "get_nearClipPlane");
}

float Camera::get_farClipPlane()
{
    QUARN_CAMERA_GET(float, "get_farClipPlane");
}

float Camera::get_fieldOfView()
{
    QUARN_CAMERA_GET(float, "get_fieldOfView");
}

void Camera::set_fieldOfView(float value)
{
    QUARN_CAMERA_SET(float, "set_fieldOfView", value);
}

void Camera::set_orthographicSize(float value)
{
    QUARN_CAMERA_SET(float, "set_orthographicSize", value);
}

bool Camera::get_orthographic()
{
    QUARN_CAMERA_GET(bool, "get_orthographic");
}

float Camera::get_depth()
{
    QUARN_CAMERA_GET(float, "get_depth");
}

int32_t Camera::get_cullingMask()
{
    QUARN_CAMERA_GET(int32_t, "get_cullingMask");
}

int32_t Camera::get_eventMask()
{
    QUARN_CAMERA_GET(int32_t, "get_eventMask");
}

int32_t Camera::get_clearFlags()
{
    QUARN_CAMERA_GET(int32_t, "get_clearFlags");
}

Rect Camera::get_pixelRect()
{
    static const KavexInternalCallSite<void(Camera*, Rect&)> site(&gKavexClassSlot<Camera>, "get_pixelRect_Injected", 1);
    Rect result{};
    site(this, result);
    return result;
}

Object* Camera::get_targetTexture()
{
    QUARN_CAMERA_GET(Object*, "get_targetTexture");
}

int32_t Camera::get_targetDisplay()
{
    QUARN_CAMERA_GET(int32_t, "get_targetDisplay");
}

Vector3 Camera::WorldToScreenPoint(Vector3 position, int32_t eye)
{
    static const PointConversion site(&gKavexClassSlot<Camera>, "WorldToScreenPoint_Injected", 3);
    Vector3 result{};
    site(this, position, eye, result);
    return result;
}

Vector3 Camera::WorldToScreenPoint(Vector3 position)
{
    return WorldToScreenPoint(position, kMonoEye);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 position, int32_t eye)
{
    static const PointConversion site(&gKavexClassSlot<Camera>, "ScreenToWorldPoint_Injected", 3);
    Vector3 result{};
    site(this, position, eye, result);
    return result;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 position)
{
    return ScreenToWorldPoint(position, kMonoEye);
}

Vector3 Camera::ScreenToViewportPoint(Vector3 position)
{
    static const KavexInternalCallSite<void(Camera*, Vector3&, Vector3&)> site(&gKavexClassSlot<Camera>,
                                                                               "ScreenToViewportPoint_Injected", 2);
    Vector3 result{};
    site(this, position, result);
    return result;
}

Ray Camera::ScreenPointToRay(Vector2 position, int32_t eye)
{
    static const KavexInternalCallSite<void(Camera*, Vector2&, int32_t, Ray&)> site(&gKavexClassSlot<Camera>,
                                                                                    "ScreenPointToRay_Injected", 3);
    Ray result{};
    site(this, position, eye, result);
    return result;
}

Ray Camera::ScreenPointToRay(Vector3 position, int32_t eye)
{
    return ScreenPointToRay(Vector2{position.x, position.y}, eye);
}

Ray Camera::ScreenPointToRay(Vector3 position)
{
    return ScreenPointToRay(position, kMonoEye);
}

Camera* Camera::get_main()
{
    static const KavexInternalCallSite<Camera*()> site(&gKavexClassSlot<Camera>, "get_main", 0);
    return site();
}

int32_t Camera::GetAllCamerasCount()
{
    static const KavexInternalCallSite<int32_t()> site(&gKavexClassSlot<Camera>, "GetAllCamerasCount", 0);
    return site();
}

int32_t Camera::GetAllCameras(KavexArrayOf<Camera*>* cameras)
{
    if (!cameras)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    if (static_cast<int32_t>(cameras->Length()) < GetAllCamerasCount())
        CorlibRaise("ArgumentException", "Passing in an array that is too small to hold all the cameras.");
    static const KavexInternalCallSite<int32_t(KavexArrayOf<Camera*>*)> site(&gKavexClassSlot<Camera>, "GetAllCamerasImpl", 1);
    return site(cameras);
}

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Camera", Camera, Behaviour)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.StaticField("onPreCull", &gOnPreCull, kKavexFieldPublic);
    kx.StaticField("onPreRender", &gOnPreRender, kKavexFieldPublic);
    kx.StaticField("onPostRender", &gOnPostRender, kKavexFieldPublic);
    kx.InternalCall<float()>("get_nearClipPlane");
    kx.InternalCall<float()>("get_farClipPlane");
    kx.InternalCall<float()>("get_fieldOfView");
    kx.InternalCall<void(float)>("set_fieldOfView");
    kx.InternalCall<void(float)>("set_orthographicSize");
    kx.InternalCall<bool()>("get_orthographic");
    kx.InternalCall<float()>("get_depth");
    kx.InternalCall<int32_t()>("get_cullingMask");
    kx.InternalCall<int32_t()>("get_eventMask");
    kx.InternalCall<int32_t()>("get_clearFlags");
    kx.InternalCall<void(Rect&)>("get_pixelRect_Injected");
    kx.InternalCall<Object*()>("get_targetTexture");
    kx.InternalCall<int32_t()>("get_targetDisplay");
    kx.InternalCall<void(Vector3&, int32_t, Vector3&)>("WorldToScreenPoint_Injected");
    kx.InternalCall<void(Vector3&, int32_t, Vector3&)>("ScreenToWorldPoint_Injected");
    kx.InternalCall<void(Vector3&, Vector3&)>("ScreenToViewportPoint_Injected");
    kx.InternalCall<void(Vector2&, int32_t, Ray&)>("ScreenPointToRay_Injected");
    kx.StaticInternalCall<Camera*()>("get_main");
    kx.StaticInternalCall<int32_t()>("GetAllCamerasCount");
    kx.StaticInternalCall<int32_t(KavexArrayOf<Camera*>*)>("GetAllCamerasImpl");
    kx.Method<&Self::get_fieldOfView>("get_fieldOfView");
    kx.Method<&Self::set_fieldOfView>("set_fieldOfView");
    kx.Method<&Self::get_nearClipPlane>("get_nearClipPlane");
    kx.Method<&Self::get_farClipPlane>("get_farClipPlane");
    kx.Method<&Self::set_orthographicSize>("set_orthographicSize");
    kx.Method<&Self::get_orthographic>("get_orthographic");
    kx.Method<&Self::get_depth>("get_depth");
    kx.Method<&Self::get_cullingMask>("get_cullingMask");
    kx.Method<&Self::get_eventMask>("get_eventMask");
    kx.Method<&Self::get_clearFlags>("get_clearFlags");
    kx.Method<&Self::get_pixelRect>("get_pixelRect");
    kx.Method<&Self::get_targetTexture>("get_targetTexture");
    kx.Method<&Self::get_targetDisplay>("get_targetDisplay");
    kx.Method<static_cast<Vector3 (Camera::*)(Vector3, int32_t)>(&Self::WorldToScreenPoint)>("WorldToScreenPoint");
    kx.Method<static_cast<Vector3 (Camera::*)(Vector3)>(&Self::WorldToScreenPoint)>("WorldToScreenPoint");
    kx.Method<static_cast<Vector3 (Camera::*)(Vector3, int32_t)>(&Self::ScreenToWorldPoint)>("ScreenToWorldPoint");
    kx.Method<static_cast<Vector3 (Camera::*)(Vector3)>(&Self::ScreenToWorldPoint)>("ScreenToWorldPoint");
    kx.Method<&Self::ScreenToViewportPoint>("ScreenToViewportPoint");
    kx.Method<static_cast<Ray (Camera::*)(Vector2, int32_t)>(&Self::ScreenPointToRay)>("ScreenPointToRay");
    kx.Method<static_cast<Ray (Camera::*)(Vector3, int32_t)>(&Self::ScreenPointToRay)>("ScreenPointToRay");
    kx.Method<static_cast<Ray (Camera::*)(Vector3)>(&Self::ScreenPointToRay)>("ScreenPointToRay");
    kx.StaticMethod<&Self::get_main>("get_main");
    kx.StaticMethod<&Self::GetAllCamerasCount>("get_allCamerasCount");
    kx.StaticMethod<&Self::GetAllCameras>("GetAllCameras");
    kx.StaticMethod<&CameraMembers::FireOnPreCull>("FireOnPreCull");
    kx.StaticMethod<&CameraMembers::FireOnPreRender>("FireOnPreRender");
    kx.StaticMethod<&CameraMembers::FireOnPostRender>("FireOnPostRender");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "CameraCallback", CameraCallback, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.NestedIn<Camera>();
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
