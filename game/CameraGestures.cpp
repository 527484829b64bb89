/*
 * Turns finger drags into a pitch and yaw on the object's own transform, and pinches into a
 * camera's field of view or orthographic size. The per-frame methods add the gesture to a stored
 * target (Pitch and Yaw, or Zoom), clamp that target if asked and apply it. The smooth variants
 * run this base step first, then move separate Current values towards the target and apply those
 * over it. Their start methods copy the target, so the view does not sweep in from zero.
 */
#include "game/CameraGestures.h"
#include "game/FingerGestures.h"
#include "game/GameController.h"
#include "game/TouchCalls.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
using QuarnEngine::Mathf;

// ---- Orbit ----
void TouchOrbitCamera::ctor()
{
    IgnoreIfStartedOverGui = KavexBoolean::From(true);
    PitchSensitivity = 0.25f;
    PitchClamp = KavexBoolean::From(true);
    PitchMin = -90.0f;
    PitchMax = 90.0f;
    YawSensitivity = 0.25f;
    // These limits count only while YawClamp is on, and unlike PitchClamp it is not turned on
    // here.
    YawMin = -45.0f;
    YawMax = 45.0f;
}

void TouchOrbitCamera::SetUp()
{
    // Only the object's own components: no fallback to the main camera here.
    if (!IsAlive(RequiredSelectable))
        KavexGCWriteBarrier(&RequiredSelectable, QuarnEngine::GetComponent<TouchSelectable>(this));
    if (!IsAlive(Camera))
        KavexGCWriteBarrier(&Camera, QuarnEngine::GetComponent<QuarnEngine::Camera>(this));
}

void TouchOrbitCamera::Orbit()
{
    // While the required selectable exists but is not selected, drags are ignored. The stored
    // angles are still written, so a Pitch or Yaw set from outside shows.
    if (IsAlive(RequiredSelectable) && !RequiredSelectable->IsSelected())
    {
        ApplyRotation();
        return;
    }
    TouchObjectList* fingers =
        TouchHub::GetActiveFingers(static_cast<bool>(IgnoreIfStartedOverGui), RequiredFingerCount, nullptr);
    const Vector2 delta = FingerGestures::GetScaledDeltaOf(fingers);
    // At a field of view of 60 the factor is 60 / 90 = 0.667, so with a PitchSensitivity of 0.25 a
    // scaled drag of 30 upwards adds 0.667 * 30 * 0.25 = 5 to Pitch.
    const float sensitivity = GetSensitivity();
    // Dragging up raises the pitch; dragging right lowers the yaw.
    Pitch += sensitivity * (delta.y * PitchSensitivity);
    // Clamps the stored angle, so a drag past the limit builds up no excess that must be dragged
    // back first.
    if (static_cast<bool>(PitchClamp))
        Pitch = Mathf::Clamp(Pitch, PitchMin, PitchMax);
    Yaw -= sensitivity * (delta.x * YawSensitivity);
    if (static_cast<bool>(YawClamp))
        Yaw = Mathf::Clamp(Yaw, YawMin, YawMax);
    ApplyRotation();
}

float TouchOrbitCamera::GetSensitivity()
{
    if (!IsAlive(Camera) || Camera->get_orthographic())
        return 1.0f;
    return Camera->get_fieldOfView() / 90.0f;
}

void TouchOrbitCamera::ApplyRotation(float pitch, float yaw)
{
    // A local rotation, relative to any parent; roll is reset to 0 on each call.
    QuarnEngine::Api(TransformOfComponent(this))->set_localRotation(QuarnEngine::Quaternion::Euler(pitch, yaw, 0.0f));
}

void TouchOrbitCameraSmooth::ctor()
{
    TouchOrbitCamera::ctor();
    Dampening = 3.0f;
}

void TouchOrbitCameraSmooth::CopyTarget()
{
    // The base's start too: scenes that leave the camera unset get their own.
    SetUp();
    CurrentPitch = Pitch;
    CurrentYaw = Yaw;
}

void TouchOrbitCameraSmooth::Orbit()
{
    // The base call writes the target rotation, which the last line here replaces with the damped
    // one, so it has to come first. Damping also goes on when the base returns early for an
    // unselected object.
    TouchOrbitCamera::Orbit();
    const float t = TouchHub::GetDampenFactor(Dampening, DeltaTime());
    CurrentPitch = Mathf::Lerp(CurrentPitch, Pitch, t);
    CurrentYaw = Mathf::Lerp(CurrentYaw, Yaw, t);
    ApplyRotation(CurrentPitch, CurrentYaw);
}

