// The Physics module's entry. Its start-up creates and publishes the physics module interface
// once the module's own code is in the build; until then only the flag moves.
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gPhysicsModuleFlag;
const ComponentRequirementPair kPhysicsRequirements[] = {
    {"Rigidbody", "Transform"},
    {"Collider", "Transform"},
    {"CharacterController", "Transform"},
    {"MeshCollider", "Transform"},
    {"CapsuleCollider", "Transform"},
    {"BoxCollider", "Transform"},
    {"SphereCollider", "Transform"},
};
ModuleDescriptor gPhysicsDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_Physics()
{
    gPhysicsDescriptor = {kPhysicsRequirements, sizeof(kPhysicsRequirements) / sizeof(kPhysicsRequirements[0])};
    return &gPhysicsDescriptor;
}

void PhysicsModuleStartup()
{
    gPhysicsModuleFlag.BeginStartup();
}

void PhysicsModuleShutdown()
{
    gPhysicsModuleFlag.BeginShutdown();
}
