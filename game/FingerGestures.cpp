/*
 * Reduces a list of fingers to single gesture values: centre, movement, spread, pinch and twist.
 * Nearly everything rests on one averaging helper that skips empty slots and reports whether any
 * finger was there. The Try functions pass that answer on and leave their output alone on failure,
 * while the Get functions substitute a neutral value, 1 for pinch and 0 for the rest. Get
 * functions without a list use the hub's current fingers. Nothing is stored between calls: the
 * previous frame's side comes from the last positions kept in the fingers.
 */
#include "game/FingerGestures.h"
#include "game/GameController.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/InputLegacyModule/InputLegacyModuleTypes.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
namespace
{
using G = FingerGestures;

// The average of the per-finger value over the fingers present; false (the
// value unchanged) when there is none.
template <class V, class F>
bool TryAverage(TouchObjectList* fingers, V& result, F valueOf)
{
    if (!fingers)
        return false;
    V sum{};
    int32_t count = 0;
    for (int32_t i = 0; i < fingers->m_Size; ++i)
    {
        // Null entries are neither summed nor counted: the values 2 and 4 with a null between them
        // average to 3, not 2.
        if (Finger* finger = FingerAt(fingers, i))
        {
            sum = sum + valueOf(*finger);
            ++count;
        }
    }
    if (count == 0)
        return false;
    // The only write to result, so a caller's preset default survives each failing path above.
    result = sum / float(count);
    return true;
}

// Turns a Try function into one that returns V{} when there is no finger; the caller can no longer
// tell that from a true zero.
template <class V, bool (*Try)(TouchObjectList*, V&)>
V Neutral(TouchObjectList* fingers)
{
    V value{};
    Try(fingers, value);
    return value;
}

// The same for values measured about a given centre, with 0 as the fallback.
template <bool (*Try)(TouchObjectList*, Vector2, float&)>
float About(TouchObjectList* fingers, Vector2 center)
{
    float value = 0.0f;
    Try(fingers, center, value);
    return value;
}

// The list's own centre (or last centre), then the value about it; 0 when
// the centre cannot be taken.
template <bool (*Centre)(TouchObjectList*, Vector2&), bool (*Try)(TouchObjectList*, Vector2, float&)>
float OfOwnCentre(TouchObjectList* fingers)
{
    // Centre and Try must belong to the same frame, current with current or last with last. A
    // mixed pair would measure the movement of the whole hand as spread.
    Vector2 center(0.0f, 0.0f);
    if (!Centre(fingers, center))
        return 0.0f;
    return About<Try>(fingers, center);
}

float WheelScroll()
{
    return QuarnEngine::Input::get_mouseScrollDelta().y;
}

// The spread now over the spread before (inverse: before over now); without
// a spread to divide by, one wheel step up shrinks the scale and grows the ratio.
bool TryPinch(TouchObjectList* fingers, float& value, Vector2 center, Vector2 lastCenter, float wheelSensitivity,
              bool inverse)
{
    // The average distance from the centre stands for the spread. From 100 before to 150 now, the
    // scale is 1.5 and the inverse about 0.67.
    const float distance = About<&G::TryGetScreenDistance>(fingers, center);
    const float lastDistance = About<&G::TryGetLastScreenDistance>(fingers, lastCenter);
    const float divisor = inverse ? distance : lastDistance;
    // Guards the division. A lone finger measured about its own centre has distance 0, so it ends
    // up in the wheel branch below.
    if (divisor > 0.0f)
    {
        value = (inverse ? lastDistance : distance) / divisor;
        return true;
    }
    // Sensitivity 0 switches the wheel off; value stays as the caller set it.
    if (wheelSensitivity == 0.0f)
        return false;
    const float scroll = WheelScroll();
    if (scroll == 0.0f)
        return false;
    // Only the direction of the scroll counts, not its amount. With sensitivity 0.1, scrolling up
    // gives scale 0.9 and ratio 1.1, scrolling down 1.1 and 0.9.
    const bool grows = (scroll > 0.0f) == inverse;
    value = grows ? 1.0f + wheelSensitivity : 1.0f - wheelSensitivity;
    return true;
}

// Starts from 1, so a failed attempt means "no change" to a caller that multiplies by the result.
// Both centres are taken from the list itself.
template <bool (*Try)(TouchObjectList*, float&, Vector2, Vector2, float)>
float PinchOf(TouchObjectList* fingers, float wheelSensitivity)
{
    float value = 1.0f;
    Try(fingers, value, G::GetScreenCenterOf(fingers), G::GetLastScreenCenterOf(fingers), wheelSensitivity);
    return value;
}

// Each frame's angles are taken about that frame's own centre, so moving all fingers together does
// not register as a twist.
float TwistOf(TouchObjectList* fingers)
{
    const Vector2 center = G::GetScreenCenterOf(fingers);
    const Vector2 lastCenter = G::GetLastScreenCenterOf(fingers);
    return G::GetTwistRadiansAbout(fingers, center, lastCenter);
}
} // namespace

