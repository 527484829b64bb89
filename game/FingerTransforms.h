#pragma once
// "Game.dll": moving, turning, scaling and pushing the object that carries
// the component with finger gestures: a world-space drag (and its damped
// variant), a screen-plane drag that keeps the object under the finger (and
// its damped follower), a twist, a pinch, a swipe push of rigid bodies, and a
// timer that destroys its object. Twist, pinch and plane drag act only while
// their required selectable is selected.
#include "game/TouchHub.h"

namespace Game
{
struct FingerDragTranslate : QuarnEngine::KavexBehaviour
{
    QuarnEngine::Camera* Camera;
    KavexBoolean IgnoreIfStartedOverGui;
    int32_t RequiredFingerCount;
    float Distance;
    float Sensitivity;

    void ctor();
    void Translate();
};

struct FingerDragTranslateSmooth : FingerDragTranslate
{
    float Dampening;
    Vector3 RemainingDelta;

    void ctor();
    void Translate();
};

struct FingerRotate : QuarnEngine::KavexBehaviour
{
    KavexBoolean IgnoreIfStartedOverGui;
    int32_t RequiredFingerCount;
    TouchSelectable* RequiredSelectable;
    QuarnEngine::Camera* Camera;
    Vector3 RotateAxis;
    KavexBoolean Relative;

    void ctor();
    void SetUp();
    void UpdateRotation();
    void Rotate(Vector3 screenCentre, float degrees);
};

struct FingerScale : QuarnEngine::KavexBehaviour
{
    KavexBoolean IgnoreIfStartedOverGui;
    int32_t RequiredFingerCount;
    TouchSelectable* RequiredSelectable;
    float WheelSensitivity;
    QuarnEngine::Camera* Camera;
    KavexBoolean Relative;
    KavexBoolean ScaleClamp;
    Vector3 ScaleMin;
    Vector3 ScaleMax;

    void SetUp();
    void UpdateScale();
    void Scale(float scale, Vector2 screenCentre);
};

struct FingerPlaneTranslate : QuarnEngine::KavexBehaviour
{
    KavexBoolean IgnoreIfStartedOverGui;
    int32_t RequiredFingerCount;
    TouchSelectable* RequiredSelectable;
    QuarnEngine::Camera* Camera;

    void ctor();
    void SetUp();
    void UpdateTranslation();
    // Overridable: dispatched to the most derived class's "Translate".
    void Translate(Vector2 screenDelta);

protected:
    // The position that keeps the object's depth with its screen point moved by the delta.
    bool TryMovedPosition(Vector2 screenDelta, Vector3& moved);
};

struct FingerFollow : FingerPlaneTranslate
{
    float Dampening;
    Vector3 RemainingDelta;

    void ctor();
    void Translate(Vector2 screenDelta);
    void Follow();
};

struct FingerSwipeForce : QuarnEngine::KavexBehaviour
{
    float ForceMultiplier;
    KavexBoolean UseRecordedMotion;

    void ctor() { ForceMultiplier = 1.0f; }
    void OnSwipe(Finger* finger);
    void PushFromTransform(Vector3 force);
    void ApplyForce(QuarnEngine::Component* component, Vector3 force);
};

struct DestroyAfterDelay : QuarnEngine::KavexBehaviour
{
    float Seconds;

    void ctor() { Seconds = 1.0f; }
    void Tick();
    void DestroyNow();
};
} // namespace Game
