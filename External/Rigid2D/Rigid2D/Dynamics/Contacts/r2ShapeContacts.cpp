/*
 * Fills a contact manifold for each pairing of shape kinds by handing both fixtures' shapes, with
 * their transforms, to a matching collision routine. A capsule is first rebuilt as a temporary
 * two-vertex polygon, or as an edge when it meets a circle, so it needs no routine of its own. The
 * temporaries live on the stack for the length of one call, and nothing is cached between calls.
 * Each Evaluate depends on fixtures A and B holding the shape kinds, in the order, that its casts
 * expect.
 */
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2ShapeContacts.h"

#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CapsuleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2EdgeShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"

namespace r2ShapeContactsDetail
{
// The cast is unchecked, so the caller must already know the fixture's shape kind; a mismatch is
// undefined behaviour.
template <typename Shape>
const Shape* ShapeOf(const r2Fixture* fixture)
{
    return static_cast<const Shape*>(fixture->GetShape());
}

r2PolygonShape SegmentPolygon(const r2Vec2& v1, const r2Vec2& v2, float radius)
{
    r2PolygonShape polygon;
    polygon.SetAsSegment(v1, v2);
    // Set after SetAsSegment, so the source shape's own radius is the one that stands, whatever
    // that call stores.
    polygon.m_radius = radius;
    return polygon;
}

r2PolygonShape CapsulePolygon(const r2CapsuleShape* capsule)
{
    return SegmentPolygon(capsule->m_vertex1, capsule->m_vertex2, capsule->m_radius);
}

r2PolygonShape EdgePolygon(const r2EdgeShape* edge)
{
    return SegmentPolygon(edge->m_vertex1, edge->m_vertex2, edge->m_radius);
}
} // namespace r2ShapeContactsDetail

using namespace r2ShapeContactsDetail;

void r2CircleContact::Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB)
{
    r2CollideCircles(manifold, ShapeOf<r2CircleShape>(m_fixtureA), xfA, ShapeOf<r2CircleShape>(m_fixtureB), xfB);
}

void r2PolygonAndCircleContact::Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB)
{
    r2CollidePolygonAndCircle(manifold, ShapeOf<r2PolygonShape>(m_fixtureA), xfA, ShapeOf<r2CircleShape>(m_fixtureB),
                              xfB);
}

void r2PolygonContact::Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB)
{
    const r2PolygonShape* a = ShapeOf<r2PolygonShape>(m_fixtureA);
    const r2PolygonShape* b = ShapeOf<r2PolygonShape>(m_fixtureB);
    // The plain polygon routine is taken only when both shapes are thin; one shape that is not
    // thin is enough to send the pair to the rounded routine.
    if (a->IsThin() && b->IsThin())
        r2CollidePolygons(manifold, a, xfA, b, xfB);
    else
        r2CollideRoundedPolygons(manifold, a, xfA, b, xfB);
}

void r2EdgeAndCircleContact::Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB)
{
    r2CollideEdgeAndCircle(manifold, ShapeOf<r2EdgeShape>(m_fixtureA), xfA, ShapeOf<r2CircleShape>(m_fixtureB), xfB);
}

void r2EdgeAndPolygonContact::Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB)
{
    r2CollideEdgeAndPolygon(manifold, ShapeOf<r2EdgeShape>(m_fixtureA), xfA, ShapeOf<r2PolygonShape>(m_fixtureB),
                            xfB);
}

void r2CapsuleAndCircleContact::Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB)
{
    const r2CapsuleShape* capsule = ShapeOf<r2CapsuleShape>(m_fixtureA);
    // A capsule against a circle is the same problem as a segment with a radius against a circle,
    // so a local edge carries the capsule's two vertices and radius. It stays in body A's local
    // frame, which is why xfA is passed on unchanged.
    r2EdgeShape edge;
    edge.Set(capsule->m_vertex1, capsule->m_vertex2);
    edge.m_radius = capsule->m_radius;
    r2CollideEdgeAndCircle(manifold, &edge, xfA, ShapeOf<r2CircleShape>(m_fixtureB), xfB);
}

void r2PolygonAndCapsuleContact::Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB)
{
    // The capsule is fixture B here, so its polygon goes second and keeps xfB; swapping the
    // arguments would swap the manifold's A and B sides.
    const r2PolygonShape capsule = CapsulePolygon(ShapeOf<r2CapsuleShape>(m_fixtureB));
    r2CollideRoundedPolygons(manifold, ShapeOf<r2PolygonShape>(m_fixtureA), xfA, &capsule, xfB);
}

void r2CapsuleContact::Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB)
{
    const r2PolygonShape a = CapsulePolygon(ShapeOf<r2CapsuleShape>(m_fixtureA));
    const r2PolygonShape b = CapsulePolygon(ShapeOf<r2CapsuleShape>(m_fixtureB));
    r2CollideRoundedPolygons(manifold, &a, xfA, &b, xfB);
}

void r2EdgeAndCapsuleContact::Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB)
{
    const r2PolygonShape edge = EdgePolygon(ShapeOf<r2EdgeShape>(m_fixtureA));
    const r2PolygonShape capsule = CapsulePolygon(ShapeOf<r2CapsuleShape>(m_fixtureB));
    r2CollideRoundedPolygons(manifold, &edge, xfA, &capsule, xfB);
}
