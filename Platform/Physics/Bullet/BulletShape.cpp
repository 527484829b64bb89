// The Bullet back end's shapes: geometry, flags, filter data, local poses,
// bounds; their mass properties are in BulletMassProperties.cpp.
#include <algorithm>
#include <cmath>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include "Platform/Physics/Bullet/BulletInternal.h"

namespace PhysicsKit
{
namespace
{
const char kBulletShapeFile[] = "Platform/Physics/Bullet/BulletShape.cpp";

// A triangle mesh's tree, built once per kit mesh and shared by its shapes.
struct BulletTriangleMeshData
{
    // Nothing is copied out of the mesh: the part only points at its triangle and vertex arrays,
    // and the tree in turn points at the member array. The mesh's data must therefore stay in
    // place, and this object must not be moved, for as long as a shape uses the tree.
    explicit BulletTriangleMeshData(const TriangleMesh& mesh)
    {
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(mesh.GetTriangleCount());
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh.GetTriangles().data());
        // Three 32-bit indices make one triangle, so the stride is 12 bytes.
        part.m_triangleIndexStride = 3 * sizeof(uint32_t);
        part.m_numVertices = static_cast<int>(mesh.GetVertexCount());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh.GetVertices().data());
        part.m_vertexStride = sizeof(Vec3);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        array.addIndexedMesh(part, PHY_INTEGER);
        tree = new btBvhTriangleMeshShape(&array, true);
    }
    // The destructor's body runs before the members are destroyed, so the tree goes while the
    // array it reads still exists.
    ~BulletTriangleMeshData() { delete tree; }
    btTriangleIndexVertexArray array;
    btBvhTriangleMeshShape* tree;
};

// The tree is built unscaled; each shape lays its own scale over it, which is what lets shapes of
// different scales share one tree.
btBvhTriangleMeshShape& TreeOf(TriangleMesh& mesh)
{
    // Shapes are made on the main thread, so the tree is built there once.
    if (!mesh.GetBackEndData())
        mesh.SetBackEndData(new BulletTriangleMeshData(mesh), [](void* data) { delete static_cast<BulletTriangleMeshData*>(data); });
    return *static_cast<BulletTriangleMeshData*>(mesh.GetBackEndData())->tree;
}

// A height field's heights in Bullet's order: along X (the rows) first.
const short* BulletHeightsOf(HeightField& field)
{
    if (!field.GetBackEndData())
    {
        // With 3 rows and 2 columns, the sample at row 2, column 1 lands at 1 × 3 + 2 = 5. The
        // terrain shape reads this vector in place, so it must keep its size and stay with the
        // field.
        auto* heights = new std::vector<short>(static_cast<size_t>(field.GetRowCount()) * field.GetColumnCount());
        for (uint32_t column = 0; column < field.GetColumnCount(); ++column)
            for (uint32_t row = 0; row < field.GetRowCount(); ++row)
                (*heights)[static_cast<size_t>(column) * field.GetRowCount() + row] = field.GetSample(row, column).height;
        field.SetBackEndData(heights, [](void* data) { delete static_cast<std::vector<short>*>(data); });
    }
    return static_cast<const std::vector<short>*>(field.GetBackEndData())->data();
}

// Bullet's terrain centres its grid on its own origin; a compound of that
// one child moves it so that the grid's first corner and height 0 sit at
// the shape's origin.
btCollisionShape* MakeHeightFieldShape(const Geometry& geometry)
{
    auto& field = *static_cast<HeightField*>(geometry.mesh);
    const int rows = static_cast<int>(field.GetRowCount()), columns = static_cast<int>(field.GetColumnCount());
    const btScalar low = field.GetMinimumHeight(), high = field.GetMaximumHeight();
    auto* terrain = new btHeightfieldTerrainShape(rows, columns, BulletHeightsOf(field), 1, low, high, 1, false);
    terrain->setLocalScaling(ToBullet(geometry.meshScale));
    const Vec3& scale = geometry.meshScale;
    auto* placed = new btCompoundShape(false, 1);
    // With 5 rows and scale.x 2 the terrain spans -4 to 4, and the shift of 2 × 4 / 2 = 4 makes it
    // 0 to 8. With heights from -10 to 30 and scale.y 0.5 it spans -10 to 10, and the shift of 5
    // makes it -5 to 15, the scaled heights themselves.
    placed->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(scale.x * btScalar(rows - 1) / 2, scale.y * (low + high) / 2,
                                                                             scale.z * btScalar(columns - 1) / 2)),
                          terrain);
    return placed;
}