// ---- Pinch zoom ----
void FingerPinchZoom::ctor()
{
    IgnoreIfStartedOverGui = KavexBoolean::From(true);
    Zoom = 50.0f;
    ZoomMin = 10.0f;
    ZoomMax = 60.0f;
}

void FingerPinchZoom::UpdateZoom()
{
    // Zoom is scaled, not added to: fingers moving from 100 to 125 apart give a ratio of 0.8, so
    // 50 becomes 40.
    TouchObjectList* fingers =
        TouchHub::GetActiveFingers(static_cast<bool>(IgnoreIfStartedOverGui), RequiredFingerCount, nullptr);
    // Last spread over current spread: spreading the fingers zooms in.
    Zoom *= FingerGestures::GetPinchRatioOf(fingers, WheelSensitivity);
    if (static_cast<bool>(ZoomClamp))
        Zoom = Mathf::Clamp(Zoom, ZoomMin, ZoomMax);
    SetZoom(Zoom);
}

void FingerPinchZoom::SetZoom(float value)
{
    QuarnEngine::Camera* camera = TouchHub::GetCamera(Camera, GameObjectOf(this));
    if (!camera)
        return;
    if (camera->get_orthographic())
        camera->set_orthographicSize(value);
    else
        camera->set_fieldOfView(value);
}

void FingerPinchZoomSmooth::ctor()
{
    FingerPinchZoom::ctor();
    Dampening = 10.0f;
}

void FingerPinchZoomSmooth::CopyTarget()
{
    CurrentZoom = Zoom;
}

void FingerPinchZoomSmooth::UpdateZoom()
{
    FingerPinchZoom::UpdateZoom();
    CurrentZoom = Mathf::Lerp(CurrentZoom, Zoom, TouchHub::GetDampenFactor(Dampening, DeltaTime()));
    SetZoom(CurrentZoom);
}
} // namespace Game

using namespace Game;

KX_CLASS(kGameImage, "Game", "TouchOrbitCamera", TouchOrbitCamera, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(IgnoreIfStartedOverGui)
    KX_FIELD(RequiredFingerCount)
    KX_FIELD(RequiredSelectable)
    KX_FIELD(Camera)
    KX_FIELD(Pitch)
    KX_FIELD(PitchSensitivity)
    KX_FIELD(PitchClamp)
    KX_FIELD(PitchMin)
    KX_FIELD(PitchMax)
    KX_FIELD(Yaw)
    KX_FIELD(YawSensitivity)
    KX_FIELD(YawClamp)
    KX_FIELD(YawMin)
    KX_FIELD(YawMax)
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::SetUp>("Start");
    kx.Method<&Self::Orbit>("Update");
    KX_METHOD(GetSensitivity)
KX_END()

KX_CLASS(kGameImage, "Game", "TouchOrbitCameraSmooth", TouchOrbitCameraSmooth, TouchOrbitCamera)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(Dampening)
    KX_FIELD(CurrentPitch)
    KX_FIELD(CurrentYaw)
    kx.Method<&Self::ctor>(".ctor");
    // The C++ methods are not virtual; registering the base's names again is what makes Start and
    // Update reach the smooth versions.
    kx.Method<&Self::CopyTarget>("Start");
    kx.Method<&Self::Orbit>("Update");
KX_END()

KX_CLASS(kGameImage, "Game", "FingerPinchZoom", FingerPinchZoom, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(Camera)
    KX_FIELD(IgnoreIfStartedOverGui)
    KX_FIELD(RequiredFingerCount)
    KX_FIELD(WheelSensitivity)
    KX_FIELD(Zoom)
    KX_FIELD(ZoomClamp)
    KX_FIELD(ZoomMin)
    KX_FIELD(ZoomMax)
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::UpdateZoom>("Update");
    KX_METHOD(SetZoom)
KX_END()

KX_CLASS(kGameImage, "Game", "FingerPinchZoomSmooth", FingerPinchZoomSmooth, FingerPinchZoom)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(Dampening)
    KX_FIELD(CurrentZoom)
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::CopyTarget>("Start");
    kx.Method<&Self::UpdateZoom>("Update");
KX_END()
