#pragma once
// The transform of a physics component's game object, or null while it has none.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

inline Transform* PhysicsTransformOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject ? static_cast<Transform*>(gameObject->QueryComponentByType(Transform::GetClassType())) : nullptr;
}