// The caller owns the result. A height field comes back as a compound that does not own its
// terrain child, so the destructor of BulletShape frees that child separately.
btCollisionShape* MakeCollisionShape(const Geometry& geometry)
{
    switch (geometry.type)
    {
        case GeometryType::kSphere:
            return new btSphereShape(geometry.radius);
        case GeometryType::kCapsule:
            // Bullet's capsule takes the length between the two cap centres, not the full length:
            // radius 0.5 and halfHeight 1 give 2 here and a capsule 3 long on X.
            return new btCapsuleShapeX(geometry.radius, 2.0f * geometry.halfHeight);
        case GeometryType::kConvexMesh:
        {
            const std::vector<Vec3>& vertices = static_cast<ConvexMesh*>(geometry.mesh)->GetVertices();
            // The hull copies the points, unlike the mesh and terrain shapes. Reading the first
            // element requires at least one vertex.
            auto* hull = new btConvexHullShape(&vertices[0].x, static_cast<int>(vertices.size()), sizeof(Vec3));
            hull->setLocalScaling(ToBullet(geometry.meshScale));
            // Without this Bullet's default margin would grow the hull beyond its vertices.
            hull->setMargin(0);
            return hull;
        }
        case GeometryType::kTriangleMesh:
            // The scaled shape only refers to the shared tree; deleting it leaves the tree to the
            // mesh.
            return new btScaledBvhTriangleMeshShape(&TreeOf(*static_cast<TriangleMesh*>(geometry.mesh)), ToBullet(geometry.meshScale));
        case GeometryType::kHeightField:
            return MakeHeightFieldShape(geometry);
        case GeometryType::kBox:
            break;
    }
    return new btBoxShape(ToBullet(geometry.halfExtents));
}

// The constructor's Acquire and the destructor's Release both hang on this test, so it must name
// exactly the kinds whose geometry.mesh is used.
bool IsMeshGeometry(const Geometry& geometry)
{
    return geometry.type == GeometryType::kConvexMesh || geometry.type == GeometryType::kTriangleMesh ||
           geometry.type == GeometryType::kHeightField;
}

// Half extents of the geometry's box in its own frame.
Vec3 LocalHalfExtents(const Geometry& geometry)
{
    switch (geometry.type)
    {
        case GeometryType::kSphere:
            return {geometry.radius, geometry.radius, geometry.radius};
        case GeometryType::kCapsule:
            return {geometry.radius + geometry.halfHeight, geometry.radius, geometry.radius};
        case GeometryType::kConvexMesh:
        case GeometryType::kTriangleMesh:
        case GeometryType::kHeightField:
        case GeometryType::kBox:
            break;
    }
    return geometry.halfExtents;
}
} // namespace

// The Bullet shape is made from the parameter, not from m_Geometry, so it does not depend on the
// members' order. The mesh is acquired only in the body, so the caller must hold it until then.
BulletShape::BulletShape(BulletActorCore& actor, const Geometry& geometry, Material& material, uint32_t flags)
    : m_Actor(actor), m_Geometry(geometry), m_Flags(flags), m_Material(&material), m_CollisionShape(MakeCollisionShape(geometry))
{
    m_CollisionShape->setUserPointer(this);
    if (IsMeshGeometry(m_Geometry))
        m_Geometry.mesh->Acquire();
    m_MassProperties = ComputeShapeMassProperties(m_Geometry, *m_CollisionShape);
}

BulletShape::~BulletShape()
{
    // The child is fetched while the compound still exists. The mesh is released last because the
    // terrain and the triangle tree read data that belongs to it.
    if (m_Geometry.type == GeometryType::kHeightField)
        delete static_cast<btCompoundShape*>(m_CollisionShape)->getChildShape(0);
    delete m_CollisionShape;
    if (IsMeshGeometry(m_Geometry))
        m_Geometry.mesh->Release();
}

// Deletes the object alone. Unlike Release it tells neither the world nor the actor, so the actor
// must no longer use the shape.
void BulletShape::Destroy()
{
    delete this;
}

void BulletShape::SetGeometry(const Geometry& geometry)
{
    BulletFoundation& foundation = m_Actor.physics.GetBulletFoundation();
    // Mesh kinds are refused even when the type matches, so the mesh reference taken in the
    // constructor stays balanced and the shape replaced below has no separate child to free.
    if (geometry.type != m_Geometry.type || IsMeshGeometry(geometry))
    {
        foundation.Report(kErrorInvalidOperation, "Shape::SetGeometry: only a primitive of the shape's own kind can be set.", kBulletShapeFile,
                          __LINE__);
        return;
    }
    // All three sizes are checked whatever the kind: a sphere with a NaN in halfExtents is refused
    // too.
    const bool finite = IsFinite(geometry.halfExtents) && std::isfinite(geometry.radius) && std::isfinite(geometry.halfHeight);
    if (!AcceptFinite(foundation, finite, "Shape::SetGeometry: geometry is not valid."))
        return;
    btCollisionShape* previous = m_CollisionShape;
    m_Geometry = geometry;
    m_CollisionShape = MakeCollisionShape(geometry);
    m_CollisionShape->setUserPointer(this);
    m_MassProperties = ComputeShapeMassProperties(m_Geometry, *m_CollisionShape);
    // The compound lets go of the old child before it goes.
    m_Actor.RebuildCompound();
    delete previous;
}

