#pragma once
// The physics questions of the touch components: the collider under a screen
// point by a 3D ray from the camera or a 2D point test, and pushes of the
// rigid bodies found on or above a component.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine
{
struct Camera;
}

namespace Game
{
struct TouchPhysicsQueries
{
    // The collider hit first by the camera's ray through the point (unlimited
    // length, within the layers), or null.
    static QuarnEngine::Component* ColliderUnder3D(QuarnEngine::Camera* camera, QuarnEngine::Vector2 screenPoint,
                                                   int32_t layerMask);
    // The 2D collider at the point's world position (depth 0 from the camera), or null.
    static QuarnEngine::Component* ColliderAt2D(QuarnEngine::Camera* camera, QuarnEngine::Vector2 screenPoint,
                                                int32_t layerMask);
    // AddForce on the 3D rigid body on the component's object or its parents,
    // then, independently, on the 2D one with (x, y); either may be missing.
    static void PushBodiesAbove(QuarnEngine::Component* component, QuarnEngine::Vector3 force);
    // The velocity of the 3D rigid body on the component's own object, and
    // (x, y) of it for the 2D one; either may be missing.
    static void SetBodyVelocities(QuarnEngine::Component* component, QuarnEngine::Vector3 velocity);
};
} // namespace Game
