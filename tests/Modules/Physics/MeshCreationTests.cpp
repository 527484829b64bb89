// Kit meshes from render meshes: extraction and welding, convex failures
// named after the mesh, transform flags, cooked bytes and the cooking
// parameters they leave alone, and the mesh's collision cache.
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "Modules/Physics/ExtractDataFromMesh.h"
#include "Modules/Physics/MeshCreation.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Platform/Physics/PhysicsKitMeshes.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ModuleList.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace MeshCreationTests
{
// Turns small hand-made meshes into kit meshes by each route the physics module offers and checks
// the outcome. Data goes from the render mesh through extraction to a kit mesh, or to cooked bytes
// that are read back through the physics interface, or into the mesh's own collision cache. The
// fixture puts a PhysicsManager in its manager slot before starting the module and empties the
// slot afterwards. Meshes made directly belong to the test, which releases them, while those in
// the cache belong to the cache.
class MeshCreationTest : public ObjectModelTest
{
public:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        SetManagerAtIndex(kManagerPhysicsManager, NewRegisteredObject<PhysicsManager>());
        PhysicsModuleStartup();
    }
    void TearDown() override
    {
        // Emptied before the base tear-down, so the slot isn't left pointing at this test's
        // manager.
        SetManagerAtIndex(kManagerPhysicsManager, nullptr);
        ObjectModelTest::TearDown();
    }

    static Mesh* NewMesh(const char* name, const std::vector<Vector3f>& points, const std::vector<int32_t>& indices)
    {
        Mesh* mesh = NewRegisteredObject<Mesh>();
        mesh->SetName(name);
        EXPECT_TRUE(mesh->SetVertices(points.data(), static_cast<uint32_t>(points.size())));
        // An empty list leaves the mesh without triangles instead of setting an empty index
        // buffer.
        if (!indices.empty())
        {
            EXPECT_TRUE(mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kMeshTopologyTriangles, true, 0));
        }
        return mesh;
    }
    // A unit cube's eight corners and its twelve triangles.
    static Mesh* NewCube(const char* name = "Cube")
    {
        std::vector<Vector3f> corners;
        // Bits 0, 1 and 2 of the index choose the signs of x, y and z: corner 5 is (0.5, -0.5,
        // 0.5).
        for (int i = 0; i < 8; ++i)
            corners.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
        return NewMesh(name, corners, {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5});
    }
    static Matrix3x3f Identity()
    {
        Matrix3x3f matrix;
        matrix.SetIdentity();
        return matrix;
    }
    static bool SameParams(const PhysicsKit::CookingParams& a, const PhysicsKit::CookingParams& b)
    {
        // These are the three fields the cooking test sets to its own values.
        return a.meshCookingHint == b.meshCookingHint && a.disableCleanMesh == b.disableCleanMesh && a.targetPlatform == b.targetPlatform;
    }
};

TEST_F(MeshCreationTest, ExtractionMergesCoincidentVerticesUnlessAskedNotToAndRefusesAnUnreadableMesh)
{
    // Vertices 1 and 3 coincide, so merging leaves three positions and index 3 becomes 1.
    Mesh* mesh = NewMesh("Pair", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 1, 2, 3, 2, 0});
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint32_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
    ASSERT_TRUE(ExtractDataFromMesh(*mesh, positions, indices, remap, false));
    EXPECT_EQ(positions.size(), 3u);
    EXPECT_EQ(std::vector<uint32_t>(indices.begin(), indices.end()), (std::vector<uint32_t>{0, 1, 2, 1, 2, 0}));
    // The remap has an entry for each source vertex, giving its place after merging: source 3 went
    // to 1.
    EXPECT_EQ(std::vector<uint32_t>(remap.begin(), remap.end()), (std::vector<uint32_t>{0, 1, 2, 1}));
    // The same arrays are passed again, and the size of 4 shows that the results replace the old
    // contents.
    ASSERT_TRUE(ExtractDataFromMesh(*mesh, positions, indices, remap, true));
    EXPECT_EQ(positions.size(), 4u);
    EXPECT_EQ(indices[3], 3u);

    mesh->SetIsReadable(false);
    ScopedLogCapture log;
    EXPECT_FALSE(ExtractDataFromMesh(*mesh, positions, indices, remap, false));
    EXPECT_EQ(log.CountContaining("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible. Mesh asset path \"\" "
                                  "Mesh name \"Pair\""),
              1u);
}

