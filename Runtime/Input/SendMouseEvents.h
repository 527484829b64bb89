#pragma once
// The hook through which the player loop's mouse-event step reaches the
// managed mouse-event dispatch. The InputLegacy module installs
// SendMouseEventsIfUsed at start-up; without it the step does nothing.
#include <cstdint>

class Camera;
class GameObject;
struct Ray;

using MouseEventsHook = void (*)();

void SetMouseEventsHook(MouseEventsHook hook);
MouseEventsHook GetMouseEventsHook();
// Runs the installed hook, if any (the player loop's step).
void RunMouseEventsHook();

// The InputLegacy hook: when the world is playing and the build settings'
// "usesOnMouseEvents" is set, calls QuarnEngine.SendMouseEvents::DoSendMouseEvents(1);
// otherwise, and without build settings, nothing.
void SendMouseEventsIfUsed();

// The physics casts that find the object under the pointer for a camera: the
// 3D and the 2D world each have one, installed by their physics module
// (null: the camera's own cast, which hits nothing without physics).
using MouseEventsRaycast = GameObject* (*)(const Camera& camera, const Ray& ray, float distance, int32_t layerMask);
void SetMouseEventsRaycasts(MouseEventsRaycast raycast3D, MouseEventsRaycast raycast2D);
// The first game object along the ray within the distance on the layers of
// the mask, or null: always null for a distance below the float epsilon or a
// direction of length at most 1e-5.
GameObject* MouseEventsRaycast3D(const Camera& camera, const Ray& ray, float distance, int32_t layerMask);
GameObject* MouseEventsRaycast2D(const Camera& camera, const Ray& ray, float distance, int32_t layerMask);

// The hook and the casts uninstalled.
void ResetMouseEventsHookForTests();
