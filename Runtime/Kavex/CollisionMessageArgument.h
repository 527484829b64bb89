#pragma once
// How a collision message's native record becomes the script's argument. The
// physics module that owns the record installs the maker (the 3D and 2D
// modules one each); without one the script gets null.
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

using CollisionArgumentMaker = ScriptingObjectPtr (*)(const void* collision);

void SetCollisionArgumentMaker(CollisionArgumentMaker maker);
// The managed collision of the record; null without a maker or a record.
ScriptingObjectPtr MakeCollisionArgument(const void* collision);

// The 2D collision messages' maker, given the message's contact report.
void SetCollision2DArgumentMaker(CollisionArgumentMaker maker);
ScriptingObjectPtr MakeCollision2DArgument(const void* report);
