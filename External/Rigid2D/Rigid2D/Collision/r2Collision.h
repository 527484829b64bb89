#pragma once
// The narrow phase: contact manifolds of shape pairs, their world form, and
// the ray records the shapes and the tree share.
#include <cstdint>
#include "External/Rigid2D/Rigid2D/Common/r2Math.h"

class r2Shape;
class r2CircleShape;
class r2EdgeShape;
class r2PolygonShape;

// Which features of the two shapes meet at a contact point.
struct r2ContactFeature
{
    enum Type : uint8_t
    {
        e_vertex = 0,
        e_face = 1
    };
    uint8_t indexA;
    uint8_t indexB;
    uint8_t typeA;
    uint8_t typeB;
};

// The feature packed as one key: indexA in the lowest byte, then indexB, typeA, typeB.
union r2ContactID
{
    r2ContactFeature cf;
    uint32_t key;
};
static_assert(sizeof(r2ContactID) == 4);

inline r2ContactID r2MakeContactID(uint8_t indexA, uint8_t indexB, uint8_t typeA, uint8_t typeB)
{
    r2ContactID id;
    id.key = static_cast<uint32_t>(indexA) | (static_cast<uint32_t>(indexB) << 8) | (static_cast<uint32_t>(typeA) << 16) |
             (static_cast<uint32_t>(typeB) << 24);
    return id;
}

struct r2ManifoldPoint
{
    r2Vec2 localPoint;
    float normalImpulse = 0.0f;
    float tangentImpulse = 0.0f;
    r2ContactID id{};
};

struct r2Manifold
{
    enum Type : int32_t
    {
        e_circles = 0,
        e_faceA = 1,
        e_faceB = 2
    };
    r2ManifoldPoint points[r2::kMaxManifoldPoints];
    r2Vec2 localNormal;
    r2Vec2 localPoint;
    int32_t type = e_circles;
    int32_t pointCount = 0;
};

struct r2WorldManifold
{
    r2Vec2 normal; // from A to B
    r2Vec2 points[r2::kMaxManifoldPoints];
    float separations[r2::kMaxManifoldPoints] = {};

    void Initialize(const r2Manifold* manifold, const r2Transform& xfA, float radiusA, const r2Transform& xfB,
                    float radiusB);

private:
    // The points and separations of a face manifold along `normal`: the
    // reference face's shape holds the plane, the other the clip points.
    void PlaceFacePoints(const r2Manifold* manifold, const r2Vec2& planePoint, float planeRadius,
                         const r2Transform& clipTransform, float clipRadius);
};

struct r2ClipVertex
{
    r2Vec2 v;
    r2ContactID id{};
};

struct r2RayCastInput
{
    r2Vec2 p1;
    r2Vec2 p2;
    float maxFraction = 1.0f;
};

struct r2RayCastOutput
{
    r2Vec2 normal;
    float fraction = 0.0f;
};

void r2CollideCircles(r2Manifold* manifold, const r2CircleShape* circleA, const r2Transform& xfA,
                      const r2CircleShape* circleB, const r2Transform& xfB);
void r2CollidePolygonAndCircle(r2Manifold* manifold, const r2PolygonShape* polygonA, const r2Transform& xfA,
                               const r2CircleShape* circleB, const r2Transform& xfB);
void r2CollideEdgeAndCircle(r2Manifold* manifold, const r2EdgeShape* edgeA, const r2Transform& xfA,
                            const r2CircleShape* circleB, const r2Transform& xfB);
void r2CollideEdgeAndPolygon(r2Manifold* manifold, const r2EdgeShape* edgeA, const r2Transform& xfA,
                             const r2PolygonShape* polygonB, const r2Transform& xfB);
// Skin-thin polygons.
void r2CollidePolygons(r2Manifold* manifold, const r2PolygonShape* polygonA, const r2Transform& xfA,
                       const r2PolygonShape* polygonB, const r2Transform& xfB);
// Rounded shapes (segments as two-vertex polygons): faces clipped to their
// exact extent, else one point between the nearest corners.
void r2CollideRoundedPolygons(r2Manifold* manifold, const r2PolygonShape* polygonA, const r2Transform& xfA,
                              const r2PolygonShape* polygonB, const r2Transform& xfB);

// Clips a segment against the half plane normal·v ≤ offset; returns the
// vertices kept (0 to 2).
int32_t r2ClipSegmentToLine(r2ClipVertex vOut[2], const r2ClipVertex vIn[2], const r2Vec2& normal, float offset,
                            int32_t vertexIndexA);
