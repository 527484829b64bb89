// Mesh colliders on Bullet: the shared or private kit mesh behind the shape,
// what they refuse, when they build again, and what rays report of them.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsQueries.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SimulationStep.h"
#include "Platform/Physics/PhysicsKit.h"
#include "Platform/Physics/PhysicsKitMeshes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Physics/PhysicsObjectsTest.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace MeshColliderTests
{
// Builds mesh colliders from a cube mesh and checks which kit geometry ends up behind each one.
// New puts a collider on a fresh object, and GeometryOf reads the result back, with null standing
// for no shape. The tests then change one input, such as scale, options, body, trigger state or
// mesh data, and look at the geometry, the build count, the reference counts or the log. The last
// test goes through the scene query instead, so it checks the shape by what a ray reports.
class MeshColliderTest : public PhysicsObjectsTest
{
public:
    void SetUp() override
    {
        PhysicsObjectsTest::SetUp();
        PhysicsModuleStartup();
        m_Cube = NewCube();
    }

    // A closed unit cube whose triangles face outwards.
    static Mesh* NewCube()
    {
        Mesh* mesh = NewRegisteredObject<Mesh>();
        mesh->SetName("Crate");
        std::vector<Vector3f> corners;
        // The bits of the index choose the signs: bit 0 is x, bit 1 y, bit 2 z, so corner 6 is
        // (-0.5, 0.5, 0.5). The triangles below come in pairs per face, in the order -z, +z, -y,
        // +y, -x, +x, which the ray test relies on.
        for (int i = 0; i < 8; ++i)
            corners.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
        const std::vector<int32_t> triangles{0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                             2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        EXPECT_TRUE(mesh->SetVertices(corners.data(), 8));
        EXPECT_TRUE(mesh->SetIndices(triangles.data(), static_cast<uint32_t>(triangles.size()), 0, kMeshTopologyTriangles, true, 0));
        return mesh;
    }
    // A mesh collider of the mesh at the position and scale, convex when asked, under a body when given.
    MeshCollider* New(Mesh* mesh, bool convex, const Vector3f& scale = Vector3f::one, Rigidbody** body = nullptr,
                      const Vector3f& position = Vector3f::zero)
    {
        GameObject* gameObject = NewPhysicsObject(position);
        static_cast<Transform*>(gameObject->QueryComponentByType(Transform::GetClassType()))->SetLocalScale(scale);
        // The body goes on before the collider, so the first build with a mesh already meets it.
        if (body)
            *body = AddBody(gameObject, false);
        MeshCollider* collider = NewRegisteredObject<MeshCollider>();
        gameObject->AddComponentInternal(collider);
        gameObject->Activate();
        // Convexity is set while the collider has no mesh yet, so the first build with one uses
        // the wanted kind.
        collider->SetConvex(convex);
        collider->SetSharedMesh(mesh);
        return collider;
    }
    // The pointer leads into the collider's current shape, so ask again after anything that may
    // rebuild it.
    static const PhysicsKit::Geometry* GeometryOf(const MeshCollider* collider)
    {
        return collider->GetKitShape() ? &collider->GetKitShape()->GetGeometry() : nullptr;
    }

    Mesh* m_Cube = nullptr;
};

TEST_F(MeshColliderTest, DefaultOptionsOnAPlainScaleShareTheCachedMeshWhileOtherOptionsOrScalesCookPrivately)
{
    MeshCollider* shared = New(m_Cube, true, Vector3f(2.0f, 2.0f, 2.0f));
    const PhysicsKit::Geometry* geometry = GeometryOf(shared);
    ASSERT_NE(geometry, nullptr);
    EXPECT_TRUE(shared->UsesSharedKitMesh());
    EXPECT_EQ(geometry->mesh, m_Cube->GetCollisionMeshCache().GetConvexMesh());
    EXPECT_EQ(geometry->meshScale.x, 2.0f);
    // Kept as a raw pointer without a reference of its own, so that the count read below is the
    // cache's alone.
    auto* cached = static_cast<PhysicsKit::KitMesh*>(m_Cube->GetCollisionMeshCache().GetConvexMesh());
    shared->ForceRebuild();
    DestroyObjectUnchecked(&shared->GetGameObject(), 0);
    // The list must not keep the object just destroyed, or the fixture would come across it again.
    m_Objects.clear();
    EXPECT_EQ(cached->GetReferenceCount(), 1u) << "the cache still holds it; the collider never let it go";

    struct Case
    {
        const char* what;
        Vector3f scale;
        // The first case changes the options at a plain scale; the second mirrors the x axis.
        int32_t options;
    } cases[] = {{"options 6", Vector3f::one, 6}, {"a negative scale", Vector3f(-1.0f, 1.0f, 1.0f), 14}};
    for (const Case& c : cases)
    {
        MeshCollider* own = New(m_Cube, true, c.scale);
        own->SetCookingOptions(c.options);
        ASSERT_NE(GeometryOf(own), nullptr) << c.what;
        EXPECT_FALSE(own->UsesSharedKitMesh()) << c.what;
        EXPECT_EQ(GeometryOf(own)->meshScale.x, 1.0f) << c.what << ": the scale is in the vertices";
        PhysicsKit::KitMesh* first = own->GetPrivateKitMesh();
        ASSERT_NE(first, nullptr);
        // The extra reference keeps the first mesh alive across the rebuild. Its address can't be
        // reused, so the pointer comparison means something, and its count can be read: two before
        // the rebuild, one after the collider lets go.
        first->Acquire();
        own->ForceRebuild();
        EXPECT_NE(own->GetPrivateKitMesh(), first) << c.what;
        EXPECT_EQ(first->GetReferenceCount(), 1u) << c.what << ": the second build let the first go";
        first->Release();
    }

    // A rotated parent under a non-uniform scale skews the child's world scale.
    MeshCollider* skewed = New(m_Cube, true, Vector3f(1.0f, 3.0f, 1.0f));
    Transform* parent = NewRegisteredObject<Transform>();
    GameObject* parentObject = NewRegisteredObject<GameObject>();
    parentObject->AddComponentInternal(parent);
    parentObject->Activate();
    m_Objects.push_back(parentObject);
    parent->SetLocalScale(Vector3f(1.0f, 2.0f, 1.0f));
    skewed->GetGameObject().GetTransformPtr()->SetParent(parent);
    // A turn of 45 degrees about z (sine and cosine of 22.5) inside a parent stretched along y.
    // The child's x axis becomes about (0.71, 1.41) and its y axis points along (-0.71, 1.41);
    // these are not perpendicular, so no scale per axis can express the result.
    skewed->GetGameObject().GetTransformPtr()->SetLocalRotation(Quaternionf(0.0f, 0.0f, 0.38268343f, 0.92387953f));
    skewed->ForceRebuild();
    ASSERT_NE(GeometryOf(skewed), nullptr);
    EXPECT_FALSE(skewed->UsesSharedKitMesh());

    // A skewed collider has to go back to the mesh's vertices for its private build, so an
    // unreadable mesh costs it the shape.
    m_Cube->SetIsReadable(false);
    ScopedLogCapture log;
    skewed->ForceRebuild();
    EXPECT_EQ(GeometryOf(skewed), nullptr);
    EXPECT_EQ(log.CountContaining("requires the mesh to be marked as readable in order to be usable with the given transform."), 1u);
}

TEST_F(MeshColliderTest, AConcaveColliderRefusesTriggersAndNonKinematicBodiesAndBuildsOnceTheBodyIsKinematic)
{
    Rigidbody* body = nullptr;
    MeshCollider* concave = New(m_Cube, false, Vector3f::one, &body);
    EXPECT_EQ(GeometryOf(concave), nullptr);
    // The refusal is queued as a deferred message instead of being logged at once.
    EXPECT_EQ(GetDeferredPhysicsMessageCount(), 1);
    // The change on the body alone makes the collider build; the test asks for no rebuild.
    body->SetIsKinematic(true);
    ASSERT_NE(GeometryOf(concave), nullptr);
    EXPECT_EQ(GeometryOf(concave)->type, PhysicsKit::GeometryType::kTriangleMesh);

    ScopedLogCapture log;
    concave->SetIsTrigger(true);
    EXPECT_FALSE(concave->IsTrigger());
    concave->SetConvex(true);
    concave->SetIsTrigger(true);
    EXPECT_TRUE(concave->IsTrigger());
    // Refused because the collider is a trigger by now. This gives the second of the two errors
    // counted below; the first came from setting the trigger while concave.
    concave->SetConvex(false);
    EXPECT_TRUE(concave->GetConvex()) << "a trigger stays convex";
    EXPECT_EQ(log.CountContaining("Triggers on concave MeshColliders are not supported"), 2u);
}

TEST_F(MeshColliderTest, AModifiedMeshBuildsAgainWhenSetAgainAndAMeshWithoutTrianglesGivesNoShape)
{
    MeshCollider* collider = New(m_Cube, false);
    const int32_t builds = collider->GetShapeBuildCount();
    collider->SetSharedMesh(m_Cube);
    EXPECT_EQ(collider->GetShapeBuildCount(), builds) << "unchanged: nothing to do";
    // Same corner order as NewCube, so the cube's triangle list still fits the larger vertices.
    const Vector3f wider[8] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};
    m_Cube->SetVertices(wider, 8);
    collider->SetSharedMesh(m_Cube);
    EXPECT_EQ(collider->GetShapeBuildCount(), builds + 1);
    ASSERT_NE(GeometryOf(collider), nullptr);

    // Only vertices are set, which leaves the mesh with no triangles.
    Mesh* points = NewRegisteredObject<Mesh>();
    points->SetVertices(wider, 8);
    ScopedLogCapture log;
    MeshCollider* empty = New(points, true);
    EXPECT_EQ(GeometryOf(empty), nullptr);
    EXPECT_EQ(log.Count(), 0u) << "no triangles is no shape, not an error";

    // The shape's mesh loses its triangles, then its scale changes: it keeps the shape and warns.
    const int32_t none[1] = {0};
    // The count of zero is what empties the mesh; the array has one element because C++ allows no
    // empty one.
    m_Cube->SetIndices(none, 0, 0, kMeshTopologyTriangles, true, 0);
    collider->GetGameObject().GetTransformPtr()->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    // The new scale reaches the collider through this sync, so the warning is looked for after it.
    SyncPhysicsTransforms();
    EXPECT_NE(GeometryOf(collider), nullptr);
    EXPECT_EQ(log.CountContaining("Setting scale failed, ignoring request. Please check all scaling axes are non-zero."), 1u);
}

TEST_F(MeshColliderTest, RaysReportTheSourceTriangleAndItsBarycentricsAndHitBackFacesOnlyWhenAsked)
{
    // The cube spans z 4.5 to 5.5, hence the distance of 4.5 from a ray starting at z = 0.
    New(m_Cube, false, Vector3f::one, nullptr, Vector3f(0.0f, 0.0f, 5.0f));
    RaycastHit hit{};
    const Ray fromFront(Vector3f(0.2f, 0.1f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(PhysicsManager::GetPhysicsQuery().Raycast(0, fromFront, 100.0f, hit, -1, 0));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    // The face at z = -0.5 is triangles 0 (0, 2, 1) and 1 (1, 2, 3): (0.2, 0.1) lies in triangle 1.
    EXPECT_EQ(hit.faceID, 1u);
    // uv holds the weights of the triangle's second and third corners. With corners 1 (0.5, -0.5),
    // 2 (-0.5, 0.5) and 3 (0.5, 0.5), x gives 0.5 - u = 0.2, so u = 0.3; y gives a weight of 0.4
    // for corner 1, which leaves v = 0.3.
    EXPECT_NEAR(hit.uv.x, 0.3f, 1e-4f);
    EXPECT_NEAR(hit.uv.y, 0.3f, 1e-4f);

    const Ray fromInside(Vector3f(0.1f, 0.2f, 5.0f), Vector3f(0.0f, 0.0f, 1.0f));
    // The ray starts at the cube's centre, so the one face ahead, at z = 5.5, shows it its back.
    EXPECT_FALSE(PhysicsManager::GetPhysicsQuery().Raycast(0, fromInside, 100.0f, hit, -1, 0));
    GetPhysicsManager().m_QueriesHitBackfaces = true;
    ASSERT_TRUE(PhysicsManager::GetPhysicsQuery().Raycast(0, fromInside, 100.0f, hit, -1, 0));
    EXPECT_NEAR(hit.distance, 0.5f, 1e-4f);
    EXPECT_TRUE(hit.faceID == 2u || hit.faceID == 3u) << "the far face, from behind: " << hit.faceID;
}
} // namespace MeshColliderTests
