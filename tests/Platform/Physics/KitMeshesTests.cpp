// The kit's meshes: hulls and their limits, cleaned triangle meshes with
// their source triangles, the cooked format's round trip and refusals, and
// mesh shapes answering rays and overlaps on Bullet.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>
#include "Platform/Physics/PhysicsKit.h"
#include "Platform/Physics/PhysicsKitMeshes.h"
#include "tests/Platform/Physics/BulletKitScene.h"

using namespace PhysicsKit;

namespace
{
// Builds small meshes from hand-written points, cooks them, and checks the results against numbers
// worked out by hand, first on the mesh objects alone and then through a physics scene. The
// helpers come first: an in-memory stream that carries cooked bytes from writer to reader, two
// query callbacks, and the point sets that several tests share. A mesh comes back from cooking
// with a reference that the test owns. The scene tests put it in a geometry, create a shape from
// that, and then release their own reference, so the shape keeps the mesh alive while rays,
// overlaps and mass queries run.
class ByteStream final : public OutputStream, public InputStream
{
public:
    uint32_t Write(const void* source, uint32_t count) override
    {
        const auto* bytes = static_cast<const uint8_t*>(source);
        data.insert(data.end(), bytes, bytes + count);
        return count;
    }
    // Hands out at most what is left after the cursor and returns that count, so a reader sees the
    // end of the data as a short read: with 3 bytes left, a request for 4 yields 3. Writing
    // appends at the end and never moves the cursor, so a freshly written stream reads from its
    // first byte.
    uint32_t Read(void* destination, uint32_t count) override
    {
        const uint32_t taken = std::min<uint32_t>(count, static_cast<uint32_t>(data.size() - position));
        std::memcpy(destination, data.data() + position, taken);
        position += taken;
        return taken;
    }
    std::vector<uint8_t> data;
    size_t position = 0;
};

// The nearest block of a ray, no touches.
struct SingleRayHit final : RaycastHitCallback
{
    // With no touch buffer and a capacity of 0, the answer lies wholly in the inherited hasBlock
    // and block.
    SingleRayHit() : RaycastHitCallback(nullptr, 0) {}
    bool ProcessTouches(const RaycastHit*, uint32_t) override { return true; }
};

// Counts the touches of an overlap; without a filter a shape is a block instead.
struct OverlapCount final : OverlapHitCallback
{
    // The capacity passed here must stay equal to the length of the buffer below. Touches are
    // added up over calls, so the count does not depend on how many batches they arrive in.
    OverlapCount() : OverlapHitCallback(buffer, 4) {}
    bool ProcessTouches(const OverlapHit*, uint32_t count) override
    {
        found += count;
        return true;
    }
    OverlapHit buffer[4];
    uint32_t found = 0;
};

std::vector<Vec3> CubeCornersAndCentre()
{
    std::vector<Vec3> points;
    // Bits 0, 1 and 2 of i choose the sign of x, y and z, so i = 5 gives (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i)
        points.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    points.push_back({0.0f, 0.0f, 0.0f});
    return points;
}

// Two triangles of a unit square at z = 0 facing -Z (clockwise seen from -Z
// is counter-clockwise from +Z), given with a duplicate corner and a degenerate third triangle.
struct SquareSource
{
    // Point 4 repeats point 2, so merging leaves four points.
    std::vector<Vec3> points{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {1, 1, 0}};
    // The triangle without area, 1 1 3, stands between the two good ones. Dropping it shifts the
    // last triangle from index 2 to 1, which makes a remap of {0, 2} distinguishable from a plain
    // count.
    std::vector<uint32_t> triangles{0, 2, 1, 1, 1, 3, 0, 3, 4};
    // The description only points into the two vectors, so this object must outlive its use and
    // the vectors must not grow in between. Nine indices give a triangle count of 3.
    TriangleMeshDesc Desc(uint32_t flags = 0) const
    {
        TriangleMeshDesc desc;
        desc.points = points.data();
        desc.pointCount = static_cast<uint32_t>(points.size());
        desc.triangles = triangles.data();
        desc.triangleCount = static_cast<uint32_t>(triangles.size() / 3);
        desc.flags = flags;
        return desc;
    }
};
} // namespace

