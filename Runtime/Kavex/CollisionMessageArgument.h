#pragma once
// How a collision message's native record becomes the script's argument. The
// physics module that owns the record installs the maker; without one the
// script gets null.
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

using CollisionArgumentMaker = ScriptingObjectPtr (*)(const void* collision);

void SetCollisionArgumentMaker(CollisionArgumentMaker maker);
// The managed collision of the record; null without a maker or a record.
ScriptingObjectPtr MakeCollisionArgument(const void* collision);
