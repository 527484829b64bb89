/*
 * Builds and releases the kit world behind one physics scene and decides how its shape pairs are
 * treated. Creation copies the manager's settings into a plain struct, turns that into a world
 * descriptor, and then adds what the descriptor does not carry: the report callback, the
 * broad-phase regions, the friction type and the scene material. The filter works from the shapes'
 * filter words and asks the manager about ignored layers and colliders. CreateKitScene does
 * nothing while a world exists, so new settings need ReleaseKitScene first.
 */
#include "Modules/Physics/PhysicsScene.h"
#include <algorithm>
#include "Modules/Physics/KitValues.h"
#include "Modules/Physics/PhysicsKitCallbacks.h"
#include "Modules/Physics/PhysicsManager.h"

namespace
{
// Trigger pairs report touches but lack the solve flag, so they do not push bodies apart.
constexpr uint16_t kTriggerPairFlags =
    PhysicsKit::kPairNotifyTouchFound | PhysicsKit::kPairNotifyTouchLost | PhysicsKit::kPairDetectDiscreteContact;
constexpr uint16_t kContactPairFlags = PhysicsKit::kPairSolveContact | PhysicsKit::kPairDetectDiscreteContact;
constexpr uint16_t kContinuousPairFlags = PhysicsKit::kPairDetectCcdContact | PhysicsKit::kPairSolveContact;
// Clears bits 2 and 3 of the shifted test in the filter. After the shift by 2 those places hold
// the disabled and mesh bits, which would otherwise match the other shape's continuous bits.
constexpr uint32_t kContinuousModeMask = 0x3FF3;
// The scene material: friction 1 and 1, bounce 0.01.
constexpr float kSceneMaterialFriction = 1.0f;
constexpr float kSceneMaterialRestitution = 0.01f;
} // namespace

// The result is a copy: a later change in the manager does not reach a world already built from
// it.
PhysicsSceneSettings GetCurrentPhysicsSceneSettings()
{
    PhysicsSceneSettings settings;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!manager)
        return settings;
    settings.gravity = KitVector(manager->m_Gravity);
    settings.contactsGeneration = manager->m_ContactsGeneration;
    settings.contactPairsMode = manager->m_ContactPairsMode;
    settings.broadphaseType = manager->m_BroadphaseType;
    settings.worldBoundsCentre = KitVector(manager->m_WorldBounds.m_Center);
    settings.worldBoundsExtent = KitVector(manager->m_WorldBounds.m_Extent);
    settings.worldSubdivisions = manager->m_WorldSubdivisions;
    settings.frictionType = manager->m_FrictionType;
    settings.enableAdaptiveForce = manager->m_EnableAdaptiveForce;
    settings.enableEnhancedDeterminism = manager->m_EnableEnhancedDeterminism;
    settings.enableUnifiedHeightmaps = manager->m_EnableUnifiedHeightmaps;
    settings.bounceThreshold = manager->m_BounceThreshold;
    return settings;
}

PhysicsKit::WorldDescriptor MakeKitWorldDescriptor(const PhysicsSceneSettings& settings)
{
    PhysicsKit::WorldDescriptor descriptor;
    descriptor.gravity = settings.gravity;
    descriptor.filter = &PhysicsSimulationFilter;
    // A broad-phase type other than 1 falls back to sweep and prune.
    descriptor.broadPhase = settings.broadphaseType == 1 ? PhysicsKit::BroadPhaseKind::kMultiBoxPruning : PhysicsKit::BroadPhaseKind::kSweepAndPrune;
    uint32_t flags = PhysicsKit::kWorldEnableActiveActors | PhysicsKit::kWorldTriggerTriggerReports | PhysicsKit::kWorldEnableCcd;
    if (settings.contactsGeneration == 1)
        flags |= PhysicsKit::kWorldEnablePcm;
    if (settings.enableAdaptiveForce)
        flags |= PhysicsKit::kWorldAdaptiveForce;
    // The mode is read as two separate bits: 1 adds kinematic pairs, 2 adds kinematic-static
    // pairs, 3 adds both.
    if (settings.contactPairsMode & 1)
        flags |= PhysicsKit::kWorldKinematicPairs;
    if (settings.contactPairsMode & 2)
        flags |= PhysicsKit::kWorldKinematicStaticPairs;
    if (settings.enableEnhancedDeterminism)
        flags |= PhysicsKit::kWorldEnhancedDeterminism;
    descriptor.flags = flags;
    descriptor.dispatcher = &GetPhysicsKitGlobals();
    descriptor.bounceThresholdVelocity = settings.bounceThreshold;
    return descriptor;
}