TEST(KitMeshes, HullsKeepTheirCornersStayWithinTheLimitAndAFlatCloudIsRefused)
{
    const Cooking cooking(CookingParams{});
    const std::vector<Vec3> cube = CubeCornersAndCentre();
    ConvexCookingResult result = ConvexCookingResult::kFailure;
    // The nine points are the eight corners and the centre. A hull keeps only the points on its
    // outside, hence 8 vertices.
    ConvexMesh* hull = cooking.CreateConvexMesh({cube.data(), static_cast<uint32_t>(cube.size())}, &result);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(result, ConvexCookingResult::kSuccess);
    EXPECT_EQ(hull->GetVertexCount(), 8u) << "the centre is inside";
    hull->Release();

    std::vector<Vec3> sphere;
    for (int i = 0; i < 2000; ++i)
    {
        // The half step keeps z between 0.9995 and -0.9995, so r never reaches zero and no point
        // falls on a pole. Since r is the square root of 1 - z², every point lies on the unit
        // sphere and none is inside the hull of the others, which forces the vertex limit to act.
        const float z = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / 2000.0f, r = std::sqrt(1.0f - z * z), a = 2.39996323f * static_cast<float>(i);
        sphere.push_back({r * std::cos(a), r * std::sin(a), z});
    }
    hull = cooking.CreateConvexMesh({sphere.data(), static_cast<uint32_t>(sphere.size())}, &result);
    ASSERT_NE(hull, nullptr);
    EXPECT_LE(hull->GetVertexCount(), kConvexVertexLimit);
    // The lower bound rejects a hull that meets the limit by becoming far too coarse.
    EXPECT_GT(hull->GetVertexCount(), 100u);
    hull->Release();

    // All five points have z = 0, so they bound no volume. The refusal must show both as a null
    // mesh and as the specific result code, which replaces the success left by the sphere.
    const std::vector<Vec3> flat{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0.5f, 0.5f, 0}};
    EXPECT_EQ(cooking.CreateConvexMesh({flat.data(), static_cast<uint32_t>(flat.size())}, &result), nullptr);
    EXPECT_EQ(result, ConvexCookingResult::kZeroAreaTestFailed);
}

TEST(KitMeshes, CleaningMergesEqualPointsDropsDegenerateTrianglesAndKeepsTheirSources)
{
    const SquareSource source;
    struct Case
    {
        bool clean;
        uint32_t flags;
        uint32_t vertices;
        std::vector<uint32_t> triangles;
        std::vector<uint32_t> remap;
    } cases[] = {
        {true, 0, 4, {0, 1, 2, 0, 3, 1}, {0, 2}},
        {true, kTriangleMeshFlipNormals, 4, {0, 1, 2, 0, 2, 3}, {0, 2}},
        {false, 0, 5, {0, 2, 1, 1, 1, 3, 0, 3, 4}, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        CookingParams params;
        params.disableCleanMesh = !c.clean;
        // The Cooking object is a temporary that is gone after this statement, while the mesh is
        // used and released later, so a mesh must not depend on the object that made it.
        TriangleMesh* mesh = Cooking(params).CreateTriangleMesh(source.Desc(c.flags));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetVertexCount(), c.vertices) << c.clean << " " << c.flags;
        // Entry i of the remap is the source triangle that mesh triangle i came from. With
        // cleaning that is {0, 2}; without it each triangle maps to itself and all five points
        // stay.
        EXPECT_EQ(mesh->GetTrianglesRemap(), c.remap) << c.clean << " " << c.flags;
        if (c.clean && c.flags == 0)
        {
            // Cleaned indices follow first use: 0 (-1,-1), 1 (1,1), 2 (1,-1), 3 (-1,1).
            EXPECT_EQ(mesh->GetTriangles(), c.triangles);
        }
        mesh->Release();
    }

    RecordedErrors errors;
    SquareSource broken;
    // The middle triangle becomes 1 9 3, and 9 lies beyond the five points. Such an index must
    // refuse the whole mesh with a single error, not merely drop the triangle.
    broken.triangles[4] = 9;
    EXPECT_EQ(Cooking(CookingParams{}, &errors).CreateTriangleMesh(broken.Desc()), nullptr);
    EXPECT_EQ(errors.codes.size(), 1u);
}