// ---- Centres ----
bool FingerGestures::TryGetScreenCenter(TouchObjectList* fingers, Vector2& center)
{
    return TryAverage(fingers, center, [](Finger& f) { return f.ScreenPosition; });
}
// The pattern for the rest of the file: the Of form takes a list, the plain form applies it to the
// hub's fingers.
Vector2 FingerGestures::GetScreenCenterOf(TouchObjectList* fingers) { return Neutral<Vector2, &TryGetScreenCenter>(fingers); }
Vector2 FingerGestures::GetScreenCenter() { return GetScreenCenterOf(TouchHub::Fingers()); }

bool FingerGestures::TryGetLastScreenCenter(TouchObjectList* fingers, Vector2& center)
{
    return TryAverage(fingers, center, [](Finger& f) { return f.LastScreenPosition; });
}
Vector2 FingerGestures::GetLastScreenCenterOf(TouchObjectList* fingers) { return Neutral<Vector2, &TryGetLastScreenCenter>(fingers); }
Vector2 FingerGestures::GetLastScreenCenter() { return GetLastScreenCenterOf(TouchHub::Fingers()); }

// ---- Deltas ----
bool FingerGestures::TryGetScreenDelta(TouchObjectList* fingers, Vector2& delta)
{
    // Opposite movements cancel: +10 and -10 average to 0, so a symmetric pinch yields no drag.
    return TryAverage(fingers, delta, [](Finger& f) { return f.ScreenDelta(); });
}
Vector2 FingerGestures::GetScreenDeltaOf(TouchObjectList* fingers) { return Neutral<Vector2, &TryGetScreenDelta>(fingers); }
Vector2 FingerGestures::GetScreenDelta() { return GetScreenDeltaOf(TouchHub::Fingers()); }

bool FingerGestures::TryGetScaledDelta(TouchObjectList* fingers, Vector2& delta)
{
    // Leaving early keeps the caller's value from being multiplied by the factor when no finger
    // supplied a new one.
    if (!TryGetScreenDelta(fingers, delta))
        return false;
    delta = delta * TouchHub::ScalingFactor();
    return true;
}
Vector2 FingerGestures::GetScaledDeltaOf(TouchObjectList* fingers) { return Neutral<Vector2, &TryGetScaledDelta>(fingers); }
Vector2 FingerGestures::GetScaledDelta() { return GetScaledDeltaOf(TouchHub::Fingers()); }

bool FingerGestures::TryGetWorldDelta(TouchObjectList* fingers, float distance, QuarnEngine::Camera* camera, Vector3& delta)
{
    // The result tells only whether fingers were present; the camera is handed to each finger and
    // not checked here.
    return TryAverage(fingers, delta, [&](Finger& f) { return f.GetWorldDelta(distance, camera); });
}
// Written out because Neutral accepts only functions that take a list and an output.
Vector3 FingerGestures::GetWorldDeltaOf(TouchObjectList* fingers, float distance, QuarnEngine::Camera* camera)
{
    Vector3 delta(0.0f, 0.0f, 0.0f);
    TryGetWorldDelta(fingers, distance, camera, delta);
    return delta;
}
Vector3 FingerGestures::GetWorldDelta(float distance, QuarnEngine::Camera* camera)
{
    return GetWorldDeltaOf(TouchHub::Fingers(), distance, camera);
}

