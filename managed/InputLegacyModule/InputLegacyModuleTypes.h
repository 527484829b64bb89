#pragma once
// The managed classes of the legacy input module ("QuarnEngine.InputLegacyModule.dll").
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "Platform/Kavex/KavexObject.h"
#include "Platform/Kavex/KavexTypes.h"

namespace QuarnEngine
{
inline constexpr const char kInputLegacyModuleImage[] = "QuarnEngine.InputLegacyModule.dll";

// One finger, copied whole (68 bytes, the engine's own record).
struct Touch
{
    int32_t m_FingerId;
    Vector2 m_Position;
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta;
    int32_t m_TapCount;
    int32_t m_Phase;
    int32_t m_Type;
    float m_Pressure;
    float m_maximumPossiblePressure;
    float m_Radius;
    float m_RadiusVariance;
    float m_AltitudeAngle;
    float m_AzimuthAngle;

    int32_t get_fingerId() const { return m_FingerId; }
    Vector2 get_position() const { return m_Position; }
    Vector2 get_rawPosition() const { return m_RawPosition; }
    Vector2 get_deltaPosition() const { return m_PositionDelta; }
    float get_deltaTime() const { return m_TimeDelta; }
    int32_t get_tapCount() const { return m_TapCount; }
    int32_t get_phase() const { return m_Phase; }
    int32_t get_type() const { return m_Type; }
    float get_pressure() const { return m_Pressure; }
    float get_maximumPossiblePressure() const { return m_maximumPossiblePressure; }
    float get_radius() const { return m_Radius; }
    float get_radiusVariance() const { return m_RadiusVariance; }
    float get_altitudeAngle() const { return m_AltitudeAngle; }
    float get_azimuthAngle() const { return m_AzimuthAngle; }
};
static_assert(sizeof(Touch) == 68, "the engine copies the record whole");

// Static class over the engine's input manager and published touches.
struct Input : KavexObject
{
    static bool GetKey(int32_t key);
    static bool GetKeyDown(int32_t key);
    static float GetAxisRaw(KavexString* axisName);
    static bool GetButtonDown(KavexString* buttonName);
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);
    static Touch GetTouch(int32_t index);
    static int32_t get_touchCount();
    static bool get_touchSupported();
    static bool get_mousePresent();
    static Vector3 get_mousePosition();
    static Vector2 get_mouseScrollDelta();
    static int32_t get_imeCompositionMode();
    static void set_imeCompositionMode(int32_t mode);
    static KavexString* get_compositionString();
    static Vector2 get_compositionCursorPos();
    static void set_compositionCursorPos(Vector2 value);
};

// The physics ray casts of the mouse events: the hit game object or null.
struct CameraRaycastHelper : KavexObject
{
    static GameObject* RaycastTry(KavexObject* camera, Ray ray, float distance, int32_t layerMask);
    static GameObject* RaycastTry2D(KavexObject* camera, Ray ray, float distance, int32_t layerMask);
};
} // namespace QuarnEngine

namespace QuarnEngine
{
// The mouse messages to the objects under the pointer, once a frame.
struct SendMouseEvents : KavexObject
{
    // The immediate-mode GUI used the mouse this frame: no hit test runs.
    static void SetMouseMoved();
    static void DoSendMouseEvents(int32_t skipRTCameras);
};
} // namespace QuarnEngine