TEST(KitMeshes, CookedBytesComeBackAsTheSameMeshAndDamagedBytesAreRefusedWithOneError)
{
    const SquareSource source;
    const Cooking cooking(CookingParams{});
    ByteStream cooked;
    // The flip flag is set so that the round trip also proves that flags are stored, as a zero
    // would not.
    ASSERT_TRUE(cooking.CookTriangleMesh(source.Desc(kTriangleMeshFlipNormals), cooked));
    // A mesh made directly from the same description is the reference for the one read from bytes,
    // so cooking to a stream and creating in memory have to agree.
    TriangleMesh* original = cooking.CreateTriangleMesh(source.Desc(kTriangleMeshFlipNormals));
    RecordedErrors errors;
    // Reading moves the cursor of this stream but leaves its bytes in place, so the damage cases
    // below can still copy them.
    TriangleMesh* read = ReadCookedTriangleMesh(cooked, &errors);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetTriangles(), original->GetTriangles());
    EXPECT_EQ(read->GetTrianglesRemap(), original->GetTrianglesRemap());
    EXPECT_EQ(read->GetFlags(), kTriangleMeshFlipNormals);
    EXPECT_TRUE(errors.codes.empty());
    read->Release();
    original->Release();

    ByteStream convex;
    const std::vector<Vec3> cube = CubeCornersAndCentre();
    ASSERT_TRUE(cooking.CookConvexMesh({cube.data(), static_cast<uint32_t>(cube.size())}, convex));

    struct Damage
    {
        const char* what;
        // Edits a private copy of the good bytes in place. The fixed offsets used in the rows
        // follow the layout of the cooked format and have to move with it.
        std::function<void(std::vector<uint8_t>&)> apply;
        // Chooses the cooked hull as the starting bytes. Its row changes nothing, so the refusal
        // there comes from valid data of the wrong kind.
        bool asConvex;
    } damages[] = {
        {"a flipped vertex byte", [](std::vector<uint8_t>& b) { b[30] ^= 0x40; }, false},
        {"a cut tail", [](std::vector<uint8_t>& b) { b.resize(b.size() - 5); }, false},
        {"only a header", [](std::vector<uint8_t>& b) { b.resize(24); }, false},
        {"nothing", [](std::vector<uint8_t>& b) { b.clear(); }, false},
        {"a huge count", [](std::vector<uint8_t>& b) { b[19] = 0x7F; }, false},
        {"another version", [](std::vector<uint8_t>& b) { b[4] = 9; }, false},
        {"a convex mesh read as triangles", [](std::vector<uint8_t>&) {}, true},
    };
    for (const Damage& damage : damages)
    {
        // A new stream for each row starts with its cursor at 0, and a new error list makes the
        // expected count of one belong to that row alone.
        ByteStream bytes;
        bytes.data = damage.asConvex ? convex.data : cooked.data;
        damage.apply(bytes.data);
        RecordedErrors refused;
        EXPECT_EQ(ReadCookedTriangleMesh(bytes, &refused), nullptr) << damage.what;
        EXPECT_EQ(refused.codes.size(), 1u) << damage.what;
    }
}

