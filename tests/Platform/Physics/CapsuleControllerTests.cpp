// The capsule mover on Bullet: it lands, stops at its skin width before a
// wall, climbs a step within its step offset and a slope within its limit,
// refuses higher steps and steeper slopes, and reports what it touched.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Platform/Physics/CapsuleController.h"
#include "tests/Platform/Physics/BulletKitScene.h"

using namespace PhysicsKit;

namespace
{
constexpr float kRadius = 0.5f;
// The length between the two caps, without them: the whole capsule is 1 + 2 × 0.5 = 2 high.
constexpr float kCylinder = 1.0f;
constexpr float kSkin = 0.08f;
// Where the centre hovers over flat ground: half the capsule plus the skin.
constexpr float kStandingHeight = kRadius + kCylinder * 0.5f + kSkin;
constexpr float kTolerance = 0.01f;

struct RecordedHits final : ControllerHitReport
{
    void OnShapeHit(const ControllerShapeHit& hit) override { shapes.push_back(hit); }
    void OnControllerHit(const ControllersHit& hit) override { controllers.push_back(hit); }
    std::vector<ControllerShapeHit> shapes;
    std::vector<ControllersHit> controllers;
};

struct ControllerScene : KitScene
{
    // Runs before the base's destructor, so the controllers go while the world and the physics
    // object they were made from still exist.
    ~ControllerScene()
    {
        for (CapsuleController* controller : controllers)
            controller->Release();
    }
    CapsuleController* AddController(double x, double y, double z, float slopeDegrees = 45.0f)
    {
        CapsuleControllerDesc desc;
        desc.position = {x, y, z};
        desc.radius = kRadius;
        desc.height = kCylinder;
        desc.contactOffset = kSkin;
        desc.stepOffset = 0.3f;
        // The limit is a cosine, so a smaller value allows a steeper slope: 45° gives 0.707.
        // Angles beyond 90° would turn it negative and are held at 0.
        desc.slopeLimit = std::max(std::cos(slopeDegrees / 180.0f * 3.14159265f), 0.0f);
        desc.climbingMode = CapsuleClimbingMode::kConstrained;
        desc.material = material;
        desc.reportCallback = &hits;
        CapsuleController* controller = CapsuleController::Create(*physics, *world, desc);
        // A refused description gives null. It is kept off the release list but still returned, so
        // the test can check it.
        if (controller)
            controllers.push_back(controller);
        return controller;
    }
    // A slab whose top face rises from the ground at x = footX along +x at the angle.
    void AddRamp(float footX, float degrees)
    {
        // The slab's centre is found from the foot: half its length, 5, up the slope, then half
        // its thickness, 0.5, down into the slab. At 30° with the foot at x 1 that is x 1 + 4.33 +
        // 0.25 = 5.58 and y 2.5 - 0.43 = 2.07, which puts the edge of the top face at (1, 0).
        const float angle = degrees / 180.0f * 3.14159265f;
        const Vec3 along{std::cos(angle), std::sin(angle), 0.0f};
        const Vec3 normal{-std::sin(angle), std::cos(angle), 0.0f};
        Pose pose;
        pose.q = {0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)};
        pose.p = {footX + along.x * 5.0f - normal.x * 0.5f, along.y * 5.0f - normal.y * 0.5f, 0.0f};
        AddStatic(Box(5.0f, 0.5f, 2.0f), pose);
    }
    // Moves along x by step each time, falling a little, and answers the flags of the last move.
    uint8_t Walk(CapsuleController& controller, int moves, float step = 0.1f)
    {
        // Flags of earlier moves are overwritten, and with no moves the answer is 0.
        uint8_t flags = 0;
        for (int i = 0; i < moves; ++i)
            flags = controller.Move({step, -0.05f, 0.0f}, 0.001f, 0.02f, ControllerFilters{});
        return flags;
    }
    // Falls onto what is below.
    void Settle(CapsuleController& controller)
    {
        // Up to 20 × 0.2 = 4 m of fall, far more than the tests that call this need, so the
        // capsule stands on the ground before the walk is measured.
        for (int i = 0; i < 20; ++i)
            controller.Move({0.0f, -0.2f, 0.0f}, 0.001f, 0.02f, ControllerFilters{});
    }

    RecordedHits hits;
    std::vector<CapsuleController*> controllers;
};
} // namespace

