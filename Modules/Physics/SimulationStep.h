#pragma once
// One simulation step of a physics scene and the player-loop systems that
// drive it, plus the messages the physics code defers until the next step
// (so that a message raised from a kit callback is logged on the main thread,
// once per text, type and object).
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class Object;

// Steps the scene by `step` seconds: refuses an unknown handle, a step that
// is not positive and a call from inside the scene's own callbacks with a
// warning each; a scene whose kit world holds no actor is not stepped.
void SimulatePhysicsScene(int32_t handle, float step);
// Pushes the transforms changed since the last sync into the kit.
void SyncPhysicsTransforms();

// Keeps the message for the next step, which logs it with the object's
// hierarchy path (and, for a mesh collider, its mesh) as context.
void DeferPhysicsMessage(const char* message, const Object* object, bool warning);
// The text a deferred message about the object is logged as: the message,
// then its context after a space when there is one.
core::string MakeDeferredPhysicsMessageText(const char* message, const Object* object);
// How many messages wait for the next step.
int32_t GetDeferredPhysicsMessageCount();
// Drops the waiting messages and forgets which were logged (the physics class's clean-up).
void ClearDeferredPhysicsMessages();

// The systems of the player loop's fixed, pre- and early update phases.
void PhysicsFixedUpdateSystem();
void PhysicsUpdateSystem();
void PhysicsResetInterpolatedTransformPositionSystem();
