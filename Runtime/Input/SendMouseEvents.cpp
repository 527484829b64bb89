/*
 * Holds the replaceable function pointers behind mouse events: one hook for the player loop's step
 * and one cast each for 3D and 2D. RunMouseEventsHook calls whatever hook is installed, and
 * SendMouseEventsIfUsed is the hook that calls the managed dispatch. The two raycast functions
 * share Cast, which rejects unusable rays before it picks an installed cast or the camera's own.
 */
#include "Runtime/Input/SendMouseEvents.h"
#include <cfloat>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Input/InputLegacyScriptingClasses.h"

namespace
{
MouseEventsHook gMouseEventsHook = nullptr;
MouseEventsRaycast gMouseEventsRaycast3D = nullptr;
MouseEventsRaycast gMouseEventsRaycast2D = nullptr;
// The dispatch's mode argument: mouse events of the current frame.
constexpr int32_t kSendMouseEventsMode = 1;
constexpr float kShortestRayDirection = 1e-5f;

GameObject* Cast(MouseEventsRaycast installed, MouseEventsRaycast withoutPhysics, const Camera& camera, const Ray& ray, float distance,
                 int32_t layerMask)
{
    // Filters here so that no installed cast receives such a ray: a direction of (0, 0, 0.000001)
    // returns null without a call.
    if (distance < FLT_EPSILON || Magnitude(ray.m_Direction) <= kShortestRayDirection)
        return nullptr;
    // The choice is made at each call, so installing or removing a cast takes effect from the next
    // ray.
    return (installed ? installed : withoutPhysics)(camera, ray, distance, layerMask);
}
} // namespace

void SetMouseEventsHook(MouseEventsHook hook)
{
    gMouseEventsHook = hook;
}

MouseEventsHook GetMouseEventsHook()
{
    return gMouseEventsHook;
}

void RunMouseEventsHook()
{
    if (gMouseEventsHook)
        gMouseEventsHook();
}

void SendMouseEventsIfUsed()
{
    if (!IsWorldPlaying())
        return;
    // The settings may be absent, so the pointer is tested before the flag is read.
    const BuildSettings* settings = GetBuildSettingsPtr();
    if (!settings || !settings->UsesOnMouseEvents())
        return;
    // The table's invoker: no lookup by name per frame; a missing slot makes no call.
    InputLegacyScriptingInvokers::SendMouseEvents_DoSendMouseEvents(kSendMouseEventsMode);
}

void SetMouseEventsRaycasts(MouseEventsRaycast raycast3D, MouseEventsRaycast raycast2D)
{
    // Both are replaced together: a caller that changes only one must pass the other again, or
    // null uninstalls it.
    gMouseEventsRaycast3D = raycast3D;
    gMouseEventsRaycast2D = raycast2D;
}

GameObject* MouseEventsRaycast3D(const Camera& camera, const Ray& ray, float distance, int32_t layerMask)
{
    return Cast(gMouseEventsRaycast3D, &Camera::RaycastTry, camera, ray, distance, layerMask);
}

GameObject* MouseEventsRaycast2D(const Camera& camera, const Ray& ray, float distance, int32_t layerMask)
{
    return Cast(gMouseEventsRaycast2D, &Camera::RaycastTry2D, camera, ray, distance, layerMask);
}

void ResetMouseEventsHookForTests()
{
    gMouseEventsHook = nullptr;
    SetMouseEventsRaycasts(nullptr, nullptr);
}
