#pragma once
// An active game object with a transform, under the parent when given.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Transform/Transform.h"

inline GameObject* NewActiveGameObject(Transform* parent = nullptr)
{
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    Transform* transform = NewRegisteredObject<Transform>();
    gameObject->AddComponentInternal(transform);
    if (parent)
        transform->SetParent(parent);
    gameObject->SetSelfActive(true);
    return gameObject;
}
