// Sweeps on Bullet: a sphere or capsule moved against one shape or a whole
// world, the first contact's distance and normal, and a start inside a shape
// with and without its penetration.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Platform/Physics/PhysicsKit.h"
#include "Platform/Physics/PhysicsKitMeshes.h"
#include "tests/Platform/Physics/BulletKitScene.h"

using namespace PhysicsKit;

namespace
{
// Bullet's conservative advancement stops within a millimetre of the contact.
constexpr float kContactTolerance = 2e-3f;

// Hands the base a null touch buffer of capacity 0, so the tests read only hasBlock and block.
struct NearestSweepHit final : SweepHitCallback
{
    NearestSweepHit() : SweepHitCallback(nullptr, 0) {}
    bool ProcessTouches(const RaycastHit*, uint32_t) override { return true; }
};

constexpr uint32_t kSkippedWord = 7;

// Passes over shapes whose simulation word 0 is kSkippedWord.
struct SkipWord final : QueryFilterCallback
{
    // Answering kNone drops the shape and kBlock lets it stop the sweep. Passing the callback is
    // half of the set-up: the world sweep below also raises kQueryPreFilter in its filter data.
    QueryHitType PreFilter(const FilterData&, const Shape& shape, const Actor&, uint32_t&) override
    {
        return shape.GetSimulationFilterData().word0 == kSkippedWord ? QueryHitType::kNone : QueryHitType::kBlock;
    }
    QueryHitType PostFilter(const FilterData&, const RaycastHit&) override { return QueryHitType::kBlock; }
    QueryHitType PostFilterOverlap(const FilterData&, const OverlapHit&) override { return QueryHitType::kBlock; }
};

// halfHeight covers the cylinder part only and the caps add the radius at both ends, so
// Capsule(0.5, 0.5) is 2 × (0.5 + 0.5) = 2 long.
Geometry Capsule(float radius, float halfHeight)
{
    Geometry geometry;
    geometry.type = GeometryType::kCapsule;
    geometry.radius = radius;
    geometry.halfHeight = halfHeight;
    return geometry;
}

// The kit capsule lies along x; this turns it upright.
Pose Upright(float x, float y, float z)
{
    Pose pose = At(x, y, z);
    // Both parts are sin 45° and cos 45°, a turn of 90° about z, which takes the x axis to y.
    pose.q = {0.0f, 0.0f, 0.70710677f, 0.70710677f};
    return pose;
}
} // namespace

TEST(BulletSweeps, ASphereMeetsABoxFaceAtItsDistanceAndAStartInsideGivesZeroOrThePenetration)
{
    KitScene scene;
    ASSERT_NE(scene.world, nullptr);
    StaticActor* box = scene.AddStatic(Box(0.5f, 0.5f, 0.5f), At(0.0f, 0.0f, 0.0f));
    const Shape& shape = *box->GetShape(0);
    // The sphere and the box's near face at x -0.5 touch when the centre is at x -1. From -5 that
    // is 4 away, so a sweep of 3.9 ends 0.1 short. A start at -0.8 is 0.2 deep, given as distance
    // 0 without kHitMtd and as -0.2 with it; a start at -1.2 is 0.2 clear.
    struct Case
    {
        const char* name;
        float startX;
        Vec3 direction;
        float distance;
        uint32_t hitFlags;
        bool hit;
        float hitDistance;
        Vec3 normal;
    } cases[] = {
        {"from outside", -5.0f, {1, 0, 0}, 10.0f, 0, true, 4.0f, {-1, 0, 0}},
        {"too short", -5.0f, {1, 0, 0}, 3.9f, 0, false, 0.0f, {}},
        {"away", -5.0f, {-1, 0, 0}, 10.0f, 0, false, 0.0f, {}},
        {"inside", -0.8f, {1, 0, 0}, 10.0f, 0, true, 0.0f, {-1, 0, 0}},
        {"inside with its penetration", -0.8f, {1, 0, 0}, 10.0f, kHitMtd, true, -0.2f, {-1, 0, 0}},
        {"still and touching", -0.8f, {0, 0, 0}, 0.1f, kHitMtd, true, -0.2f, {-1, 0, 0}},
        {"still and apart", -1.2f, {0, 0, 0}, 0.1f, kHitMtd, false, 0.0f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        // The start at y 0.2 is off the box's centre line but well inside the face's ±0.5, so the
        // contact is on the face and the normal has no y part.
        ASSERT_EQ(shape.Sweep(Sphere(0.5f), At(c.startX, 0.2f, 0.0f), c.direction, c.distance, box->GetGlobalPose(), c.hitFlags, hit), c.hit);
        if (!c.hit)
            continue;
        EXPECT_NEAR(hit.distance, c.hitDistance, kContactTolerance);
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-3f);
        EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-3f);
        EXPECT_EQ(hit.shape, &shape);
        EXPECT_EQ(hit.actor, box);
    }
}

