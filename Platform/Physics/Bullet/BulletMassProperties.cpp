// Mass properties of the Bullet back end's shapes per unit mass: volume,
// centre of mass and inertia tensor about it. Meshes are integrated as the
// solids they bound: a convex hull through its faces, a triangle mesh when it
// closes into a surface; a mesh enclosing nothing and a height field weigh as
// their boxes do.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#include <LinearMath/btConvexHullComputer.h>
#include "Platform/Physics/Bullet/BulletInternal.h"

namespace PhysicsKit
{
namespace
{
// Works out the volume, centre of mass and inertia per unit mass of one shape, in the shape's own
// frame. ComputeShapeMassProperties chooses by geometry type: closed formulas for spheres,
// capsules and boxes, a sum of signed tetrahedra for meshes. For a mesh, a helper scales the
// vertices, feeds the triangles to a SolidIntegral and calls Finish last, which may refuse the
// result. A refused mesh, like a height field, takes the bounding box of its collision shape
// instead. Nothing is kept between calls.
constexpr float kMassPi = 3.14159265358979f;

// Sums tetrahedra from a reference point to each triangle; the second
// moment of one is V/20 (Σ p pᵀ + s sᵀ) over its three other corners.
class SolidIntegral
{
public:
    // A reference near the points keeps the summed terms small. The matrix is zeroed here because
    // Bullet's default constructor leaves it unset.
    explicit SolidIntegral(const btVector3& reference) : m_Reference(reference), m_Moment(0, 0, 0, 0, 0, 0, 0, 0, 0) {}
    void AddTriangle(const btVector3& a, const btVector3& b, const btVector3& c)
    {
        const btVector3 p[3] = {a - m_Reference, b - m_Reference, c - m_Reference};
        // The volume is signed, so the parts of tetrahedra that reach outside the solid cancel.
        // Corners (1,0,0), (0,1,0) and (0,0,1) about the origin give 1/6, and add 1/24 to each
        // first moment and 1/60 to each diagonal second moment.
        const btScalar volume = p[0].dot(p[1].cross(p[2])) / 6;
        const btVector3 sum = p[0] + p[1] + p[2];
        m_Volume += volume;
        m_FirstMoment += sum * (volume / 4);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m_Moment[i][j] += volume / 20 * (p[0][i] * p[0][j] + p[1][i] * p[1][j] + p[2][i] * p[2][j] + sum[i] * sum[j]);
    }
    // False when the triangles enclose no volume; either winding counts.
    bool Finish(ShapeMassProperties& out) const
    {
        // Inward winding negates the volume and both moments alike. In the centre the signs cancel
        // by division; the covariance needs this factor.
        const btScalar sign = m_Volume < 0 ? -1 : 1;
        const btScalar volume = m_Volume * sign;
        // The negated comparison refuses NaN as well. On refusal, out is left untouched.
        if (!(volume > btScalar(1e-12)) || !std::isfinite(volume))
            return false;
        const btVector3 centre = m_FirstMoment / m_Volume;
        btMatrix3x3 covariance;
        // Subtracting the centre's products moves the second moment from the reference point to
        // the centre of mass.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                covariance[i][j] = m_Moment[i][j] * sign / volume - centre[i] * centre[j];
        const btScalar trace = covariance[0][0] + covariance[1][1] + covariance[2][2];
        // The inertia is the trace on the diagonal minus the covariance: a unit cube has
        // covariance 1/12 per axis, trace 1/4, and so inertia 1/6.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                out.unitInertia[i][j] = (i == j ? trace : 0) - covariance[i][j];
        out.volume = static_cast<float>(volume);
        out.centre = m_Reference + centre;
        return true;
    }

private:
    btVector3 m_Reference;
    btScalar m_Volume = 0;
    btVector3 m_FirstMoment{0, 0, 0};
    btMatrix3x3 m_Moment;
};

btVector3 Scaled(const Vec3& point, const Vec3& scale)
{
    return btVector3(point.x * scale.x, point.y * scale.y, point.z * scale.z);
}

btVector3 MeanOf(const std::vector<btVector3>& points)
{
    btVector3 sum(0, 0, 0);
    for (const btVector3& point : points)
        sum += point;
    return points.empty() ? sum : sum / static_cast<btScalar>(points.size());
}

// Every directed edge is met once, and once the other way round.
bool IsClosedSurface(const std::vector<uint32_t>& triangles)
{
    // An edge packs its start index in the high 32 bits and its end in the low ones, so swapping
    // the halves reverses it. Corners match by index, not position: a cube with separate vertices
    // for each side counts as open.
    std::vector<uint64_t> edges;
    edges.reserve(triangles.size());
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        for (int corner = 0; corner < 3; ++corner)
            edges.push_back(uint64_t(triangles[t + corner]) << 32 | triangles[t + (corner + 1) % 3]);
    std::sort(edges.begin(), edges.end());
    // The same directed edge twice means neighbours wound against each other, or more than two
    // triangles on one edge.
    if (std::adjacent_find(edges.begin(), edges.end()) != edges.end())
        return false;
    for (const uint64_t edge : edges)
        if (!std::binary_search(edges.begin(), edges.end(), (edge << 32) | (edge >> 32)))
            return false;
    return !edges.empty();
}

bool HullMassProperties(const ConvexMesh& mesh, const Vec3& scale, ShapeMassProperties& out)
{
    std::vector<btVector3> points;
    for (const Vec3& vertex : mesh.GetVertices())
        points.push_back(Scaled(vertex, scale));
    if (points.size() < 4)
        return false;
    btConvexHullComputer hull;
    // The faces come from a hull rebuilt here from the scaled points; the two zeros ask for no
    // shrinking.
    hull.compute(&points[0].x(), sizeof(btVector3), static_cast<int>(points.size()), 0, 0);
    SolidIntegral integral(MeanOf(points));
    for (int face = 0; face < hull.faces.size(); ++face)
    {
        // Each face is a fan around its first corner.
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[face]];
        const btVector3& corner = hull.vertices[first->getSourceVertex()];
        // Starts at the face's second edge and stops at the one returning to the corner: a face
        // 0-1-2-3 gives triangles 0,1,2 and 0,2,3.
        for (const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace(); edge->getTargetVertex() != first->getSourceVertex();
             edge = edge->getNextEdgeOfFace())
            integral.AddTriangle(corner, hull.vertices[edge->getSourceVertex()], hull.vertices[edge->getTargetVertex()]);
    }
    return integral.Finish(out);
}

bool SurfaceMassProperties(const TriangleMesh& mesh, const Vec3& scale, ShapeMassProperties& out)
{
    // An open surface is refused first, since its tetrahedra would sum to a volume that depends on
    // the reference point.
    if (!IsClosedSurface(mesh.GetTriangles()))
        return false;
    std::vector<btVector3> points;
    for (const Vec3& vertex : mesh.GetVertices())
        points.push_back(Scaled(vertex, scale));
    SolidIntegral integral(MeanOf(points));
    const std::vector<uint32_t>& triangles = mesh.GetTriangles();
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        integral.AddTriangle(points[triangles[t]], points[triangles[t + 1]], points[triangles[t + 2]]);
    return integral.Finish(out);
}

ShapeMassProperties BoxMassProperties(const btVector3& centre, const btVector3& half)
{
    ShapeMassProperties box;
    box.volume = static_cast<float>(8 * half.x() * half.y() * half.z());
    box.centre = centre;
    // Half extents (1,2,3) give volume 48 and inertia 13/3, 10/3 and 5/3.
    box.unitInertia.setValue((half.y() * half.y() + half.z() * half.z()) / 3, 0, 0, 0, (half.x() * half.x() + half.z() * half.z()) / 3, 0, 0, 0,
                             (half.x() * half.x() + half.y() * half.y()) / 3);
    return box;
}

ShapeMassProperties DiagonalMassProperties(float volume, const Vec3& inertia)
{
    ShapeMassProperties solid;
    solid.volume = volume;
    solid.unitInertia.setValue(inertia.x, 0, 0, 0, inertia.y, 0, 0, 0, inertia.z);
    return solid;
}
} // namespace

