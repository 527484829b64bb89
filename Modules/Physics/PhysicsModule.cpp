// The Physics module's entry. Its start-up publishes the object through
// which scene loading creates and releases physics scenes (the scene
// operations are the physics manager's registry) and particle systems read
// the rigid bodies they move with.
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
class PhysicsSceneOperations final : public IPhysics
{
public:
    int32_t CreatePhysicsScene() override { return PhysicsManager::CreatePhysicsScene(); }
    void DestroyPhysicsScene(int32_t handle) override { PhysicsManager::DestroyPhysicsScene(handle); }
    int32_t GetDefaultPhysicsSceneHandle() override { return PhysicsManager::GetDefaultPhysicsSceneHandle(); }
    bool IsRigidbodyKinematic(const Component& body) const override { return static_cast<const Rigidbody&>(body).IsKinematic(); }
    Vector3f GetRigidbodyVelocity(const Component& body) const override { return static_cast<const Rigidbody&>(body).GetVelocity(); }
};

ModuleFlag gPhysicsModuleFlag;
PhysicsSceneOperations gPhysicsSceneOperations;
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
    if (!gPhysicsModuleFlag.BeginStartup())
        return;
    SetIPhysics(&gPhysicsSceneOperations);
}

void PhysicsModuleShutdown()
{
    if (!gPhysicsModuleFlag.BeginShutdown())
        return;
    if (GetIPhysics() == &gPhysicsSceneOperations)
        SetIPhysics(nullptr);
}
