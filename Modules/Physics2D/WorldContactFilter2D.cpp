/*
 * Both entry points run one decision and differ only in a flag that says whether logging is
 * allowed. The fixtures' user data leads to the colliders and the body's user data to the
 * rigidbody, and the checks then narrow the pair down: enabled colliders, body types, effector
 * mask or layers, and last the scene's ignored pairs. The first check that fails settles the
 * answer, and nothing is stored between calls.
 */
#include "Modules/Physics2D/WorldContactFilter2D.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace
{
// User data may be null, so the type test alone is not enough to read the setting.
bool MakesFullKinematicContacts2D(const r2Body& body)
{
    const auto* rigidbody = static_cast<const Rigidbody2D*>(body.GetUserData());
    return body.GetType() == r2_kinematicBody && rigidbody && rigidbody->GetUseFullKinematicContacts();
}

bool HasMaskedEffector2D(const Collider2D& collider)
{
    return collider.GetUsedByEffector() && collider.GetEffector() && collider.GetEffector()->GetUseColliderMask();
}
} // namespace

bool WorldContactFilter2D::ShouldCollide(r2Fixture* fixtureA, r2Fixture* fixtureB)
{
    return Decide(*fixtureA, *fixtureB, false);
}

bool WorldContactFilter2D::ShouldCollideOnWorker(r2Fixture* fixtureA, r2Fixture* fixtureB)
{
    return Decide(*fixtureA, *fixtureB, true);
}

bool WorldContactFilter2D::Decide(const r2Fixture& fixtureA, const r2Fixture& fixtureB, bool onWorker) const
{
    const auto* colliderA = static_cast<const Collider2D*>(fixtureA.m_userData);
    const auto* colliderB = static_cast<const Collider2D*>(fixtureB.m_userData);
    if (!colliderA || !colliderB || !colliderA->GetEnabled() || !colliderB->GetEnabled())
        return false;
    const r2Body& bodyA = *fixtureA.GetBody();
    const r2Body& bodyB = *fixtureB.GetBody();
    // One full kinematic body is enough: paired with a static body it passes, while two plain
    // kinematic bodies need a sensor.
    if (bodyA.GetType() != r2_dynamicBody && bodyB.GetType() != r2_dynamicBody && !MakesFullKinematicContacts2D(bodyA) &&
        !MakesFullKinematicContacts2D(bodyB) && !fixtureA.m_isSensor && !fixtureB.m_isSensor)
        return false;
    if (HasMaskedEffector2D(*colliderA) || HasMaskedEffector2D(*colliderB))
    {
        if (!ShouldEffectorsCollide2D(*colliderA, *colliderB))
            return false;
    }
    else if (const Physics2DSettings* settings = GetPhysics2DSettingsPtr())
    {
        // Without settings or a game object no layer check applies. The two calls answer opposite
        // questions, hence the negation on the worker's side.
        const GameObject* a = colliderA->GetGameObjectPtr();
        const GameObject* b = colliderB->GetGameObjectPtr();
        // Workers must not log, so they skip the layer check's error path.
        const bool apart = a && b &&
                           (onWorker ? !settings->LayersCollideQuietly(a->GetLayer(), b->GetLayer())
                                     : settings->GetIgnoreLayerCollision(a->GetLayer(), b->GetLayer()));
        if (apart)
            return false;
    }
    return !m_Scene.IsIgnoredPair(colliderA, colliderB);
}