// ---- Distances ----
bool FingerGestures::TryGetScreenDistance(TouchObjectList* fingers, Vector2 center, float& distance)
{
    // This is the mean distance to the centre, not the gap between fingers: at x = 0 and x = 100
    // about centre 50 it is 50.
    return TryAverage(fingers, distance, [center](Finger& f) { return f.GetScreenDistance(center); });
}
float FingerGestures::GetScreenDistanceAbout(TouchObjectList* fingers, Vector2 center) { return About<&TryGetScreenDistance>(fingers, center); }
// With one finger the centre is the finger itself, so the result is 0.
float FingerGestures::GetScreenDistanceOf(TouchObjectList* fingers) { return OfOwnCentre<&TryGetScreenCenter, &TryGetScreenDistance>(fingers); }
float FingerGestures::GetScreenDistance() { return GetScreenDistanceOf(TouchHub::Fingers()); }

bool FingerGestures::TryGetScaledDistance(TouchObjectList* fingers, Vector2 center, float& distance)
{
    if (!TryGetScreenDistance(fingers, center, distance))
        return false;
    distance *= TouchHub::ScalingFactor();
    return true;
}
float FingerGestures::GetScaledDistanceAbout(TouchObjectList* fingers, Vector2 center) { return About<&TryGetScaledDistance>(fingers, center); }
float FingerGestures::GetScaledDistanceOf(TouchObjectList* fingers) { return OfOwnCentre<&TryGetScreenCenter, &TryGetScaledDistance>(fingers); }
float FingerGestures::GetScaledDistance() { return GetScaledDistanceOf(TouchHub::Fingers()); }

bool FingerGestures::TryGetLastScreenDistance(TouchObjectList* fingers, Vector2 lastCenter, float& distance)
{
    // Measures last positions, so the centre passed in should be the last one too.
    return TryAverage(fingers, distance, [lastCenter](Finger& f) { return f.GetLastScreenDistance(lastCenter); });
}
float FingerGestures::GetLastScreenDistanceAbout(TouchObjectList* fingers, Vector2 lastCenter) { return About<&TryGetLastScreenDistance>(fingers, lastCenter); }
float FingerGestures::GetLastScreenDistanceOf(TouchObjectList* fingers) { return OfOwnCentre<&TryGetLastScreenCenter, &TryGetLastScreenDistance>(fingers); }
float FingerGestures::GetLastScreenDistance() { return GetLastScreenDistanceOf(TouchHub::Fingers()); }

bool FingerGestures::TryGetLastScaledDistance(TouchObjectList* fingers, Vector2 lastCenter, float& distance)
{
    if (!TryGetLastScreenDistance(fingers, lastCenter, distance))
        return false;
    distance *= TouchHub::ScalingFactor();
    return true;
}
float FingerGestures::GetLastScaledDistanceAbout(TouchObjectList* fingers, Vector2 lastCenter) { return About<&TryGetLastScaledDistance>(fingers, lastCenter); }
float FingerGestures::GetLastScaledDistanceOf(TouchObjectList* fingers) { return OfOwnCentre<&TryGetLastScreenCenter, &TryGetLastScaledDistance>(fingers); }
float FingerGestures::GetLastScaledDistance() { return GetLastScaledDistanceOf(TouchHub::Fingers()); }

// ---- Pinch ----
bool FingerGestures::TryGetPinchScale(TouchObjectList* fingers, float& scale, Vector2 center, Vector2 lastCenter,
                                      float wheelSensitivity)
{
    // False selects now over before: fingers moving apart give more than 1.
    return TryPinch(fingers, scale, center, lastCenter, wheelSensitivity, false);
}
float FingerGestures::GetPinchScaleOf(TouchObjectList* fingers, float wheelSensitivity)
{
    return PinchOf<&TryGetPinchScale>(fingers, wheelSensitivity);
}
float FingerGestures::GetPinchScale(float wheelSensitivity) { return GetPinchScaleOf(TouchHub::Fingers(), wheelSensitivity); }

bool FingerGestures::TryGetPinchRatio(TouchObjectList* fingers, float& ratio, Vector2 center, Vector2 lastCenter,
                                      float wheelSensitivity)
{
    // True selects before over now: fingers moving apart give less than 1. While both spreads are
    // above 0, this is the reciprocal of the scale.
    return TryPinch(fingers, ratio, center, lastCenter, wheelSensitivity, true);
}
float FingerGestures::GetPinchRatioOf(TouchObjectList* fingers, float wheelSensitivity)
{
    return PinchOf<&TryGetPinchRatio>(fingers, wheelSensitivity);
}
float FingerGestures::GetPinchRatio(float wheelSensitivity) { return GetPinchRatioOf(TouchHub::Fingers(), wheelSensitivity); }

