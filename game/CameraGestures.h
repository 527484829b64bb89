#pragma once
// "Game.dll": looking around with the fingers. The orbit camera turns drags
// into pitch and yaw of its transform (a camera, or a pivot the camera
// hangs under), slower for a narrower field of view; the pinch zoom turns
// pinches, or the mouse wheel, into the field of view or orthographic size.
// The smooth variants follow the same targets with exponential damping.
#include "game/TouchHub.h"

namespace Game
{
struct TouchOrbitCamera : QuarnEngine::KavexBehaviour
{
    KavexBoolean IgnoreIfStartedOverGui;
    int32_t RequiredFingerCount;
    TouchSelectable* RequiredSelectable;
    QuarnEngine::Camera* Camera;
    float Pitch;
    float PitchSensitivity;
    KavexBoolean PitchClamp;
    float PitchMin;
    float PitchMax;
    float Yaw;
    float YawSensitivity;
    KavexBoolean YawClamp;
    float YawMin;
    float YawMax;

    void ctor();
    void SetUp();
    void Orbit();
    // 1 without a camera or for an orthographic one; else the field of view / 90.
    float GetSensitivity();
    void ApplyRotation() { ApplyRotation(Pitch, Yaw); }
    void ApplyRotation(float pitch, float yaw);
};

struct TouchOrbitCameraSmooth : TouchOrbitCamera
{
    float Dampening;
    float CurrentPitch;
    float CurrentYaw;

    void ctor();
    void CopyTarget();
    void Orbit();
};

struct FingerPinchZoom : QuarnEngine::KavexBehaviour
{
    QuarnEngine::Camera* Camera;
    KavexBoolean IgnoreIfStartedOverGui;
    int32_t RequiredFingerCount;
    float WheelSensitivity;
    float Zoom;
    KavexBoolean ZoomClamp;
    float ZoomMin;
    float ZoomMax;

    void ctor();
    void UpdateZoom();
    void SetZoom(float value);
};

struct FingerPinchZoomSmooth : FingerPinchZoom
{
    float Dampening;
    float CurrentZoom;

    void ctor();
    void CopyTarget();
    void UpdateZoom();
};
} // namespace Game