void BulletShape::SetFlag(ShapeFlag flag, bool value)
{
    // Clearing flag 4 from flags 5 gives 5 & ~4 = 1. A call that changes nothing returns before
    // the costly rebuild.
    const uint32_t flags = value ? (m_Flags | flag) : (m_Flags & ~static_cast<uint32_t>(flag));
    if (flags == m_Flags)
        return;
    m_Flags = flags;
    m_Actor.RebuildCompound();
}

// The world's filter function reads this data pair by pair; the compound does not hold it, so a
// refilter is enough and nothing is rebuilt.
void BulletShape::SetSimulationFilterData(const FilterData& data)
{
    m_SimulationFilter = data;
    m_Actor.Refilter();
}

// A refused pose leaves the old pose and the compound as they were. An accepted one needs the
// rebuild, because the compound keeps its own child transforms.
void BulletShape::SetLocalPose(const Pose& pose)
{
    if (!AcceptFinite(m_Actor.physics.GetBulletFoundation(), IsFinite(pose), "Shape::SetLocalPose: pose is not valid."))
        return;
    m_LocalPose = pose;
    m_Actor.RebuildCompound();
}

// The offset is only stored; the Bullet shape and the compound stay as they are.
void BulletShape::SetContactOffset(float offset)
{
    if (AcceptFinite(m_Actor.physics.GetBulletFoundation(), std::isfinite(offset), "Shape::SetContactOffset: offset is not valid."))
        m_ContactOffset = offset;
}

void BulletShape::SetRestOffset(float offset)
{
    if (AcceptFinite(m_Actor.physics.GetBulletFoundation(), std::isfinite(offset), "Shape::SetRestOffset: offset is not valid."))
        m_RestOffset = offset;
}

Actor* BulletShape::GetActor() const
{
    return &m_Actor.self;
}

// The bounds are for the actor pose passed in, which need not be the actor's current one.
Bounds BulletShape::GetWorldBounds(const Pose& actorPose) const
{
    const Pose pose = Multiply(actorPose, m_LocalPose);
    if (IsMeshGeometry(m_Geometry))
    {
        btVector3 minimum, maximum;
        m_CollisionShape->getAabb(ToBullet(pose), minimum, maximum);
        return {FromBullet(minimum), FromBullet(maximum)};
    }
    const Vec3 half = LocalHalfExtents(m_Geometry);
    // The box around a rotated box: each world extent sums |R_ij| × half_j.
    const Vec3 ax = Rotate(pose.q, {1, 0, 0}), ay = Rotate(pose.q, {0, 1, 0}), az = Rotate(pose.q, {0, 0, 1});
    // A box with half extents (1, 2, 3) turned 90° about Z has ay = (-1, 0, 0), so its X extent is
    // 2, its Y extent 1 and its Z extent 3.
    Vec3 extent{std::fabs(ax.x) * half.x + std::fabs(ay.x) * half.y + std::fabs(az.x) * half.z,
                std::fabs(ax.y) * half.x + std::fabs(ay.y) * half.y + std::fabs(az.y) * half.z,
                std::fabs(ax.z) * half.x + std::fabs(ay.z) * half.y + std::fabs(az.z) * half.z};
    // The sum above would be too large for round shapes: a unit sphere turned by 45° would get
    // 1.41. A capsule is its core segment's extent plus the radius: with radius 0.5 and halfHeight
    // 1 at 45° in the XY plane, X gets 0.71 + 0.5 = 1.21 instead of 1.41.
    if (m_Geometry.type == GeometryType::kSphere)
        extent = half;
    else if (m_Geometry.type == GeometryType::kCapsule)
        extent = {std::fabs(ax.x) * m_Geometry.halfHeight + m_Geometry.radius, std::fabs(ax.y) * m_Geometry.halfHeight + m_Geometry.radius,
                  std::fabs(ax.z) * m_Geometry.halfHeight + m_Geometry.radius};
    return {{pose.p.x - extent.x, pose.p.y - extent.y, pose.p.z - extent.z}, {pose.p.x + extent.x, pose.p.y + extent.y, pose.p.z + extent.z}};
}

// The world and the actor are told while the object still exists; deleting first would leave both
// with a dangling pointer.
void BulletShape::Release()
{
    if (m_Actor.world)
        m_Actor.world->ForgetShape(*this);
    m_Actor.RemoveShape(*this);
    delete this;
}

} // namespace PhysicsKit
