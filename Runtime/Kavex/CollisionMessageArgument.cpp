#include "Runtime/Kavex/CollisionMessageArgument.h"

namespace
{
CollisionArgumentMaker gCollisionArgumentMaker = nullptr;
} // namespace

void SetCollisionArgumentMaker(CollisionArgumentMaker maker)
{
    gCollisionArgumentMaker = maker;
}

ScriptingObjectPtr MakeCollisionArgument(const void* collision)
{
    return gCollisionArgumentMaker && collision ? gCollisionArgumentMaker(collision) : nullptr;
}
