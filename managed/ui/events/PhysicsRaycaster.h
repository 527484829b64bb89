#pragma once
// QuarnEngine.EventSystems.PhysicsRaycaster: casts the pointer's ray from a
// camera into the 3D physics scene through the physics hooks.
#include "managed/ui/events/UIEventTypes.h"

namespace QuarnEngine
{
struct RaycastHit;
}

namespace QuarnEngine::UI
{
struct PhysicsRaycaster : BaseRaycaster
{
    static constexpr int32_t kNoEventMaskSet = -1;

    Camera* m_EventCamera;
    LayerMask m_EventMask;
    int32_t m_MaxRayIntersections;
    int32_t m_LastMaxRayIntersections;
    KavexArrayOf<RaycastHit>* m_Hits;

    void ctor();
    // This object's camera, else the main camera.
    Camera* get_eventCamera();
    // The camera's depth truncated, 16777215 without a camera.
    int32_t get_depth();
    // The camera's culling mask within the event mask; all layers without a camera.
    int32_t get_finalEventMask();
    LayerMask get_eventMask() { return m_EventMask; }
    void set_eventMask(LayerMask value) { m_EventMask = value; }
    int32_t get_maxRayIntersections() { return m_MaxRayIntersections; }
    void set_maxRayIntersections(int32_t value) { m_MaxRayIntersections = value; }
    // The pointer's ray and the distance to the far clip plane along it; false
    // without a camera, for a pointer on another display or outside the camera's pixels.
    bool ComputeRayAndDistance(PointerEventData* eventData, Ray* ray, float* distanceToClipPlane);
    void Raycast(PointerEventData* eventData, RaycastResultList* results);
};
} // namespace QuarnEngine::UI
