#include "game/TouchPhysicsQueries.h"

namespace Game
{
// No physics module is linked yet: nothing is ever under a finger and there
// is no body to push.
QuarnEngine::Component* TouchPhysicsQueries::ColliderUnder3D(QuarnEngine::Camera*, QuarnEngine::Vector2, int32_t)
{
    return nullptr;
}

QuarnEngine::Component* TouchPhysicsQueries::ColliderAt2D(QuarnEngine::Camera*, QuarnEngine::Vector2, int32_t)
{
    return nullptr;
}

void TouchPhysicsQueries::PushBodiesAbove(QuarnEngine::Component*, QuarnEngine::Vector3) {}
void TouchPhysicsQueries::SetBodyVelocities(QuarnEngine::Component*, QuarnEngine::Vector3) {}
} // namespace Game
