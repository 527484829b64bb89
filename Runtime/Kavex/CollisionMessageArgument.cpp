/*
 * Keeps one installed maker for 3D and one for 2D collision records, and calls the matching one to
 * build the script argument.
 */
#include "Runtime/Kavex/CollisionMessageArgument.h"

namespace
{
CollisionArgumentMaker gCollisionArgumentMaker = nullptr;
CollisionArgumentMaker gCollision2DArgumentMaker = nullptr;
} // namespace

void SetCollisionArgumentMaker(CollisionArgumentMaker maker)
{
    gCollisionArgumentMaker = maker;
}

ScriptingObjectPtr MakeCollisionArgument(const void* collision)
{
    // Both are checked first, so a maker never receives a null record.
    return gCollisionArgumentMaker && collision ? gCollisionArgumentMaker(collision) : nullptr;
}

void SetCollision2DArgumentMaker(CollisionArgumentMaker maker)
{
    gCollision2DArgumentMaker = maker;
}

ScriptingObjectPtr MakeCollision2DArgument(const void* report)
{
    return gCollision2DArgumentMaker && report ? gCollision2DArgumentMaker(report) : nullptr;
}
