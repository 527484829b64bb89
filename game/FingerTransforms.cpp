/*
 * Turns finger gestures into changes to the transform of the object that carries the component.
 * The drag, twist and pinch behaviours share one path, run once per frame: pick the fingers
 * through TouchHub, measure them with FingerGestures, then write position, rotation or scale. The
 * damped variants store the movement in RemainingDelta and pay it out over later frames. The plane
 * drag reaches its Translate step by a lookup by name, so the follower can replace that step
 * alone. The swipe push instead waits to be called with a finger, and the registrations at the end
 * tie the per-frame methods to their engine names.
 */
#include "game/FingerTransforms.h"
#include "game/FingerGestures.h"
#include "game/GameController.h"
#include "game/SelectionCalls.h"
#include "game/TouchCalls.h"
#include "game/TouchPhysicsQueries.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
using QuarnEngine::Mathf;
using QuarnEngine::Quaternion;

namespace
{
QuarnEngine::TransformApi* OwnTransform(QuarnEngine::Component* component)
{
    return QuarnEngine::Api(TransformOfComponent(component));
}

// The selectable on the component's own object, when the scene left it unset.
void TakeOwnSelectable(QuarnEngine::Component* component, TouchSelectable** slot)
{
    // The store goes through the write barrier so that the garbage collector learns of the new
    // reference. If the object has no selectable either, the slot still fails IsAlive and HeldBack
    // then lets the gesture run ungated.
    if (!IsAlive(*slot))
        KavexGCWriteBarrier(slot, QuarnEngine::GetComponent<TouchSelectable>(component));
}

// The gate of the selection-bound gestures: an unselected required selectable stops them.
bool HeldBack(TouchSelectable* required)
{
    // Without a live selectable there is nothing to wait for, so the gesture acts on whatever
    // fingers TouchHub returns.
    return IsAlive(required) && !required->IsSelected();
}
} // namespace

// ---- World drag ----
void FingerDragTranslate::ctor()
{
    IgnoreIfStartedOverGui = KavexBoolean::From(true);
    Distance = 1.0f;
    Sensitivity = 1.0f;
}

void FingerDragTranslate::Translate()
{
    // The drag needs a camera to turn screen movement into world movement; without one the object
    // stays where it is for this frame.
    QuarnEngine::Camera* camera = TouchHub::GetCamera(Camera, GameObjectOf(this));
    if (!camera)
        return;
    TouchObjectList* fingers =
        TouchHub::GetActiveFingers(static_cast<bool>(IgnoreIfStartedOverGui), RequiredFingerCount, nullptr);
    // Starts at zero, so the object stays put if the call leaves the delta alone. With Sensitivity
    // 2, a world delta of (0.5, 0, 0) moves the object by (-1, 0, 0).
    Vector3 delta(0.0f, 0.0f, 0.0f);
    FingerGestures::TryGetWorldDelta(fingers, Distance, camera, delta);
    // Against the fingers: a camera carrying this pans so the world follows them.
    QuarnEngine::TransformApi* transform = OwnTransform(this);
    transform->set_position(transform->get_position() - delta * Sensitivity);
}

void FingerDragTranslateSmooth::ctor()
{
    // The ctor methods are ordinary functions and do not chain by themselves: without this call
    // Distance, Sensitivity and the GUI filter would miss their defaults.
    FingerDragTranslate::ctor();
    Dampening = 10.0f;
}

// Lets the undamped drag move the object in full, measures that step, then puts the object back at
// its old place plus only the share due this frame. RemainingDelta is the movement still owed. If
// 10 units are dragged with nothing owed and the factor is 0.25, next becomes 7.5 and the object
// ends 2.5 from where it began; later frames pay out the 7.5 even when the fingers rest.
void FingerDragTranslateSmooth::Translate()
{
    QuarnEngine::TransformApi* transform = OwnTransform(this);
    // Has to be read before the base call, which overwrites the position. Both readings are local,
    // so the owed movement is kept in the parent's frame, unlike the world position the base
    // writes.
    const Vector3 old = transform->get_localPosition();
    FingerDragTranslate::Translate();
    RemainingDelta = RemainingDelta + (transform->get_localPosition() - old);
    const float t = TouchHub::GetDampenFactor(Dampening, DeltaTime());
    const Vector3 next = Vector3::Lerp(RemainingDelta, Vector3(0.0f, 0.0f, 0.0f), t);
    transform->set_localPosition(old + RemainingDelta - next);
    RemainingDelta = next;
}