// ---- Twist ----
bool FingerGestures::TryGetTwistRadians(TouchObjectList* fingers, Vector2 center, Vector2 lastCenter, float& radians)
{
    // Each finger's turn is wrapped to within half a turn before averaging, so one finger crossing
    // the seam cannot distort the mean. Turns of 0.2 and 0.1 give 0.15. A lone finger about its
    // own centres gives 0, since both of its offsets are zero.
    return TryAverage(fingers, radians, [=](Finger& f) { return f.GetDeltaRadians(center, lastCenter); });
}
float FingerGestures::GetTwistRadiansAbout(TouchObjectList* fingers, Vector2 center, Vector2 lastCenter)
{
    float radians = 0.0f;
    TryGetTwistRadians(fingers, center, lastCenter, radians);
    return radians;
}
float FingerGestures::GetTwistRadiansOf(TouchObjectList* fingers) { return TwistOf(fingers); }
float FingerGestures::GetTwistRadians() { return GetTwistRadiansOf(TouchHub::Fingers()); }

bool FingerGestures::TryGetTwistDegrees(TouchObjectList* fingers, Vector2 center, Vector2 lastCenter, float& degrees)
{
    // The output holds radians for a moment and is converted in place; on failure it is neither
    // written nor scaled.
    if (!TryGetTwistRadians(fingers, center, lastCenter, degrees))
        return false;
    degrees *= kDegreesPerRadian;
    return true;
}
float FingerGestures::GetTwistDegreesAbout(TouchObjectList* fingers, Vector2 center, Vector2 lastCenter)
{
    // No success test is needed, as the fallback 0 is also 0 in degrees.
    return GetTwistRadiansAbout(fingers, center, lastCenter) * kDegreesPerRadian;
}
float FingerGestures::GetTwistDegreesOf(TouchObjectList* fingers) { return TwistOf(fingers) * kDegreesPerRadian; }
float FingerGestures::GetTwistDegrees() { return GetTwistDegreesOf(TouchHub::Fingers()); }
} // namespace Game

using namespace Game;

// Sealed and abstract together mark a static class in .NET metadata: no instances and no
// subclasses. The Try functions are not among the methods registered here, so a new Get function
// needs its own entry while a new Try function follows the others in having none.
KX_CLASS(kGameImage, "Game", "FingerGestures", FingerGestures, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    KX_STATIC(GetScreenCenter)
    KX_STATIC(GetScreenCenterOf)
    KX_STATIC(GetLastScreenCenter)
    KX_STATIC(GetLastScreenCenterOf)
    KX_STATIC(GetScreenDelta)
    KX_STATIC(GetScreenDeltaOf)
    KX_STATIC(GetScaledDelta)
    KX_STATIC(GetScaledDeltaOf)
    KX_STATIC(GetWorldDelta)
    KX_STATIC(GetWorldDeltaOf)
    KX_STATIC(GetScreenDistance)
    KX_STATIC(GetScreenDistanceOf)
    KX_STATIC(GetScreenDistanceAbout)
    KX_STATIC(GetScaledDistance)
    KX_STATIC(GetScaledDistanceOf)
    KX_STATIC(GetScaledDistanceAbout)
    KX_STATIC(GetLastScreenDistance)
    KX_STATIC(GetLastScreenDistanceOf)
    KX_STATIC(GetLastScreenDistanceAbout)
    KX_STATIC(GetLastScaledDistance)
    KX_STATIC(GetLastScaledDistanceOf)
    KX_STATIC(GetLastScaledDistanceAbout)
    KX_STATIC(GetPinchScale)
    KX_STATIC(GetPinchScaleOf)
    KX_STATIC(GetPinchRatio)
    KX_STATIC(GetPinchRatioOf)
    KX_STATIC(GetTwistRadians)
    KX_STATIC(GetTwistRadiansOf)
    KX_STATIC(GetTwistRadiansAbout)
    KX_STATIC(GetTwistDegrees)
    KX_STATIC(GetTwistDegreesOf)
    KX_STATIC(GetTwistDegreesAbout)
KX_END()
