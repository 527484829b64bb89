#pragma once
// The managed classes and methods that the engine code of the 2D physics module calls, one slot
// each in this order, resolved in "QuarnEngine.Physics2DModule.dll" once per scripting domain. Read
// slots through GetPhysics2DScriptingClasses every time: a domain set-up replaces the record.
#include "Runtime/Scripting/ScriptingClassesTable.h"

// Slot, lookup kind, namespace, class ("/" for nested, "`n" for generic), method.
#define QUARN_PHYSICS2_D_SCRIPTING_CLASSES(X) \
    X(Collider2D, QuietClass, "QuarnEngine", "Collider2D", "") \
    X(Collision2D, Class, "QuarnEngine", "Collision2D", "") \
    X(ContactFilter2D, QuietClass, "QuarnEngine", "ContactFilter2D", "") \
    X(ContactPoint2D, Class, "QuarnEngine", "ContactPoint2D", "") \
    X(PhysicsJobOptions2D, QuietClass, "QuarnEngine", "PhysicsJobOptions2D", "") \
    X(RaycastHit2D, QuietClass, "QuarnEngine", "RaycastHit2D", "")

struct Physics2DScriptingClasses
{
    QUARN_PHYSICS2_D_SCRIPTING_CLASSES(QUARN_SCRIPTING_CLASSES_SLOT)
};

QUARN_DECLARE_SCRIPTING_CLASSES_TABLE(Physics2D)