// ---- Twist ----
void FingerRotate::ctor()
{
    // The z axis, which for an unrotated object turns it within the x-y plane. Only the
    // non-relative branch of Rotate uses it.
    RotateAxis = Vector3(0.0f, 0.0f, 1.0f);
}

void FingerRotate::SetUp()
{
    TakeOwnSelectable(this, &RequiredSelectable);
}

void FingerRotate::UpdateRotation()
{
    if (HeldBack(RequiredSelectable))
        return;
    TouchObjectList* fingers =
        TouchHub::GetActiveFingers(static_cast<bool>(IgnoreIfStartedOverGui), RequiredFingerCount, nullptr);
    // The centre and the twist come from the same finger list, so the pivot belongs to the fingers
    // that made the turn.
    const Vector2 centre = FingerGestures::GetScreenCenterOf(fingers);
    Rotate(Vector3(centre.x, centre.y, 0.0f), FingerGestures::GetTwistDegreesOf(fingers));
}

// Has two modes. Relative turns the object about the point under the fingers, along the camera's
// forward axis, so its position can change as well as its rotation. Otherwise it spins in place
// about RotateAxis and the screen centre is ignored. A relative turn without a camera does nothing
// and does not fall back to the axis.
void FingerRotate::Rotate(Vector3 screenCentre, float degrees)
{
    QuarnEngine::TransformApi* transform = OwnTransform(this);
    if (static_cast<bool>(Relative))
    {
        QuarnEngine::Camera* camera = TouchHub::GetCamera(Camera, GameObjectOf(this));
        if (!camera)
            return;
        const Vector3 point = camera->ScreenToWorldPoint(Vector3(screenCentre.x, screenCentre.y, 0.0f));
        transform->RotateAround(point, OwnTransform(camera)->get_forward(), degrees);
        return;
    }
    // The axis is taken in the object's own frame.
    transform->set_rotation(transform->get_rotation() * Quaternion::AngleAxis(degrees, RotateAxis));
}

// ---- Pinch ----
void FingerScale::SetUp()
{
    TakeOwnSelectable(this, &RequiredSelectable);
}

void FingerScale::UpdateScale()
{
    if (HeldBack(RequiredSelectable))
        return;
    TouchObjectList* fingers =
        TouchHub::GetActiveFingers(static_cast<bool>(IgnoreIfStartedOverGui), RequiredFingerCount, nullptr);
    // The result is a factor and not a difference: 1 leaves the size alone, 1.1 makes the object a
    // tenth larger.
    const float scale = FingerGestures::GetPinchScaleOf(fingers, WheelSensitivity);
    Scale(scale, FingerGestures::GetScreenCenterOf(fingers));
}

// Multiplies the current local scale by the factor, so successive frames compound: two calls with
// 1.5 give 2.25 times the size. Relative mode also moves the object so that the point between the
// fingers stays in place on screen. It needs a camera for that; without one the scale is not
// multiplied, though the clamp below still applies.
void FingerScale::Scale(float scale, Vector2 screenCentre)
{
    // Fingers that meet in one point give 0: nothing changes.
    if (scale <= 0.0f)
        return;
    QuarnEngine::TransformApi* transform = OwnTransform(this);
    Vector3 s = transform->get_localScale();
    if (static_cast<bool>(Relative))
    {
        if (QuarnEngine::Camera* camera = TouchHub::GetCamera(Camera, GameObjectOf(this)))
        {
            // The z of the screen point is the object's depth. It is left alone while x and y
            // change, so the conversion back returns a position at the same distance from the
            // camera.
            Vector3 p = camera->WorldToScreenPoint(transform->get_position());
            // Stretches the distance from the pinch centre by the same factor as the size. With
            // the centre at 100, the object at 130 and a scale of 2, it moves to 160.
            p.x = screenCentre.x + (p.x - screenCentre.x) * scale;
            p.y = screenCentre.y + (p.y - screenCentre.y) * scale;
            transform->set_position(camera->ScreenToWorldPoint(p));
            s = s * scale;
        }
    }
    else
    {
        s = s * scale;
    }
    if (static_cast<bool>(ScaleClamp))
    {
        // Each axis has its own limits, so an object can lose its proportions here. For a scale of
        // (3, 1, 1) and a maximum of 2 on each axis, x becomes 2 and the others keep 1.
        s.x = Mathf::Clamp(s.x, ScaleMin.x, ScaleMax.x);
        s.y = Mathf::Clamp(s.y, ScaleMin.y, ScaleMax.y);
        s.z = Mathf::Clamp(s.z, ScaleMin.z, ScaleMax.z);
    }
    transform->set_localScale(s);
}

