#pragma once
// What the character controllers hand the kit's capsule controllers: the one
// hit report of every move, the filter of controller pairs, and the filter of
// the shapes one move may meet.
#include <cstdint>
#include "Modules/Physics/CharacterController.h"
#include "Platform/Physics/CapsuleController.h"
#include "Runtime/Utilities/dynamic_array.h"

// The component of a kit controller, from its user data.
CharacterController* ControllerComponentOf(const PhysicsKit::CapsuleController* controller);

// Keeps a move's records for game objects that handle "OnControllerColliderHit".
class ControllerHitReport final : public PhysicsKit::ControllerHitReport
{
public:
    void OnShapeHit(const PhysicsKit::ControllerShapeHit& hit) override;
    void OnControllerHit(const PhysicsKit::ControllersHit& hit) override;
    void OnObstacleHit() override {}
    // Hands over the records collected so far and starts empty.
    void Take(dynamic_array<ControllerHitRecord>& records);

private:
    void Add(const PhysicsKit::ControllerHit& hit, Collider* collider);

    dynamic_array<ControllerHitRecord> m_Records{kMemPhysics};
};
ControllerHitReport& GetControllerHitReport();

// Two controllers block each other when their layers collide and neither ignores the other.
class ControllerFilterCallback final : public PhysicsKit::ControllerFilterCallback
{
public:
    bool Filter(const PhysicsKit::CapsuleController& a, const PhysicsKit::CapsuleController& b) override;
};
ControllerFilterCallback& GetControllerFilterCallback();

// The shapes one move may meet: not its own, not on layers its own does not
// collide with or on colliders it ignores, not those of bodies with
// detection off, not those on its own game object or below it.
class ControllerContactFilter final : public PhysicsKit::QueryFilterCallback
{
public:
    ControllerContactFilter(const PhysicsKit::Shape* ownShape, Transform* ownTransform) : m_OwnShape(ownShape), m_OwnTransform(ownTransform) {}
    PhysicsKit::QueryHitType PreFilter(const PhysicsKit::FilterData& ownData, const PhysicsKit::Shape& shape, const PhysicsKit::Actor& actor,
                                       uint32_t& hitFlags) override;
    PhysicsKit::QueryHitType PostFilter(const PhysicsKit::FilterData&, const PhysicsKit::RaycastHit&) override
    {
        return PhysicsKit::QueryHitType::kBlock;
    }
    PhysicsKit::QueryHitType PostFilterOverlap(const PhysicsKit::FilterData&, const PhysicsKit::OverlapHit&) override
    {
        return PhysicsKit::QueryHitType::kBlock;
    }

private:
    const PhysicsKit::Shape* m_OwnShape;
    Transform* m_OwnTransform;
};