TEST(CapsuleController, AFallLandsWithTheBelowFlagAndHoversTheSkinWidthAboveTheGround)
{
    ControllerScene scene;
    ASSERT_NE(scene.world, nullptr);
    scene.AddGround();
    CapsuleController* controller = scene.AddController(0.0, 3.0, 0.0);
    ASSERT_NE(controller, nullptr);
    uint8_t flags = 0;
    int moves = 0;
    // The flag is tested first, so the move that lands ends the loop without raising the count
    // again, and moves is the exact number made. The bound of 50 ends the loop if the capsule
    // never lands.
    while (!(flags & kControllerCollisionDown) && moves++ < 50)
        flags = controller->Move({0.0f, -0.25f, 0.0f}, 0.001f, 0.02f, ControllerFilters{});
    // Compared as a whole, so a sideways or upward flag in the same move would fail.
    EXPECT_EQ(flags, kControllerCollisionDown);
    EXPECT_NEAR(controller->GetPosition().y, kStandingHeight, kTolerance);
    EXPECT_EQ(moves, 8) << "3 - 1.08 is 1.92: eight moves of 0.25";
    ASSERT_FALSE(scene.hits.shapes.empty());
    EXPECT_NEAR(scene.hits.shapes.back().worldNormal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(scene.hits.shapes.back().direction.y, -1.0f, 1e-6f);
    // The ground was the first thing added to the scene, hence index 0.
    EXPECT_EQ(scene.hits.shapes.back().actor, scene.actors[0]);
    // The actor follows the capsule.
    EXPECT_NEAR(controller->GetActor()->GetGlobalPose().p.y, controller->GetPosition().y, 1e-5f);
}

TEST(CapsuleController, AWalkIntoAWallStopsAtTheSkinWidthAndAMoveIntoItFromThereChangesNothing)
{
    ControllerScene scene;
    ASSERT_NE(scene.world, nullptr);
    scene.AddGround();
    scene.AddStatic(Box(0.5f, 2.0f, 2.0f), At(3.0f, 2.0f, 0.0f));
    CapsuleController* controller = scene.AddController(0.0, kStandingHeight, 0.0);
    ASSERT_NE(controller, nullptr);
    scene.Settle(*controller);
    // Unhindered, 40 moves of 0.1 would end at x 4, so the stop at 2.5 - 0.5 - 0.08 = 1.92 is the
    // wall's doing.
    const uint8_t flags = scene.Walk(*controller, 40);
    EXPECT_EQ(flags, kControllerCollisionSides | kControllerCollisionDown);
    EXPECT_NEAR(controller->GetPosition().x, 2.5 - kRadius - kSkin, kTolerance) << "the wall's face is at 2.5";
    EXPECT_NEAR(controller->GetPosition().y, kStandingHeight, kTolerance);

    const ExtendedVec3 before = controller->GetPosition();
    // This move has no downward part, yet the ground is still reported as below.
    EXPECT_EQ(controller->Move({0.1f, 0.0f, 0.0f}, 0.001f, 0.02f, ControllerFilters{}), kControllerCollisionSides | kControllerCollisionDown);
    EXPECT_NEAR(controller->GetPosition().x, before.x, 1e-5);
    EXPECT_NEAR(controller->GetPosition().y, before.y, 1e-5);
    // Along the wall it still slides.
    controller->Move({0.1f, 0.0f, 0.1f}, 0.001f, 0.02f, ControllerFilters{});
    // Only the part of the move into the wall is lost; the 0.1 along z is kept in full.
    EXPECT_NEAR(controller->GetPosition().z, before.z + 0.1, 1e-4);
    EXPECT_NEAR(controller->GetPosition().x, before.x, 1e-4);
}

TEST(CapsuleController, AStepWithinTheStepOffsetIsClimbedAndAHigherOneIsNot)
{
    struct Case
    {
        float stepHeight;
        bool climbed;
    } cases[] = {{0.25f, true}, {0.4f, false}};
    // The heights lie on either side of the step offset of 0.3 that AddController sets.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stepHeight);
        ControllerScene scene;
        ASSERT_NE(scene.world, nullptr);
        scene.AddGround();
        // The step's face is at x = 1.5.
        scene.AddStatic(Box(3.0f, c.stepHeight * 0.5f, 3.0f), At(4.5f, c.stepHeight * 0.5f, 0.0f));
        CapsuleController* controller = scene.AddController(0.0, kStandingHeight, 0.0);
        ASSERT_NE(controller, nullptr);
        scene.Settle(*controller);
        scene.Walk(*controller, 30);
        if (c.climbed)
        {
            EXPECT_NEAR(controller->GetPosition().y, kStandingHeight + c.stepHeight, kTolerance);
            // 30 moves of 0.1 make 3.0, so the climb must not cost any forward way.
            EXPECT_NEAR(controller->GetPosition().x, 3.0, kTolerance);
        }
        else
        {
            // The swept capsule's cap rests on the step's edge.
            const double reach = kRadius + kSkin, drop = reach - c.stepHeight;
            // The lower cap's centre is 0.58 above the ground, 0.18 above the edge of the 0.4
            // step. The capsule with its skin meets the edge sqrt(0.58² - 0.18²) = 0.551 before
            // the step's face, at x 0.949.
            EXPECT_NEAR(controller->GetPosition().y, kStandingHeight, kTolerance);
            EXPECT_NEAR(controller->GetPosition().x, 1.5 - std::sqrt(reach * reach - drop * drop), kTolerance);
        }
    }
}

