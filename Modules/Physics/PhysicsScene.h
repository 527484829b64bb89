#pragma once
// One physics world: a kit world built from the physics manager's settings,
// its scene material and its broad-phase regions, addressed by a handle of
// the manager's registry. The filter function that decides every shape pair
// of every world lives here too.
#include <cstdint>
#include "Modules/Physics/ContactReports.h"
#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Utilities/dynamic_array.h"

// Bits of a shape's filter word 2.
enum PhysicsShapeFilterBits : uint32_t
{
    kShapeFilterStaticActor = 1u << 0,
    kShapeFilterDynamicActor = 1u << 1,
    kShapeFilterContinuousStatic = 4,
    kShapeFilterContinuousAll = 12,
    kShapeFilterCollisionsDisabled = 1u << 4,
    kShapeFilterMeshGeometry = 1u << 5,
};

// Word 0 holds the layer in bits 0-7 and requested pair flags from bit 8.
constexpr uint32_t kShapeFilterLayerMask = 0xFF;

// The settings a new kit world is built from.
struct PhysicsSceneSettings
{
    PhysicsKit::Vec3 gravity{0.0f, -9.81f, 0.0f};
    int32_t contactsGeneration = 1;
    int32_t contactPairsMode = 0;
    int32_t broadphaseType = 0;
    PhysicsKit::Vec3 worldBoundsCentre;
    PhysicsKit::Vec3 worldBoundsExtent;
    int32_t worldSubdivisions = 1;
    int32_t frictionType = 0;
    bool enableAdaptiveForce = false;
    bool enableEnhancedDeterminism = false;
    bool enableUnifiedHeightmaps = true;
    float bounceThreshold = 2.0f;
};

// Subdivisions per horizontal axis are kept to 1..16 (at most 256 regions).
constexpr int32_t kMaximumWorldSubdivisions = 16;

// The settings of the physics manager when there is one, else the defaults
// of a world without a manager (one subdivision, empty world bounds).
PhysicsSceneSettings GetCurrentPhysicsSceneSettings();
// The kit world descriptor the settings give.
PhysicsKit::WorldDescriptor MakeKitWorldDescriptor(const PhysicsSceneSettings& settings);

// The pair filter of every kit world.
uint16_t PhysicsSimulationFilter(uint32_t attributes0, const PhysicsKit::FilterData& data0, uint32_t attributes1,
                                 const PhysicsKit::FilterData& data1, uint16_t& pairFlags);

class PhysicsScene
{
public:
    explicit PhysicsScene(int32_t handle);
    ~PhysicsScene();
    PhysicsScene(const PhysicsScene&) = delete;
    PhysicsScene& operator=(const PhysicsScene&) = delete;

    // Builds the kit world from the current settings; nothing without the kit.
    void CreateKitScene();
    // Releases the scene material and the kit world, and drops the regions.
    void ReleaseKitScene();
    // True when there is a kit world holding no actor.
    bool HasNoActors() const;

    int32_t GetHandle() const { return m_Handle; }
    PhysicsKit::World* GetKitScene() const { return m_KitScene; }
    PhysicsKit::Material* GetSceneMaterial() const { return m_SceneMaterial; }
    const dynamic_array<uint32_t>& GetBroadPhaseRegions() const { return m_BroadPhaseRegions; }
    // The step's contact and trigger reports, recorded by the kit world and dispatched after the step.
    PhysicsContactReports& GetContactReports() { return m_ContactReports; }

    // Set while a step of this scene runs, report callbacks included.
    bool IsSimulating() const { return m_Simulating; }
    void SetSimulating(bool simulating) { m_Simulating = simulating; }
    // The fixed-step time and the length of the last step that ran.
    double GetStepTime() const { return m_StepTime; }
    float GetStepLength() const { return m_StepLength; }
    void RecordStep(double time, float length)
    {
        m_StepTime = time;
        m_StepLength = length;
    }

private:
    int32_t m_Handle;
    PhysicsKit::World* m_KitScene = nullptr;
    PhysicsKit::Material* m_SceneMaterial = nullptr;
    dynamic_array<uint32_t> m_BroadPhaseRegions;
    PhysicsContactReports m_ContactReports;
    bool m_Simulating = false;
    double m_StepTime = 0.0;
    float m_StepLength = 0.0f;
};
