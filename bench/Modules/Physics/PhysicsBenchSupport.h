#pragma once
#include <vector>
#include "Runtime/Math/Vector3.h"

class GameObject;

// The object model with a physics manager, started once for all of this
// folder's benchmarks; false when it could not start.
bool StartPhysicsBenchObjectModel();

// An active object at the position with a box collider of the size, and a
// rigid body when body is true.
GameObject* NewPhysicsBenchBox(const Vector3f& position, const Vector3f& size, bool body);

// Destroys each of the objects.
void DestroyPhysicsBenchObjects(const std::vector<GameObject*>& objects);