TEST(CapsuleController, ASlopeWithinTheLimitIsWalkedUpAndASteeperOneIsRefused)
{
    struct Case
    {
        float degrees;
        bool climbed;
    } cases[] = {{30.0f, true}, {60.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.degrees);
        ControllerScene scene;
        ASSERT_NE(scene.world, nullptr);
        scene.AddGround();
        // The controller keeps the default limit of 45°, cosine 0.707: 30° (0.866) is within it
        // and 60° (0.5) is beyond.
        scene.AddRamp(1.0f, c.degrees);
        CapsuleController* controller = scene.AddController(-1.0, kStandingHeight, 0.0);
        ASSERT_NE(controller, nullptr);
        scene.Settle(*controller);
        const uint8_t flags = scene.Walk(*controller, 40);
        const double x = controller->GetPosition().x, y = controller->GetPosition().y;
        if (c.climbed)
        {
            EXPECT_GT(x, 2.5);
            // On the slope the centre stands (r + skin) / cos 30 above it.
            EXPECT_NEAR(y, (x - 1.0) * std::tan(30.0 / 180.0 * 3.14159265) + (kRadius + kSkin) / std::cos(30.0 / 180.0 * 3.14159265) +
                               kCylinder * 0.5f,
                        0.03);
            EXPECT_TRUE(flags & kControllerCollisionDown);
        }
        else
        {
            // 40 moves would lead to x 3; the refused capsule has to stop before the ramp's foot
            // at x 1 without gaining height.
            EXPECT_LT(x, 1.0);
            EXPECT_NEAR(y, kStandingHeight, 0.05);
            EXPECT_TRUE(flags & kControllerCollisionSides);
        }
    }
}

TEST(CapsuleController, ControllersBlockEachOtherUnlessTheirFilterPartsThemAndAnInvalidDescriptionMakesNone)
{
    ControllerScene scene;
    ASSERT_NE(scene.world, nullptr);
    scene.AddGround();
    CapsuleController* walker = scene.AddController(0.0, kStandingHeight, 0.0);
    CapsuleController* standing = scene.AddController(3.0, kStandingHeight, 0.0);
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(standing, nullptr);
    // The actor leads back to the controller that owns it.
    EXPECT_EQ(CapsuleController::FromActor(standing->GetActor()), standing);
    scene.Walk(*walker, 40);
    // 3 - 0.4 - 0.5 - 0.08 = 2.02: the other's scaled radius, then the walker's own radius and
    // skin.
    EXPECT_NEAR(walker->GetPosition().x, 3.0 - kRadius * 0.8 - kRadius - kSkin, kTolerance)
        << "the standing one's actor is its capsule scaled by 0.8";
    ASSERT_FALSE(scene.hits.controllers.empty());
    EXPECT_EQ(scene.hits.controllers.back().other, standing);

    struct Apart final : ControllerFilterCallback
    {
        // False for every pair lets the two controllers pass through each other.
        bool Filter(const CapsuleController&, const CapsuleController&) override { return false; }
    } apart;
    ControllerFilters filters;
    filters.controllerFilter = &apart;
    // Walk passes default filters, so the moves are written out here with this one. From 2.02 they
    // lead to about 6, past the standing one at 3.
    for (int i = 0; i < 40; ++i)
        walker->Move({0.1f, -0.05f, 0.0f}, 0.001f, 0.02f, filters);
    EXPECT_GT(walker->GetPosition().x, 5.0) << "walked through";

    CapsuleControllerDesc bad;
    bad.material = scene.material;
    bad.radius = 0.5f;
    bad.height = 1.0f;
    // The height of 1 plus twice the radius of 0.5 makes 2, which 2.5 exceeds.
    bad.stepOffset = 2.5f;
    EXPECT_EQ(CapsuleController::Create(*scene.physics, *scene.world, bad), nullptr) << "a step above height + 2 radius";
    // Each fault is put right before the next is made, so every refusal has one cause.
    bad.stepOffset = 0.3f;
    bad.contactOffset = 0.0f;
    EXPECT_EQ(CapsuleController::Create(*scene.physics, *scene.world, bad), nullptr);
    bad.contactOffset = 0.1f;
    bad.material = nullptr;
    EXPECT_EQ(CapsuleController::Create(*scene.physics, *scene.world, bad), nullptr);
}