ShapeMassProperties ComputeShapeMassProperties(const Geometry& geometry, const btCollisionShape& shape)
{
    const float r = geometry.radius;
    switch (geometry.type)
    {
        case GeometryType::kSphere:
            return DiagonalMassProperties(4.0f / 3.0f * kMassPi * r * r * r, {0.4f * r * r, 0.4f * r * r, 0.4f * r * r});
        case GeometryType::kCapsule:
        {
            // A cylinder along X and two hemispheres, each part weighted by its volume.
            const float h = geometry.halfHeight;
            const float cylinder = kMassPi * r * r * 2.0f * h;
            const float sphere = 4.0f / 3.0f * kMassPi * r * r * r;
            const float total = cylinder + sphere;
            const float axial = (cylinder * 0.5f * r * r + sphere * 0.4f * r * r) / total;
            const float cylinderSide = r * r / 4.0f + h * h / 3.0f;
            // A hemisphere's centre of mass lies 3r/8 beyond the cylinder's end, which gives the
            // 0.75hr term. With r = h = 1, axial is 0.46 and side about 1.21.
            const float sphereSide = 0.4f * r * r + h * h + 0.75f * h * r;
            const float side = (cylinder * cylinderSide + sphere * sphereSide) / total;
            return DiagonalMassProperties(total, {axial, side, side});
        }
        case GeometryType::kConvexMesh:
        case GeometryType::kTriangleMesh:
        {
            ShapeMassProperties solid;
            const bool integrated = geometry.type == GeometryType::kConvexMesh
                                        ? HullMassProperties(*static_cast<const ConvexMesh*>(geometry.mesh), geometry.meshScale, solid)
                                        : SurfaceMassProperties(*static_cast<const TriangleMesh*>(geometry.mesh), geometry.meshScale, solid);
            if (integrated)
                return solid;
            // The box need not sit on the origin: bounds from (0,0,0) to (2,2,2) give centre
            // (1,1,1) and volume 8.
            btVector3 minimum, maximum;
            shape.getAabb(btTransform::getIdentity(), minimum, maximum);
            return BoxMassProperties((minimum + maximum) * btScalar(0.5), (maximum - minimum) * btScalar(0.5));
        }
        case GeometryType::kHeightField:
        {
            // A height field weighs as its box (it bounds no solid).
            btVector3 minimum, maximum;
            shape.getAabb(btTransform::getIdentity(), minimum, maximum);
            return BoxMassProperties((minimum + maximum) * btScalar(0.5), (maximum - minimum) * btScalar(0.5));
        }
        case GeometryType::kBox:
            break;
    }
    // A box is centred on its own origin and uses the geometry's half extents, not the collision
    // shape.
    return BoxMassProperties(btVector3(0, 0, 0), ToBullet(geometry.halfExtents));
}
} // namespace PhysicsKit
