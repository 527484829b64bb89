/*
 * Builds one edge of the chain, with the vertices on either side as its neighbours.
 */
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2ChainShape.h"

void r2ChainShape::GetChildEdge(r2EdgeShape* edge, int32_t index) const
{
    edge->m_type = r2Shape::e_edge;
    edge->m_radius = m_radius;
    edge->m_vertex1 = m_vertices[index];
    edge->m_vertex2 = m_vertices[index + 1];
    if (index > 0)
    {
        edge->m_vertex0 = m_vertices[index - 1];
        edge->m_hasVertex0 = true;
    }
    else
    {
        edge->m_vertex0 = m_prevVertex;
        edge->m_hasVertex0 = m_hasPrevVertex;
    }
    // The index runs from 0 to m_count - 2. With 4 vertices, edge 1 takes vertex 3 as its
    // neighbour, while the last edge, 2, falls back to m_nextVertex.
    if (index < m_count - 2)
    {
        edge->m_vertex3 = m_vertices[index + 2];
        edge->m_hasVertex3 = true;
    }
    else
    {
        edge->m_vertex3 = m_nextVertex;
        edge->m_hasVertex3 = m_hasNextVertex;
    }
}
