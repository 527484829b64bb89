#pragma once
// Decides which fixture pairs of a scene's world may make contacts: enabled
// colliders only; two bodies neither of which is dynamic only through full
// kinematic contacts or a sensor; an effector with a collider mask decides
// for its collider in place of the layer matrix; the scene's ignored pairs
// never touch. Job workers get the same answers through a form that only
// reads: it logs nothing and reaches no script.
#include "External/Rigid2D/Rigid2D/Dynamics/r2WorldCallbacks.h"

class PhysicsScene2D;

class WorldContactFilter2D final : public r2ContactFilter
{
public:
    explicit WorldContactFilter2D(const PhysicsScene2D& scene) : m_Scene(scene) {}
    bool ShouldCollide(r2Fixture* fixtureA, r2Fixture* fixtureB) override;
    bool ShouldCollideOnWorker(r2Fixture* fixtureA, r2Fixture* fixtureB) override;

private:
    bool Decide(const r2Fixture& fixtureA, const r2Fixture& fixtureB, bool onWorker) const;

    const PhysicsScene2D& m_Scene;
};
