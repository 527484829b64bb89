#pragma once
// The managed classes and methods that the engine code of the physics module calls, one slot each
// in this order, resolved in "QuarnEngine.PhysicsModule.dll" once per scripting domain. Read slots
// through GetPhysicsScriptingClasses every time: a domain set-up replaces the record.
#include "Runtime/Scripting/ScriptingClassesTable.h"

// Slot, lookup kind, namespace, class ("/" for nested, "`n" for generic), method.
#define QUARN_PHYSICS_SCRIPTING_CLASSES(X) \
    X(BoxCollider, Class, "QuarnEngine", "BoxCollider", "") \
    X(CapsuleCollider, Class, "QuarnEngine", "CapsuleCollider", "") \
    X(Collider, Class, "QuarnEngine", "Collider", "") \
    X(Collision, Class, "QuarnEngine", "Collision", "") \
    X(ContactPoint, QuietClass, "QuarnEngine", "ContactPoint", "") \
    X(ControllerColliderHit, Class, "QuarnEngine", "ControllerColliderHit", "") \
    X(MeshCollider, Class, "QuarnEngine", "MeshCollider", "") \
    X(RaycastHit, QuietClass, "QuarnEngine", "RaycastHit", "") \
    X(SphereCollider, Class, "QuarnEngine", "SphereCollider", "")

struct PhysicsScriptingClasses
{
    QUARN_PHYSICS_SCRIPTING_CLASSES(QUARN_SCRIPTING_CLASSES_SLOT)
};

QUARN_DECLARE_SCRIPTING_CLASSES_TABLE(Physics)
