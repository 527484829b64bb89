// The Physics2D module's entry. Its start-up creates the 2D physics manager
// and publishes it; its shutdown destroys it.
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gPhysics2DModuleFlag;
const ComponentRequirementPair kPhysics2DRequirements[] = {
    {"Rigidbody2D", "Transform"},
    {"Collider2D", "Transform"},
};
ModuleDescriptor gPhysics2DDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_Physics2D()
{
    gPhysics2DDescriptor = {kPhysics2DRequirements, sizeof(kPhysics2DRequirements) / sizeof(kPhysics2DRequirements[0])};
    return &gPhysics2DDescriptor;
}

void Physics2DModuleStartup()
{
    if (gPhysics2DModuleFlag.BeginStartup())
        CreatePhysicsManager2D();
}

void Physics2DModuleShutdown()
{
    if (gPhysics2DModuleFlag.BeginShutdown())
        DestroyPhysicsManager2D();
}
