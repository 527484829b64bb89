#pragma once
// Shared by the two fixture-synchronising tasks: the proxy moves one body's
// fixtures need, and the broad phase the merge applies them to.
#include "External/Rigid2D/Rigid2D/Collision/r2BroadPhase.h"
#include "Runtime/Jobs/Physics2DResultMerge.h"

class r2Body;

// Sets each proxy's box to the union of its boxes at the sweep's start and
// at the current transform, and lists a move for every box that left its
// proxy's fat box. Writes only the body's own proxies.
void r2CollectProxyMoves(const r2Body& body, const r2BroadPhase& broadPhase, dynamic_array<r2MovedProxy>& moves);

class r2BroadPhaseMoverForMerge final : public IBroadPhaseMoveTarget
{
public:
    explicit r2BroadPhaseMoverForMerge(r2BroadPhase& broadPhase) : m_broadPhase(broadPhase) {}
    void BroadPhaseMoveProxy(int32_t proxyId, r2FixtureProxy* proxy, const Vector2f& displacement) override
    {
        m_broadPhase.MoveProxy(proxyId, proxy->aabb, r2Vec2(displacement.x, displacement.y));
    }

private:
    r2BroadPhase& m_broadPhase;
};