uint16_t PhysicsSimulationFilter(uint32_t attributes0, const PhysicsKit::FilterData& data0, uint32_t attributes1,
                                 const PhysicsKit::FilterData& data1, uint16_t& pairFlags)
{
    // One disabled shape is enough to drop the pair, while mesh geometry drops it only when both
    // shapes have it. A suppressed pair leaves `pairFlags` unwritten.
    if ((data0.word2 & kShapeFilterCollisionsDisabled) || (data1.word2 & kShapeFilterCollisionsDisabled) ||
        ((data0.word2 & kShapeFilterMeshGeometry) && (data1.word2 & kShapeFilterMeshGeometry)))
        return PhysicsKit::kFilterSuppress;
    const int32_t layer0 = static_cast<int32_t>(data0.word0 & kShapeFilterLayerMask);
    const int32_t layer1 = static_cast<int32_t>(data1.word0 & kShapeFilterLayerMask);
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // Without a manager the layer test is skipped, but individually ignored colliders are still
    // honoured.
    if ((manager && manager->GetIgnoreCollision(layer0, layer1)) || PhysicsManager::AreCollidersIgnored(data0, data1))
        return PhysicsKit::kFilterSuppress;
    const bool trigger = ((attributes0 | attributes1) & PhysicsKit::kFilterObjectTrigger) != 0;
    // The flags requested by either shape are joined with the base set. A word 0 of 0x0405 means
    // layer 5 and requested flags 0x04.
    pairFlags = static_cast<uint16_t>(((data0.word0 | data1.word0) >> 8) | (trigger ? kTriggerPairFlags : kContactPairFlags));
    // A continuous body meeting a shape of the kind its mode covers.
    if ((((data0.word2 >> 2) & data1.word2) | ((data1.word2 >> 2) & data0.word2)) & kContinuousModeMask)
        pairFlags |= kContinuousPairFlags;
    return PhysicsKit::kFilterDefault;
}

PhysicsScene::PhysicsScene(int32_t handle) : m_Handle(handle), m_BroadPhaseRegions(kMemPhysics) {}

PhysicsScene::~PhysicsScene()
{
    ReleaseKitScene();
}

void PhysicsScene::CreateKitScene()
{
    // A second call keeps the existing world. If the kit cannot create one, the scene stays
    // without world, regions and material.
    PhysicsKit::Physics* physics = GetPhysicsKitPhysics();
    if (!physics || m_KitScene)
        return;
    const PhysicsSceneSettings settings = GetCurrentPhysicsSceneSettings();
    m_KitScene = physics->CreateWorld(MakeKitWorldDescriptor(settings));
    if (!m_KitScene)
        return;
    // The kit world keeps a pointer to a member of this scene, so the world has to be released
    // before the scene's members go; the destructor does that.
    m_KitScene->SetSimulationEventCallback(&m_ContactReports);
    if (settings.broadphaseType == 1)
    {
        const PhysicsKit::Vec3& c = settings.worldBoundsCentre;
        const PhysicsKit::Vec3& e = settings.worldBoundsExtent;
        // Centre and extent become corners: centre 10 with extent 250 spans -240 to 260 on that
        // axis.
        const PhysicsKit::Bounds world{{c.x - e.x, c.y - e.y, c.z - e.z}, {c.x + e.x, c.y + e.y, c.z + e.z}};
        // Subdivisions² regions: kept to 1..16 per axis so that a stored count cannot ask for millions.
        const uint32_t subdivisions = static_cast<uint32_t>(std::clamp(settings.worldSubdivisions, 1, kMaximumWorldSubdivisions));
        // Sized for the largest clamped count, 16 × 16, so the regions fit without a heap
        // allocation.
        PhysicsKit::Bounds regions[kMaximumWorldSubdivisions * kMaximumWorldSubdivisions];
        const uint32_t count = PhysicsKit::CreateRegionsFromWorldBounds(world, subdivisions, regions, kMaximumWorldSubdivisions * kMaximumWorldSubdivisions);
        for (uint32_t i = 0; i < count; ++i)
            m_BroadPhaseRegions.push_back(m_KitScene->AddBroadPhaseRegion(regions[i]));
    }
    m_KitScene->SetFrictionType(settings.frictionType);
    m_SceneMaterial = physics->CreateMaterial(kSceneMaterialFriction, kSceneMaterialFriction, kSceneMaterialRestitution);
}

// Pointers are checked and then nulled, so a second call, such as the destructor's after an
// explicit release, finds nothing to release.
void PhysicsScene::ReleaseKitScene()
{
    if (m_SceneMaterial)
        m_SceneMaterial->Release();
    m_SceneMaterial = nullptr;
    m_BroadPhaseRegions.clear();
    if (m_KitScene)
        m_KitScene->Release();
    m_KitScene = nullptr;
    // Its pairs and records name shapes of the world that is gone.
    m_ContactReports.Clear();
}

bool PhysicsScene::HasNoActors() const
{
    return m_KitScene && m_KitScene->GetActorCount(PhysicsKit::ActorType::kDynamic) == 0 &&
           m_KitScene->GetActorCount(PhysicsKit::ActorType::kStatic) == 0;
}