TEST(KitMeshes, MeshShapesAnswerRaysWithTheirTriangleAndBackFacesOnlyWhenAsked)
{
    KitScene scene;
    ASSERT_NE(scene.world, nullptr);
    const SquareSource source;
    TriangleMesh* mesh = Cooking(CookingParams{}).CreateTriangleMesh(source.Desc());
    Geometry geometry;
    geometry.type = GeometryType::kTriangleMesh;
    geometry.mesh = mesh;
    // Scaling x and y by 2 stretches the square to -2..2, and the pose puts it at z = 5. The rays
    // at x = 1.5 would miss the unscaled square, so they also test the scale.
    geometry.meshScale = {2.0f, 2.0f, 1.0f};
    scene.AddStatic(geometry, At(0.0f, 0.0f, 5.0f));
    // From here on the raw pointer is valid only because the shape in the scene holds a reference;
    // the loop below still reads the mesh through it.
    mesh->Release();
    EXPECT_EQ(mesh->GetReferenceCount(), 1u) << "the shape holds it";

    struct Case
    {
        float x, y, z, directionZ;
        // The square faces -Z, so a ray travelling along +Z meets its front. The rays from z = 10
        // come from behind and hit only with the both-sides flag.
        uint32_t hitFlags;
        bool hit;
        uint32_t sourceTriangle;
    } cases[] = {
        {1.5f, -1.0f, 0.0f, 1.0f, 0, true, 0},
        {-1.5f, 1.0f, 0.0f, 1.0f, 0, true, 2},
        {1.5f, -1.0f, 10.0f, -1.0f, 0, false, 0},
        {1.5f, -1.0f, 10.0f, -1.0f, kHitMeshBothSides, true, 0},
        {3.0f, 0.0f, 0.0f, 1.0f, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        SingleRayHit hits;
        scene.world->Raycast({c.x, c.y, c.z}, {0.0f, 0.0f, c.directionZ}, 100.0f, hits, c.hitFlags, QueryFilterData{}, nullptr);
        // Stops the test on a mismatch, so the block is read only when there is one.
        ASSERT_EQ(hits.hasBlock, c.hit) << c.x << " " << c.y << " " << c.z;
        if (!c.hit)
            continue;
        // The plane is 5 units away from either side: from z = 0 upward and from z = 10 downward.
        EXPECT_NEAR(hits.block.distance, 5.0f, 1e-4f);
        ASSERT_LT(hits.block.faceIndex, mesh->GetTriangleCount());
        // The face index counts triangles of the cleaned mesh, so the remap is needed to get back
        // to the source. The point (1.5, -1) is below the diagonal and in source triangle 0;
        // (-1.5, 1) is above it, where face 1 maps to source triangle 2.
        EXPECT_EQ(mesh->GetTrianglesRemap()[hits.block.faceIndex], c.sourceTriangle) << c.x << " " << c.y;
    }

    // A sphere of radius 0.5 at z = 4.6 reaches 5.1 and crosses the plane at 5, while at 4.4 it
    // stops at 4.9. Its centre (1, 1) is over the diagonal where both triangles meet, yet one hit
    // is expected: shapes are counted, not triangles.
    for (float z : {4.6f, 4.4f})
    {
        OverlapCount touches;
        scene.world->Overlap(Sphere(0.5f), At(1.0f, 1.0f, z), touches, QueryFilterData{}, nullptr);
        EXPECT_EQ(touches.found + (touches.hasBlock ? 1u : 0u), z > 4.5f ? 1u : 0u) << z << ": without a filter a shape blocks";
    }
}

namespace
{
// A 2 × 1 × 1 box's corners about (3, 0, 0), and its twelve triangles wound outwards.
std::vector<Vec3> OffsetBoxCorners()
{
    std::vector<Vec3> corners;
    // Bit 0 of i picks x as 2 or 4, bits 1 and 2 the signs of y and z. The index table below
    // relies on this order, corner 7 being (4, 0.5, 0.5).
    for (int i = 0; i < 8; ++i)
        corners.push_back({3.0f + (i & 1 ? 1.0f : -1.0f), i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    return corners;
}
// Two consecutive triangles make up one side. The last pair, 1 3 5 and 3 7 5, is the side at x =
// 4. Leaving it off opens the mesh, but the other ten triangles still use all eight corners, so
// the bounding box stays the same.
const uint32_t kOffsetBoxTriangles[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};

struct MassCase
{
    // Stored as a function because each case is cooked inside its own scene, with a Cooking object
    // that reports to that scene's errors.
    const char* name;
    // A kit mesh geometry for the scene's cooking; the actor is kinematic when the mesh is a triangle mesh.
    std::function<Geometry(const Cooking&)> geometry;
    Vec3 centre;
    // The principal moments for a mass of 12, in no particular order.
    Vec3 inertia;
};
} // namespace

TEST(KitMeshes, MeshShapesWeighAsTheSolidsTheyBoundAndAnOpenMeshAsItsBox)
{
    const std::vector<Vec3> corners = OffsetBoxCorners();
    const std::vector<Vec3> tetrahedron = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    auto hull = [](const std::vector<Vec3>& points, const Vec3& scale) {
        // The points are held by reference and must live until the cases have run; the scale is
        // copied because the call passes a temporary.
        return [&points, scale](const Cooking& cooking) {
            ConvexMeshDesc desc;
            desc.points = points.data();
            desc.pointCount = static_cast<uint32_t>(points.size());
            Geometry geometry;
            geometry.type = GeometryType::kConvexMesh;
            geometry.mesh = cooking.CreateConvexMesh(desc);
            geometry.meshScale = scale;
            return geometry;
        };
    };
    auto triangles = [&corners](uint32_t count) {
        return [&corners, count](const Cooking& cooking) {
            TriangleMeshDesc desc;
            desc.points = corners.data();
            desc.pointCount = static_cast<uint32_t>(corners.size());
            desc.triangles = kOffsetBoxTriangles;
            desc.triangleCount = count;
            Geometry geometry;
            geometry.type = GeometryType::kTriangleMesh;
            geometry.mesh = cooking.CreateTriangleMesh(desc);
            return geometry;
        };
    };
    // Mass 12: a box of full sides a, b, c has I = m (b² + c²) / 12 about x, and so on.
    const MassCase cases[] = {
        {"the hull of the box weighs at the box's centre with the box's inertia", hull(corners, {1, 1, 1}), {3, 0, 0}, {2, 5, 5}},
        {"a scaled hull weighs as the scaled solid", hull(corners, {1, 2, 1}), {3, 0, 0}, {5, 5, 8}},
        // The corner tetrahedron's principal moments: m/10 about its diagonal, 5m/80 about the others.
        {"a tetrahedron's hull weighs at a quarter of its legs, not as its box", hull(tetrahedron, {1, 1, 1}), {0.25f, 0.25f, 0.25f},
         {1.2f, 0.75f, 0.75f}},
        {"a closed triangle mesh weighs as the solid it bounds", triangles(12), {3, 0, 0}, {2, 5, 5}},
        {"an open one, the box's sides without its last two triangles, as its box", triangles(10), {3, 0, 0}, {2, 5, 5}},
    };
    for (const MassCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        KitScene scene;
        Cooking cooking(CookingParams{}, &scene.errors);
        Geometry geometry = c.geometry(cooking);
        ASSERT_NE(geometry.mesh, nullptr);
        DynamicActor* body = scene.physics->CreateDynamicActor(At(0.0f, 0.0f, 0.0f));
        scene.actors.push_back(body);
        // Set before the shape is created, so the triangle mesh is never attached to a body that
        // is not kinematic.
        if (geometry.type == GeometryType::kTriangleMesh)
            body->SetBodyFlag(kBodyKinematic, true);
        ASSERT_NE(body->CreateShape(geometry, *scene.material, kShapeSimulation), nullptr);
        geometry.mesh->Release();
        body->SetMassAndUpdateInertia(12.0f);
        // The actor stands at the origin and the box is built around x = 3, so the offset has to
        // come from the mesh's own points and not from the pose.
        const Pose frame = body->GetCMassLocalPose();
        EXPECT_NEAR(frame.p.x, c.centre.x, 1e-4);
        EXPECT_NEAR(frame.p.y, c.centre.y, 1e-4);
        EXPECT_NEAR(frame.p.z, c.centre.z, 1e-4);
        // The mass frame may order the axes its own way: compare sorted.
        Vec3 inertia = body->GetMassSpaceInertiaTensor();
        float got[3] = {inertia.x, inertia.y, inertia.z}, want[3] = {c.inertia.x, c.inertia.y, c.inertia.z};
        std::sort(got, got + 3);
        std::sort(want, want + 3);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(got[axis], want[axis], 1e-3) << "axis " << axis;
        // Cooking and actor report to the same list, so the open mesh has to fall back to its box
        // without an error.
        EXPECT_TRUE(scene.errors.messages.empty());
    }
}

TEST(KitMeshes, AHeightFieldStandsOnItsFirstCornerAnswersRaysAndOverlapsCarriesABodyAndRefusesABadGrid)
{
    KitScene scene;
    ASSERT_NE(scene.world, nullptr);
    Cooking cooking(CookingParams{}, &scene.errors);
    // 3 rows along X by 4 columns along Z, each sample as high as twice its row.
    std::vector<HeightFieldSample> samples(12);
    for (uint32_t row = 0; row < 3; ++row)
        for (uint32_t column = 0; column < 4; ++column)
            samples[row * 4 + column].height = static_cast<int16_t>(2 * row);
    HeightFieldDesc desc;
    desc.rows = 3;
    desc.columns = 4;
    desc.samples = samples.data();
    HeightField* field = cooking.CreateHeightField(desc);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetSample(2, 3).height, 4);
    Geometry geometry;
    geometry.type = GeometryType::kHeightField;
    geometry.mesh = field;
    // Height 0.5 per unit: the surface rises 1 per unit of X, from 0 to 2.
    geometry.meshScale = {1.0f, 0.5f, 1.0f};
    scene.AddStatic(geometry, At(10.0f, 0.0f, 0.0f));
    field->Release();

    // Halfway between two rows the height is interpolated: over x = 0.5 between 0 and 1 it is 0.5.
    // The surface rises as fast as it runs, so its unit normal has an x of minus the square root
    // of one half.
    for (const float x : {0.5f, 1.5f})
    {
        SingleRayHit hits;
        scene.world->Raycast({10.0f + x, 5.0f, 1.5f}, {0.0f, -1.0f, 0.0f}, 100.0f, hits, 0, QueryFilterData{}, nullptr);
        ASSERT_TRUE(hits.hasBlock) << x;
        EXPECT_NEAR(hits.block.position.y, x, 1e-4f) << "the surface over x " << x;
        EXPECT_NEAR(hits.block.normal.x, -std::sqrt(0.5f), 1e-3f) << "the slope faces back along X";
    }
    SingleRayHit beside;
    // The field starts at its pose and is not centred on it, so x = 9.5 lies just outside the edge
    // at 10.
    scene.world->Raycast({9.5f, 5.0f, 1.5f}, {0.0f, -1.0f, 0.0f}, 100.0f, beside, 0, QueryFilterData{}, nullptr);
    EXPECT_FALSE(beside.hasBlock) << "nothing before the first row";

    // One unit in from the first row the surface is at height 1, so the sphere at y = 1 cuts it
    // and the one at y = 3 is well clear above.
    for (const float y : {1.0f, 3.0f})
    {
        OverlapCount touches;
        scene.world->Overlap(Sphere(0.2f), At(11.0f, y, 1.5f), touches, QueryFilterData{}, nullptr);
        EXPECT_EQ(touches.found + (touches.hasBlock ? 1u : 0u), y < 2.0f ? 1u : 0u) << y;
    }

    // A box set on the flat part of a level field comes to rest on it.
    std::vector<HeightFieldSample> level(9);
    desc.rows = 3;
    desc.columns = 3;
    desc.samples = level.data();
    geometry.mesh = cooking.CreateHeightField(desc);
    // Three samples a side, 2 units apart, span 4 by 4 from x = -10. The box at (-8, 2) therefore
    // drops over the middle sample, and resting on height 0 leaves its centre at its half extent
    // of 0.25.
    geometry.meshScale = {2.0f, 1.0f, 2.0f};
    scene.AddStatic(geometry, At(-10.0f, 0.0f, 0.0f));
    geometry.mesh->Release();
    DynamicActor* box = scene.AddDynamic(Box(0.25f, 0.25f, 0.25f), At(-8.0f, 1.0f, 2.0f));
    scene.Step(100);
    EXPECT_NEAR(box->GetGlobalPose().p.y, 0.25f, 0.02f);
    EXPECT_TRUE(scene.errors.messages.empty());

    // A single row spans no cell, the second grid has no samples, and the third has too many rows.
    // That last one points at only 12 samples, so the refusal has to come before any sample is
    // read.
    for (const HeightFieldDesc bad : {HeightFieldDesc{1, 4, samples.data()}, HeightFieldDesc{3, 4, nullptr}, HeightFieldDesc{9000, 2, samples.data()}})
    {
        // Clearing first ties the one expected message to this grid.
        scene.errors.messages.clear();
        EXPECT_EQ(cooking.CreateHeightField(bad), nullptr) << bad.rows << " x " << bad.columns;
        EXPECT_EQ(scene.errors.messages.size(), 1u);
    }
}