// ---- Screen-plane drag ----
void FingerPlaneTranslate::ctor()
{
    IgnoreIfStartedOverGui = KavexBoolean::From(true);
}

void FingerPlaneTranslate::SetUp()
{
    TakeOwnSelectable(this, &RequiredSelectable);
}

// Measures the screen movement and hands it to the most derived Translate. A direct C++ call would
// bind to this class's version, since the method is not virtual in C++, and FingerFollow would
// then jump instead of easing.
void FingerPlaneTranslate::UpdateTranslation()
{
    if (HeldBack(RequiredSelectable))
        return;
    // The selecting finger alone when there is one: the object follows only it.
    TouchObjectList* fingers = TouchHub::GetActiveFingers(static_cast<bool>(IgnoreIfStartedOverGui), RequiredFingerCount,
                                                          RequiredSelectable);
    Vector2 delta = FingerGestures::GetScreenDeltaOf(fingers);
    // Looked up once and kept for later frames. The name and the argument count must match the
    // registration below, so a rename has to be made in both places.
    static KavexMethod* const translate = DeclaredMethod(gKavexClassSlot<FingerPlaneTranslate>, "Translate", 1);
    // The argument is passed by address, so delta has to outlive the call; it does, being a local
    // of this method.
    void* arguments[] = {&delta};
    CallOverride(this, translate, arguments);
}

// Goes to screen space, shifts x and y by the delta and comes back. Depth is kept, so the object
// follows the finger at its own distance from the camera. When it returns false, moved has not
// been written and must not be used.
bool FingerPlaneTranslate::TryMovedPosition(Vector2 screenDelta, Vector3& moved)
{
    QuarnEngine::Camera* camera = TouchHub::GetCamera(Camera, GameObjectOf(this));
    if (!camera)
        return false;
    Vector3 p = camera->WorldToScreenPoint(OwnTransform(this)->get_position());
    p.x += screenDelta.x;
    p.y += screenDelta.y;
    moved = camera->ScreenToWorldPoint(p);
    return true;
}

void FingerPlaneTranslate::Translate(Vector2 screenDelta)
{
    Vector3 moved;
    if (TryMovedPosition(screenDelta, moved))
        OwnTransform(this)->set_position(moved);
}

void FingerFollow::ctor()
{
    FingerPlaneTranslate::ctor();
    Dampening = 10.0f;
}

// Does not move the object: it adds the step the plain drag would have made to the debt that
// Follow pays off. That step is measured from the current position, so new drags add to what is
// still owed.
void FingerFollow::Translate(Vector2 screenDelta)
{
    Vector3 moved;
    if (TryMovedPosition(screenDelta, moved))
        RemainingDelta = RemainingDelta + (moved - OwnTransform(this)->get_position());
}

// Moves the object by the part of RemainingDelta that it takes off, so position plus
// RemainingDelta stays the same across the call. With 4 units owed and a factor of 0.5 the object
// moves 2 and 2 remain. It runs with or without fingers, which lets the object glide on after
// release.
void FingerFollow::Follow()
{
    const float t = TouchHub::GetDampenFactor(Dampening, DeltaTime());
    const Vector3 next = Vector3::Lerp(RemainingDelta, Vector3(0.0f, 0.0f, 0.0f), t);
    QuarnEngine::TransformApi* transform = OwnTransform(this);
    transform->set_position(transform->get_position() + RemainingDelta - next);
    RemainingDelta = next;
}

// ---- Swipe push ----
void FingerSwipeForce::OnSwipe(Finger* finger)
{
    if (!finger)
        return;
    TouchObjectList* selectables = TouchSelectable::Instances();
    // Bounded by m_Size and not by the array's length, because a list's backing array can be
    // longer than the number of entries in use.
    for (int32_t i = 0; i < selectables->m_Size; ++i)
    {
        auto* selectable = static_cast<TouchSelectable*>((*selectables->m_Items)[i]);
        if (!selectable->IsSelected() && selectable->SelectingFinger != finger)
            continue;
        // The swipe's screen x and y become the force's x and y, with z at 0, so the push ignores
        // the camera's orientation. UseRecordedMotion swaps the swipe delta for the movement
        // recorded within the current tap threshold.
        Vector2 swipe = finger->SwipeScaledDelta();
        if (static_cast<bool>(UseRecordedMotion))
            swipe = finger->GetSnapshotScaledDelta(TouchHub::CurrentTapThreshold());
        ApplyForce(selectable, Vector3(swipe.x, swipe.y, 0.0f));
    }
}

