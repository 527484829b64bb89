#pragma once
// A polyline whose children are edges. Nothing in this build creates chain
// shapes; the type exists for contact registration, for its child edges and
// for freeing a fixture's shape by type, so its own shape operations are not
// provided and the class stays a plain record.
#include <cstdint>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2EdgeShape.h"

class r2ChainShape
{
public:
    // Child `index` as an edge with its neighbours as ghost vertices.
    void GetChildEdge(r2EdgeShape* edge, int32_t index) const;

    int32_t m_type = r2Shape::e_chain;
    float m_radius = r2GetSettings().polygonRadius;
    r2Vec2* m_vertices = nullptr;
    int32_t m_count = 0;
    r2Vec2 m_prevVertex;
    r2Vec2 m_nextVertex;
    bool m_hasPrevVertex = false;
    bool m_hasNextVertex = false;
};
