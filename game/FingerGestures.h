#pragma once
// "Game.dll": the gesture values of a list of fingers, once a frame: centres,
// average movement, spread, pinch and twist. A missing list and missing
// entries are skipped; with no finger every value is neutral, and with one
// the pinch follows the mouse wheel.
//
// Each family has a form over all active fingers (the hub's whole list), one
// of a given list, for the distances and twists one about given centres, and
// a try form that reports whether any finger was there, leaving the value
// unchanged when not.
#include "game/TouchHub.h"

namespace Game
{
struct FingerGestures : KavexObject
{
    // Screen centre.
    static Vector2 GetScreenCenter();
    static Vector2 GetScreenCenterOf(TouchObjectList* fingers);
    static bool TryGetScreenCenter(TouchObjectList* fingers, Vector2& center);
    static Vector2 GetLastScreenCenter();
    static Vector2 GetLastScreenCenterOf(TouchObjectList* fingers);
    static bool TryGetLastScreenCenter(TouchObjectList* fingers, Vector2& center);

    // Movement of this frame.
    static Vector2 GetScreenDelta();
    static Vector2 GetScreenDeltaOf(TouchObjectList* fingers);
    static bool TryGetScreenDelta(TouchObjectList* fingers, Vector2& delta);
    static Vector2 GetScaledDelta();
    static Vector2 GetScaledDeltaOf(TouchObjectList* fingers);
    static bool TryGetScaledDelta(TouchObjectList* fingers, Vector2& delta);
    static Vector3 GetWorldDelta(float distance, QuarnEngine::Camera* camera);
    static Vector3 GetWorldDeltaOf(TouchObjectList* fingers, float distance, QuarnEngine::Camera* camera);
    static bool TryGetWorldDelta(TouchObjectList* fingers, float distance, QuarnEngine::Camera* camera, Vector3& delta);

    // Average spread about a centre.
    static float GetScreenDistance();
    static float GetScreenDistanceOf(TouchObjectList* fingers);
    static float GetScreenDistanceAbout(TouchObjectList* fingers, Vector2 center);
    static bool TryGetScreenDistance(TouchObjectList* fingers, Vector2 center, float& distance);
    static float GetScaledDistance();
    static float GetScaledDistanceOf(TouchObjectList* fingers);
    static float GetScaledDistanceAbout(TouchObjectList* fingers, Vector2 center);
    static bool TryGetScaledDistance(TouchObjectList* fingers, Vector2 center, float& distance);
    static float GetLastScreenDistance();
    static float GetLastScreenDistanceOf(TouchObjectList* fingers);
    static float GetLastScreenDistanceAbout(TouchObjectList* fingers, Vector2 lastCenter);
    static bool TryGetLastScreenDistance(TouchObjectList* fingers, Vector2 lastCenter, float& distance);
    static float GetLastScaledDistance();
    static float GetLastScaledDistanceOf(TouchObjectList* fingers);
    static float GetLastScaledDistanceAbout(TouchObjectList* fingers, Vector2 lastCenter);
    static bool TryGetLastScaledDistance(TouchObjectList* fingers, Vector2 lastCenter, float& distance);

    // Pinch: scale above 1 when the fingers spread, ratio above 1 when they close.
    static float GetPinchScale(float wheelSensitivity);
    static float GetPinchScaleOf(TouchObjectList* fingers, float wheelSensitivity);
    static bool TryGetPinchScale(TouchObjectList* fingers, float& scale, Vector2 center, Vector2 lastCenter,
                                 float wheelSensitivity);
    static float GetPinchRatio(float wheelSensitivity);
    static float GetPinchRatioOf(TouchObjectList* fingers, float wheelSensitivity);
    static bool TryGetPinchRatio(TouchObjectList* fingers, float& ratio, Vector2 center, Vector2 lastCenter,
                                 float wheelSensitivity);

    // Twist: positive for a counter-clockwise turn on screen.
    static float GetTwistRadians();
    static float GetTwistRadiansOf(TouchObjectList* fingers);
    static float GetTwistRadiansAbout(TouchObjectList* fingers, Vector2 center, Vector2 lastCenter);
    static bool TryGetTwistRadians(TouchObjectList* fingers, Vector2 center, Vector2 lastCenter, float& radians);
    static float GetTwistDegrees();
    static float GetTwistDegreesOf(TouchObjectList* fingers);
    static float GetTwistDegreesAbout(TouchObjectList* fingers, Vector2 center, Vector2 lastCenter);
    static bool TryGetTwistDegrees(TouchObjectList* fingers, Vector2 center, Vector2 lastCenter, float& degrees);
};
} // namespace Game