void FingerSwipeForce::PushFromTransform(Vector3 force)
{
    // Takes the same route as a swipe, so ForceMultiplier scales this force too.
    ApplyForce(TransformOfComponent(this), force);
}

void FingerSwipeForce::ApplyForce(QuarnEngine::Component* component, Vector3 force)
{
    if (IsAlive(component))
        TouchPhysicsQueries::PushBodiesAbove(component, force * ForceMultiplier);
}

// ---- Timed destruction ----
void DestroyAfterDelay::Tick()
{
    // Seconds is both the setting and the countdown, so changing it at run time moves the moment
    // of destruction. From 1.0 with frames of 0.25 the fourth tick destroys the object; a start of
    // 0 or less does so on the first.
    Seconds -= DeltaTime();
    if (Seconds <= 0.0f)
        DestroyNow();
}

void DestroyAfterDelay::DestroyNow()
{
    DestroyLater(GameObjectOf(this));
}
} // namespace Game

using namespace Game;

KX_CLASS(kGameImage, "Game", "FingerDragTranslate", FingerDragTranslate, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(Camera)
    KX_FIELD(IgnoreIfStartedOverGui)
    KX_FIELD(RequiredFingerCount)
    KX_FIELD(Distance)
    KX_FIELD(Sensitivity)
    kx.Method<&Self::ctor>(".ctor");
    // The quoted name is the one the engine calls, so the method can be renamed in C++ but this
    // string cannot change without stopping the per-frame drag.
    kx.Method<&Self::Translate>("Update");
KX_END()

KX_CLASS(kGameImage, "Game", "FingerDragTranslateSmooth", FingerDragTranslateSmooth, FingerDragTranslate)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(Dampening)
    KX_FIELD(RemainingDelta)
    kx.Method<&Self::ctor>(".ctor");
    // Takes the place of the inherited Update, so the damped version runs and calls the base drag
    // itself.
    kx.Method<&Self::Translate>("Update");
KX_END()

KX_CLASS(kGameImage, "Game", "FingerRotate", FingerRotate, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(IgnoreIfStartedOverGui)
    KX_FIELD(RequiredFingerCount)
    KX_FIELD(RequiredSelectable)
    KX_FIELD(Camera)
    KX_FIELD(RotateAxis)
    KX_FIELD(Relative)
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::SetUp>("Start");
    kx.Method<&Self::UpdateRotation>("Update");
    KX_METHOD(Rotate)
KX_END()

KX_CLASS(kGameImage, "Game", "FingerScale", FingerScale, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(IgnoreIfStartedOverGui)
    KX_FIELD(RequiredFingerCount)
    KX_FIELD(RequiredSelectable)
    KX_FIELD(WheelSensitivity)
    KX_FIELD(Camera)
    KX_FIELD(Relative)
    KX_FIELD(ScaleClamp)
    KX_FIELD(ScaleMin)
    KX_FIELD(ScaleMax)
    kx.Method<&Self::SetUp>("Start");
    kx.Method<&Self::UpdateScale>("Update");
    KX_METHOD(Scale)
KX_END()

KX_CLASS(kGameImage, "Game", "FingerPlaneTranslate", FingerPlaneTranslate, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(IgnoreIfStartedOverGui)
    KX_FIELD(RequiredFingerCount)
    KX_FIELD(RequiredSelectable)
    KX_FIELD(Camera)
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::SetUp>("Start");
    kx.Method<&Self::UpdateTranslation>("Update");
    // The virtual flag gives this method a slot that FingerFollow's Translate fills; CallOverride
    // relies on it.
    kx.Method<&Self::Translate>("Translate", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kGameImage, "Game", "FingerFollow", FingerFollow, FingerPlaneTranslate)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(Dampening)
    KX_FIELD(RemainingDelta)
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::Translate>("Translate", kKavexMethodPublic | kKavexMethodVirtual);
    // Update is inherited and collects the finger movement; LateUpdate pays it out afterwards, so
    // a drag begins to show in the same frame.
    kx.Method<&Self::Follow>("LateUpdate");
KX_END()

KX_CLASS(kGameImage, "Game", "FingerSwipeForce", FingerSwipeForce, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(ForceMultiplier)
    KX_FIELD(UseRecordedMotion)
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(OnSwipe)
    KX_METHOD(PushFromTransform)
    KX_METHOD(ApplyForce)
KX_END()

KX_CLASS(kGameImage, "Game", "DestroyAfterDelay", DestroyAfterDelay, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(Seconds)
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::Tick>("Update");
    KX_METHOD(DestroyNow)
KX_END()
