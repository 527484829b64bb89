/*
 * Answers the kit's callbacks while a capsule controller moves: what was hit, which controller
 * pairs block, and which shapes a move may meet. A hit on a shape or on another controller is
 * resolved to its component through user data, then recorded by Add until Take hands the list
 * over. Both filters combine the physics manager's layer rules with the ignored collider pairs.
 * The hit report is one shared object, so records not taken stay and mix with those of later
 * moves.
 */
#include "Modules/Physics/ControllerKitCallbacks.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsScene.h"
#include "Modules/Physics/PhysicsTransform.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"

namespace
{
uint32_t LayerOf(const PhysicsKit::FilterData& data)
{
    return data.word0 & kShapeFilterLayerMask;
}
} // namespace

CharacterController* ControllerComponentOf(const PhysicsKit::CapsuleController* controller)
{
    return controller ? static_cast<CharacterController*>(controller->GetUserData()) : nullptr;
}

void ControllerHitReport::OnShapeHit(const PhysicsKit::ControllerShapeHit& hit)
{
    Add(hit, hit.shape ? static_cast<Collider*>(hit.shape->GetUserData()) : nullptr);
}

void ControllerHitReport::OnControllerHit(const PhysicsKit::ControllersHit& hit)
{
    Add(hit, ControllerComponentOf(hit.other));
}

void ControllerHitReport::Take(dynamic_array<ControllerHitRecord>& records)
{
    // The swap passes the list on without copying its elements; the clear then drops whatever the
    // caller's array held before, so it cannot come back as hits.
    records.swap(m_Records);
    m_Records.clear();
}

void ControllerHitReport::Add(const PhysicsKit::ControllerHit& hit, Collider* collider)
{
    CharacterController* moving = ControllerComponentOf(hit.controller);
    GameObject* gameObject = moving ? moving->GetGameObjectPtr() : nullptr;
    // The test is on the mover, not on what it hit: without a listener there, no record is built.
    if (!gameObject || !gameObject->WillHandleMessage(kOnControllerColliderHit))
        return;
    ControllerHitRecord record;
    record.collider = collider;
    record.point =
        Vector3f(static_cast<float>(hit.worldPosition.x), static_cast<float>(hit.worldPosition.y), static_cast<float>(hit.worldPosition.z));
    record.normal = Vector3f(hit.worldNormal.x, hit.worldNormal.y, hit.worldNormal.z);
    record.moveDirection = Vector3f(hit.direction.x, hit.direction.y, hit.direction.z);
    record.moveLength = hit.length;
    m_Records.push_back(record);
}

ControllerHitReport& GetControllerHitReport()
{
    static ControllerHitReport report;
    return report;
}

bool ControllerFilterCallback::Filter(const PhysicsKit::CapsuleController& a, const PhysicsKit::CapsuleController& b)
{
    const CharacterController* first = ControllerComponentOf(&a);
    const CharacterController* second = ControllerComponentOf(&b);
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // With a component, the manager or a shape missing, no rule can be looked up and the pair
    // blocks.
    if (!first || !second || !manager || !a.GetShape() || !b.GetShape())
        return true;
    const uint32_t layerA = first->GetGameObject().GetLayer() & 31u, layerB = second->GetGameObject().GetLayer() & 31u;
    // Row layerA holds one bit per layer: for layers 8 and 10, bit 10 (1024) clear in row 8 lets
    // the controllers pass through each other. Masking to 0..31 keeps the shift inside 32 bits,
    // and a row beyond the matrix restricts nothing.
    if (layerA < manager->m_LayerCollisionMatrix.size() && (manager->m_LayerCollisionMatrix[layerA] & (1u << layerB)) == 0)
        return false;
    const PhysicsKit::FilterData dataA = a.GetShape()->GetQueryFilterData(), dataB = b.GetShape()->GetQueryFilterData();
    return !manager->GetIgnoreCollision(static_cast<int32_t>(LayerOf(dataA)), static_cast<int32_t>(LayerOf(dataB))) &&
           !PhysicsManager::AreCollidersIgnored(dataA, dataB);
}

ControllerFilterCallback& GetControllerFilterCallback()
{
    static ControllerFilterCallback filter;
    return filter;
}

PhysicsKit::QueryHitType ControllerContactFilter::PreFilter(const PhysicsKit::FilterData& ownData, const PhysicsKit::Shape& shape,
                                                            const PhysicsKit::Actor&, uint32_t&)
{
    if (&shape == m_OwnShape)
        return PhysicsKit::QueryHitType::kNone;
    const PhysicsKit::FilterData data = shape.GetQueryFilterData();
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager && manager->GetIgnoreCollision(static_cast<int32_t>(LayerOf(ownData)), static_cast<int32_t>(LayerOf(data))))
        return PhysicsKit::QueryHitType::kNone;
    if (PhysicsManager::AreCollidersIgnored(ownData, data))
        return PhysicsKit::QueryHitType::kNone;
    const Collider* other = Collider::FromFilterAddress(data);
    // A shape whose filter data leads to no collider has no body or transform to test, so it
    // blocks.
    if (!other)
        return PhysicsKit::QueryHitType::kBlock;
    const Rigidbody* body = other->GetShapeBody();
    if (body && !body->GetDetectCollisions())
        return PhysicsKit::QueryHitType::kNone;
    const Transform* otherTransform = PhysicsTransformOf(*other);
    if (m_OwnTransform && otherTransform && otherTransform->IsChildOf(*m_OwnTransform))
        return PhysicsKit::QueryHitType::kNone;
    return PhysicsKit::QueryHitType::kBlock;
}