TEST_F(MeshCreationTest, AFlatMeshCookedConvexLogsItsNameAndGivesNothing)
{
    // All four points have y = 0, so no four of them span a volume and no hull can be made.
    Mesh* flat = NewMesh("Floor Tile", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {0, 1, 2, 1, 3, 2});
    ScopedLogCapture log;
    EXPECT_EQ(CreateKitMeshFromMesh(*flat, true, Identity(), 0, false), nullptr);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The byte put in beforehand shows that a failed cook empties the output instead of leaving
    // old contents in it.
    bytes.push_back(7);
    EXPECT_FALSE(CookMeshToBytes(*flat, true, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(log.CountContaining("Failed to create Convex Mesh from source mesh \"Floor Tile\". Couldn't pick 4 vertices that don't form a single "
                                  "zero-area triangle."),
              2u);
    PhysicsKit::KitMesh* triangles = CreateKitMeshFromMesh(*flat, false, Identity(), 0, false);
    ASSERT_NE(triangles, nullptr) << "flat is fine for a triangle mesh";
    triangles->Release();
}

TEST_F(MeshCreationTest, TransformFlagsMultiplyByTheMatrixAndFlagFourTurnsTheTrianglesAround)
{
    Mesh* triangle = NewMesh("Triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    Matrix3x3f mirror = Identity();
    mirror.Get(0, 0) = -1.0f;
    struct Case
    {
        int32_t flags;
        float smallestX;
        // Flags 0 ignore the matrix. Flag 1 mirrors x, so the edges (-1, 0, 0) and (0, 1, 0) give
        // a normal of -z. The winding flag mirrors as well, even on its own, but swaps the corner
        // order, which brings the normal back to +z.
        float normalZ;
    } cases[] = {{0, 0.0f, 1.0f}, {1, -1.0f, -1.0f}, {kMeshTransformFlipWinding, -1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        auto* mesh = static_cast<PhysicsKit::TriangleMesh*>(CreateKitMeshFromMesh(*triangle, false, mirror, c.flags, false));
        ASSERT_NE(mesh, nullptr);
        const std::vector<PhysicsKit::Vec3>& v = mesh->GetVertices();
        const std::vector<uint32_t>& t = mesh->GetTriangles();
        // The corners are read through the triangle list, as the winding is held there. All
        // coordinates are 0, 1 or -1, so the exact comparisons below hold.
        const Vector3f a(v[t[0]].x, v[t[0]].y, v[t[0]].z), b(v[t[1]].x, v[t[1]].y, v[t[1]].z), c3(v[t[2]].x, v[t[2]].y, v[t[2]].z);
        EXPECT_EQ(std::min({v[0].x, v[1].x, v[2].x}), c.smallestX) << c.flags;
        EXPECT_EQ(Cross(b - a, c3 - a).z, c.normalZ) << c.flags;
        mesh->Release();
    }
}

TEST_F(MeshCreationTest, CookingLeavesTheCookingParametersAsTheyWereAndCookedBytesComeBackChecked)
{
    PhysicsKit::CookingParams custom;
    custom.meshCookingHint = PhysicsKit::MeshCookingHint::kCookingPerformance;
    custom.disableCleanMesh = true;
    custom.targetPlatform = 3;
    // The parameters belong to the shared cooking object, so a cook that changes them for its own
    // use has to put them back on success and on failure alike.
    GetPhysicsCooking().SetParams(custom);
    Mesh* cube = NewCube();
    Mesh* flat = NewMesh("Flat", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {0, 1, 2});
    dynamic_array<uint8_t> triangleBytes(kMemTempAlloc), convexBytes(kMemTempAlloc), failed(kMemTempAlloc);
    ASSERT_TRUE(CookMeshToBytes(*cube, false, triangleBytes));
    EXPECT_TRUE(SameParams(GetPhysicsCooking().GetParams(), custom));
    ASSERT_TRUE(CookMeshToBytes(*cube, true, convexBytes));
    {
        ScopedLogCapture log;
        EXPECT_FALSE(CookMeshToBytes(*flat, true, failed));
    }
    EXPECT_TRUE(SameParams(GetPhysicsCooking().GetParams(), custom)) << "also after a failure";
    // The route with explicit cooking options must restore the parameters too.
    PhysicsKit::KitMesh* made = CreateKitMeshWithOptions(*cube, false, 6, Identity(), 0);
    ASSERT_NE(made, nullptr);
    made->Release();
    EXPECT_TRUE(SameParams(GetPhysicsCooking().GetParams(), custom));
    // Put back to the default values, or the custom ones would reach later tests.
    GetPhysicsCooking().SetParams(PhysicsKit::CookingParams{});

    IPhysics* physics = GetIPhysics();
    ASSERT_NE(physics, nullptr);
    // The cast has to agree with the first argument, false for a triangle mesh and true for a
    // convex one, and so has the release call.
    auto* triangles = static_cast<PhysicsKit::TriangleMesh*>(
        physics->CreateMeshFromCookedBytes(false, triangleBytes.data(), static_cast<int32_t>(triangleBytes.size())));
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(triangles->GetTriangleCount(), 12u);
    physics->ReleaseTriangleMesh(triangles);
    auto* hull = static_cast<PhysicsKit::ConvexMesh*>(
        physics->CreateMeshFromCookedBytes(true, convexBytes.data(), static_cast<int32_t>(convexBytes.size())));
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->GetVertexCount(), 8u);
    physics->ReleaseConvexMesh(hull);

    // One flipped bit in the middle keeps the length the same, so only a check of the contents can
    // notice it. It comes after the good read above, which needs the bytes unchanged.
    triangleBytes[triangleBytes.size() / 2] ^= 0x10;
    struct Refused
    {
        bool convex;
        const dynamic_array<uint8_t>* bytes;
        int32_t size;
    } refused[] = {{true, &triangleBytes, static_cast<int32_t>(triangleBytes.size())},
                   {false, &convexBytes, static_cast<int32_t>(convexBytes.size())},
                   {false, &triangleBytes, static_cast<int32_t>(triangleBytes.size())},
                   {true, &convexBytes, 10},
                   {true, &convexBytes, 0}};
    for (const Refused& r : refused)
    {
        ScopedLogCapture log;
        EXPECT_EQ(physics->CreateMeshFromCookedBytes(r.convex, r.bytes->data(), r.size), nullptr) << r.convex << " " << r.size;
        EXPECT_EQ(log.Count(), 1u) << r.convex << " " << r.size;
    }
}

TEST_F(MeshCreationTest, TheCollisionCacheMakesEachKitMeshOnceMarksDirtyOnlyWhenItHoldsOneAndPrebakesByUsageFlags)
{
    Mesh* cube = NewCube();
    CollisionMeshCache& cache = cube->GetCollisionMeshCache();
    cache.MarkDirty();
    EXPECT_FALSE(cache.IsDirty()) << "nothing to be stale yet";
    void* convex = cache.GetOrCreateConvexMesh(*cube);
    ASSERT_NE(convex, nullptr);
    EXPECT_EQ(cache.GetOrCreateConvexMesh(*cube), convex);
    // The count stays at one after two requests: the reference is the cache's own, so callers must
    // not release what they get.
    EXPECT_EQ(static_cast<PhysicsKit::KitMesh*>(convex)->GetReferenceCount(), 1u);
    // Making one kind of mesh doesn't make the other.
    EXPECT_EQ(cache.GetTriangleMesh(), nullptr);
    cache.MarkDirty();
    EXPECT_TRUE(cache.IsDirty());
    cache.Release();
    EXPECT_FALSE(cache.HasAny());

    struct Case
    {
        int32_t usage;
        // Bit 0x8 asks for the convex mesh and 0x10 for the triangle mesh, so 0x18 asks for both.
        bool convex, triangles;
    } cases[] = {{0, false, false}, {0x10, false, true}, {0x8, true, false}, {0x18, true, true}};
    for (const Case& c : cases)
    {
        cube->SetMeshUsageFlags(c.usage);
        cache.Prebake(*cube);
        EXPECT_EQ(cache.GetConvexMesh() != nullptr, c.convex) << c.usage;
        EXPECT_EQ(cache.GetTriangleMesh() != nullptr, c.triangles) << c.usage;
        // Emptied after each case; otherwise a mesh left from one would hide what the next one
        // bakes.
        cache.Release();
    }
}
} // namespace MeshCreationTests
