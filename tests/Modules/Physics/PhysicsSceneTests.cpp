// Physics scenes: the kit world descriptor from the settings, the broad-phase
// regions and their bound, the pair filter, and a real step of a scene's
// Bullet world run as a job while the main thread waits.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Modules/Physics/PhysicsKitCallbacks.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsScene.h"
#include "Runtime/Jobs/Jobs.h"
#include "tests/Modules/Physics/RecordedPhysicsManagerTest.h"

namespace PhysicsSceneTests
{
using PhysicsKit::FilterData;

class PhysicsSceneTest : public RecordedPhysicsManagerTest
{
protected:
    // Creates a scene and returns the descriptor that the recording kit noted for its world.
    // Settings have to be changed before the call, since the descriptor is filled during creation.
    // `handle` is overwritten with the new scene's.
    const PhysicsKit::WorldDescriptor& NewSceneDescriptor(int32_t& handle)
    {
        handle = PhysicsManager::CreatePhysicsScene();
        return RecordingPhysicsKit::DescriptorOf(*PhysicsManager::GetPhysicsScene(handle)->GetKitScene());
    }
};

TEST_F(PhysicsSceneTest, TheDescriptorTakesGravityThePersistentManifoldsAndTheFlagsTheSettingsAskFor)
{
    // Set before the scene exists, and with a y unlike the usual -9.81, so the check shows that
    // the value comes from the settings.
    m_Manager->m_Gravity = Vector3f(0.0f, -3.0f, 1.0f);
    int32_t handle = 0;
    const PhysicsKit::WorldDescriptor& withManifolds = NewSceneDescriptor(handle);
    EXPECT_FLOAT_EQ(withManifolds.gravity.y, -3.0f);
    EXPECT_EQ(withManifolds.filter, &PhysicsSimulationFilter);
    EXPECT_EQ(withManifolds.dispatcher, &GetPhysicsKitGlobals());
    EXPECT_EQ(withManifolds.flags & PhysicsKit::kWorldEnablePcm, PhysicsKit::kWorldEnablePcm);
    // Masking with both flags and comparing with both demands that each bit is set; a plain test
    // for non-zero would pass with one of them. Other bits are left out of the check.
    EXPECT_EQ(withManifolds.flags & (PhysicsKit::kWorldEnableCcd | PhysicsKit::kWorldTriggerTriggerReports),
              PhysicsKit::kWorldEnableCcd | PhysicsKit::kWorldTriggerTriggerReports);
    EXPECT_EQ(withManifolds.broadPhase, PhysicsKit::BroadPhaseKind::kSweepAndPrune);
    EXPECT_TRUE(RecordingPhysicsKit::RegionsOf(*PhysicsManager::GetPhysicsScene(handle)->GetKitScene()).empty());

    // These settings have to reach the next scene's descriptor. A contacts generation of 0 must
    // drop the persistent manifold flag seen above, and pairs mode 3 must turn on both kinematic
    // flags.
    m_Manager->m_ContactsGeneration = 0;
    m_Manager->m_ContactPairsMode = 3;
    m_Manager->m_EnableAdaptiveForce = true;
    m_Manager->m_EnableEnhancedDeterminism = true;
    const PhysicsKit::WorldDescriptor& legacy = NewSceneDescriptor(handle);
    EXPECT_EQ(legacy.flags & PhysicsKit::kWorldEnablePcm, 0u);
    const uint32_t asked = PhysicsKit::kWorldKinematicPairs | PhysicsKit::kWorldKinematicStaticPairs | PhysicsKit::kWorldAdaptiveForce |
                           PhysicsKit::kWorldEnhancedDeterminism;
    EXPECT_EQ(legacy.flags & asked, asked);
}

TEST_F(PhysicsSceneTest, MultiBoxPruningSplitsTheWorldIntoBoundedFullHeightRegions)
{
    m_Manager->m_BroadphaseType = 1;
    struct Case
    {
        // The requested count is held between 1 and 16 per side. 8 gives 8 * 8 = 64 regions of 500
        // / 8 = 62.5; 0 and -3 give one region of 500; 1000000 is cut to 16, so 256 regions of
        // 31.25.
        int32_t subdivisions;
        size_t regions;
        float width;
    } cases[] = {{8, 64, 62.5f}, {0, 1, 500.0f}, {-3, 1, 500.0f}, {1000000, 256, 31.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subdivisions);
        m_Manager->m_WorldSubdivisions = c.subdivisions;
        int32_t handle = 0;
        EXPECT_EQ(NewSceneDescriptor(handle).broadPhase, PhysicsKit::BroadPhaseKind::kMultiBoxPruning);
        const PhysicsScene& scene = *PhysicsManager::GetPhysicsScene(handle);
        const std::vector<PhysicsKit::Bounds>& regions = RecordingPhysicsKit::RegionsOf(*scene.GetKitScene());
        ASSERT_EQ(regions.size(), c.regions);
        // The scene keeps its own list of the regions it gave the kit, and the two must agree in
        // number.
        EXPECT_EQ(scene.GetBroadPhaseRegions().size(), c.regions);
        for (const PhysicsKit::Bounds& region : regions)
        {
            EXPECT_FLOAT_EQ(region.maximum.x - region.minimum.x, c.width);
            EXPECT_FLOAT_EQ(region.maximum.z - region.minimum.z, c.width);
            // The split is made along x and z. On y every region keeps the full 500, however many
            // subdivisions were asked for.
            EXPECT_FLOAT_EQ(region.maximum.y - region.minimum.y, 500.0f);
        }
        // Each case ends its own scene, so scenes don't pile up over the loop. `scene` and
        // `regions` must not be used after this.
        PhysicsManager::DestroyPhysicsScene(handle);
    }
}

namespace
{
// Packs filter data the way the filter reads it: the layer in the low 8 bits of the first word,
// the requested pair flags from bit 8 up, and the actor and shape flags in the third word. Layer 0
// with a request of 0x8 gives 0x800. A layer above 255 would spill into the request.
FilterData Shape(uint32_t layer, uint32_t word2, uint32_t requested = 0)
{
    return {layer | (requested << 8), 0, word2, 0};
}
} // namespace

TEST_F(PhysicsSceneTest, TheFilterSuppressesDisabledMeshPairsAndIgnoredLayersAndPicksThePairFlags)
{
    // Layers 6 and 7 are used by the "ignored layers" case alone, so this rule can't affect the
    // others, which stay on layer 0.
    m_Manager->IgnoreCollision(6, 7, true);
    constexpr uint16_t kSuppress = PhysicsKit::kFilterSuppress;
    constexpr uint32_t kStatic = kShapeFilterStaticActor, kDynamic = kShapeFilterDynamicActor;
    constexpr uint32_t kTrigger = PhysicsKit::kFilterObjectTrigger;
    // A plain pair answers 0x401. Requests from both shapes are ORed in: 0x401 | 0x8 | 0x20 =
    // 0x429. A continuous pair adds 0x800 and gives 0xC01, whichever side asks. A trigger pair
    // gets 0x414, without the lowest bit of the default. Suppressed pairs leave the flags at 0.
    struct Case
    {
        const char* name;
        uint32_t attributes0;
        FilterData a;
        uint32_t attributes1;
        FilterData b;
        uint16_t filter;
        uint16_t pairFlags;
    } cases[] = {
        {"a plain contact", 0, Shape(0, kDynamic), 0, Shape(0, kStatic), 0, 0x401},
        {"a trigger on either side", kTrigger, Shape(0, kDynamic), 0, Shape(0, kStatic), 0, 0x414},
        {"requested flags join the default", 0, Shape(0, kDynamic, 0x8), 0, Shape(0, kStatic, 0x20), 0, 0x429},
        {"collisions disabled on the first", 0, Shape(0, kDynamic | kShapeFilterCollisionsDisabled), 0, Shape(0, kStatic), kSuppress, 0},
        {"collisions disabled on the second", 0, Shape(0, kDynamic), 0, Shape(0, kStatic | kShapeFilterCollisionsDisabled), kSuppress, 0},
        {"two mesh shapes", kTrigger, Shape(0, kStatic | kShapeFilterMeshGeometry), kTrigger, Shape(0, kStatic | kShapeFilterMeshGeometry),
         kSuppress, 0},
        {"one mesh shape", 0, Shape(0, kDynamic), 0, Shape(0, kStatic | kShapeFilterMeshGeometry), 0, 0x401},
        {"ignored layers", 0, Shape(6, kDynamic), 0, Shape(7, kStatic), kSuppress, 0},
        {"continuous against static meets static", 0, Shape(0, kDynamic | kShapeFilterContinuousStatic), 0, Shape(0, kStatic), 0, 0xC01},
        {"continuous against static meets dynamic", 0, Shape(0, kDynamic | kShapeFilterContinuousStatic), 0, Shape(0, kDynamic), 0, 0x401},
        {"continuous against all meets dynamic", 0, Shape(0, kDynamic), 0, Shape(0, kDynamic | kShapeFilterContinuousAll), 0, 0xC01},
        {"continuous against all meets static", 0, Shape(0, kDynamic | kShapeFilterContinuousAll), 0, Shape(0, kStatic), 0, 0xC01},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Reset for each case: the suppressed cases expect 0, and a value left from the case
        // before would make them fail.
        uint16_t pairFlags = 0;
        EXPECT_EQ(PhysicsSimulationFilter(c.attributes0, c.a, c.attributes1, c.b, pairFlags), c.filter);
        EXPECT_EQ(pairFlags, c.pairFlags);
    }
}

TEST_F(PhysicsSceneTest, AScriptedPairOfTheWorldIsDecidedByTheFilterAtEachStep)
{
    // The test works on the kit's own objects, without game objects or colliders, so the filter
    // words set below are the whole input of the decision.
    PhysicsKit::Physics& physics = *GetPhysicsKitPhysics();
    PhysicsKit::World& world = *PhysicsManager::GetPhysicsScene(0)->GetKitScene();
    PhysicsKit::DynamicActor* body = physics.CreateDynamicActor({});
    PhysicsKit::StaticActor* ground = physics.CreateStaticActor({});
    PhysicsKit::Shape* a = body->CreateShape({}, *GetDefaultKitMaterial(), PhysicsKit::kShapeSimulation);
    PhysicsKit::Shape* b = ground->CreateShape({}, *GetDefaultKitMaterial(), PhysicsKit::kShapeSimulation);
    // Layers 4 and 9 aren't ignored at first, so the first step must answer like a plain contact,
    // with 0x401.
    a->SetSimulationFilterData(Shape(4, kShapeFilterDynamicActor));
    b->SetSimulationFilterData(Shape(9, kShapeFilterStaticActor));
    // The recording kit puts this pair to the world's filter whenever the world simulates, and
    // LastAnswers returns what the latest step got.
    RecordingPhysicsKit::ScriptPair(world, *a, *b);
    world.Simulate(0.02f);
    ASSERT_EQ(RecordingPhysicsKit::LastAnswers(world).size(), 1u);
    EXPECT_EQ(RecordingPhysicsKit::LastAnswers(world)[0].pairFlags, 0x401);
    // Changed between two steps, without touching the shapes, so the second answer shows that the
    // filter looks at the ignore matrix each time. The layers are named in the reverse order of
    // the shapes, which must not matter.
    m_Manager->IgnoreCollision(9, 4, true);
    world.Simulate(0.02f);
    EXPECT_EQ(RecordingPhysicsKit::LastAnswers(world)[0].filterFlags, PhysicsKit::kFilterSuppress);
    body->Release();
    ground->Release();
}

// The engine's own kit, not the recording one.
class BulletPhysicsSceneTest : public ObjectModelTest
{
};

TEST_F(BulletPhysicsSceneTest, StepsOfTheDefaultSceneCompleteAreFetchedAndLetABodyFall)
{
    // The step runs as a job, so there must be a queue before anything is simulated.
    ASSERT_NE(GetJobQueue(), nullptr);
    PhysicsKit::Physics& physics = *GetPhysicsKitPhysics();
    PhysicsKit::World& world = *PhysicsManager::GetPhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle())->GetKitScene();
    PhysicsKit::DynamicActor* body = physics.CreateDynamicActor({});
    PhysicsKit::Geometry sphere;
    sphere.type = PhysicsKit::GeometryType::kSphere;
    body->CreateShape(sphere, *GetDefaultKitMaterial(), PhysicsKit::kShapeSimulation);
    // A body made by the physics object belongs to no world yet; without this it wouldn't take
    // part in the steps and would stay where it is.
    world.AddActor(*body);
    PhysicsKitCompletionTask completion;
    // Ten steps of 0.02 make 0.2 seconds, for which the formula gives about -0.196. Bullet updates
    // the velocity before the position, which comes to about -0.216 here; the tolerance of 0.05
    // covers the difference.
    for (int step = 0; step < 10; ++step)
    {
        // One completion object serves all the steps, so it has to be prepared again before each
        // Simulate that receives it.
        completion.Prepare(&world);
        world.Simulate(0.02f, &completion);
        // The main thread waits here until the step is complete, and only then fetches the
        // results. The next Simulate must not begin before that fetch.
        completion.Wait();
        ASSERT_TRUE(world.FetchResults(true));
    }
    // Ten steps of free fall under the default gravity.
    EXPECT_NEAR(body->GetGlobalPose().p.y, -9.81 * 0.2 * 0.2 / 2.0, 0.05);
    body->Release();
}
} // namespace PhysicsSceneTests