TEST(BulletSweeps, AWorldSweepFindsTheNearestShapeItsFilterLetsThroughAndMeshTriangles)
{
    KitScene scene;
    ASSERT_NE(scene.world, nullptr);
    scene.AddGround();
    scene.AddStatic(Box(0.5f, 2.0f, 0.5f), At(3.0f, 2.0f, 0.0f), kSkippedWord);
    scene.AddStatic(Box(0.5f, 2.0f, 0.5f), At(6.0f, 2.0f, 0.0f));

    // An upright capsule of radius 0.5 and height 2 standing 0.1 above the ground, moving along +x.
    NearestSweepHit side;
    // The capsule's side starts at x 0.5 and the near face is at 2.5, hence 2.0. The near box
    // carries kSkippedWord, but no callback is passed here, so it still blocks. Being 0.1 clear of
    // the ground matters with kHitMtd: an overlap at the start would be the answer instead, as in
    // the sunk case below.
    scene.world->Sweep(Capsule(0.5f, 0.5f), Upright(0.0f, 1.1f, 0.0f), {1, 0, 0}, 10.0f, side, kHitMtd, QueryFilterData{}, nullptr);
    ASSERT_TRUE(side.hasBlock);
    EXPECT_NEAR(side.block.distance, 2.0f, kContactTolerance) << "the near box's face is at x 2.5";
    EXPECT_NEAR(side.block.normal.x, -1.0f, 1e-3f);
    SkipWord skip;
    QueryFilterData filtered;
    // Or-ed in, so the flags a default QueryFilterData starts with stay set.
    filtered.flags |= kQueryPreFilter;
    NearestSweepHit beyond;
    // Past the near box the next face is at 6 - 0.5 = 5.5, which the capsule's side at 0.5 reaches
    // after 5.0.
    scene.world->Sweep(Capsule(0.5f, 0.5f), Upright(0.0f, 1.1f, 0.0f), {1, 0, 0}, 10.0f, beyond, kHitMtd, filtered, &skip);
    ASSERT_TRUE(beyond.hasBlock);
    EXPECT_NEAR(beyond.block.distance, 5.0f, kContactTolerance) << "the filter passes over the near box";

    NearestSweepHit down;
    scene.world->Sweep(Capsule(0.5f, 0.5f), Upright(0.0f, 1.1f, 0.0f), {0, -1, 0}, 10.0f, down, kHitMtd, QueryFilterData{}, nullptr);
    ASSERT_TRUE(down.hasBlock);
    EXPECT_NEAR(down.block.distance, 0.1f, kContactTolerance);
    EXPECT_NEAR(down.block.normal.y, 1.0f, 1e-3f);

    // Standing 0.05 deep in the ground: the penetration comes first.
    NearestSweepHit sunk;
    // The capsule's lowest point is at 0.95 - 1 = -0.05. The answer is the ground with its upward
    // normal, although the sweep runs along x and the box is 2.0 ahead.
    scene.world->Sweep(Capsule(0.5f, 0.5f), Upright(0.0f, 0.95f, 0.0f), {1, 0, 0}, 10.0f, sunk, kHitMtd, QueryFilterData{}, nullptr);
    ASSERT_TRUE(sunk.hasBlock);
    EXPECT_NEAR(sunk.block.distance, -0.05f, kContactTolerance);
    EXPECT_NEAR(sunk.block.normal.y, 1.0f, 1e-3f);

    // A triangle mesh lying flat at y 5 stops a sphere falling onto it.
    const std::vector<Vec3> points{{-2, 5, -2}, {2, 5, -2}, {2, 5, 2}, {-2, 5, 2}};
    // With this order the edge cross products of both triangles point along +y, towards the
    // falling sphere.
    const std::vector<uint32_t> triangles{0, 2, 1, 0, 3, 2};
    TriangleMeshDesc desc;
    // The description holds bare pointers, so both vectors have to be alive while the mesh is
    // cooked.
    desc.points = points.data();
    desc.pointCount = 4;
    desc.triangles = triangles.data();
    desc.triangleCount = 2;
    TriangleMesh* mesh = Cooking(CookingParams{}).CreateTriangleMesh(desc);
    ASSERT_NE(mesh, nullptr);
    Geometry floor;
    floor.type = GeometryType::kTriangleMesh;
    floor.mesh = mesh;
    scene.AddStatic(floor, At(10.0f, 0.0f, 0.0f));
    // Gives up the test's own hold only. The sweeps below still use the mesh, so the shape must
    // keep one of its own.
    mesh->Release();
    NearestSweepHit onMesh;
    // The sphere's lowest point is at 8 - 0.25 = 7.75, which is 2.75 above the mesh.
    scene.world->Sweep(Sphere(0.25f), At(10.0f, 8.0f, 0.0f), {0, -1, 0}, 10.0f, onMesh, 0, QueryFilterData{}, nullptr);
    ASSERT_TRUE(onMesh.hasBlock);
    EXPECT_NEAR(onMesh.block.distance, 2.75f, kContactTolerance);
    NearestSweepHit inMesh;
    // The centre is 0.1 above the mesh and the radius 0.25, so the sphere is 0.15 deep whichever
    // way it is swept.
    scene.world->Sweep(Sphere(0.25f), At(10.0f, 5.1f, 0.0f), {1, 0, 0}, 1.0f, inMesh, kHitMtd, QueryFilterData{}, nullptr);
    ASSERT_TRUE(inMesh.hasBlock);
    EXPECT_NEAR(inMesh.block.distance, -0.15f, kContactTolerance);
    // Either sign is accepted, so the test does not fix which side of the triangles the normal
    // takes.
    EXPECT_NEAR(std::fabs(inMesh.block.normal.y), 1.0f, 1e-3f);
}
