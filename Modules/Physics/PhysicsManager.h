#pragma once
// The global manager of 3D physics (table slot 9): the project's physics
// settings, the layer collision matrix and the registry of physics scenes.
// The kit itself lives longer than any manager object: the class's
// initialisation creates it with the default scene and its clean-up destroys
// it; a manager loaded from "globalgamemanagers" applies its settings to it.
// Without a kit (it could not be created) every kit-dependent operation
// returns at once.
#include <cstdint>
#include "Modules/Physics/FastCooker.h"
#include "Modules/Physics/PhysicsQueries.h"
#include "Platform/Physics/PhysicsKitTypes.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider;
class PhysicsScene;
class Rigidbody;
class RuntimeScene;
namespace PhysicsKit
{
class Material;
}

class PhysicsManager : public GlobalGameManager
{
public:
    static constexpr int32_t kPersistentTypeID = 55;
    static constexpr int32_t kSerializedVersion = 13;
    static constexpr int32_t kLayerCount = 32;
    static constexpr int32_t kMaximumSolverIterations = 255;
    static constexpr int32_t kDefaultSolverIterations = 6;
    static constexpr int32_t kDefaultSolverVelocityIterations = 1;

    PhysicsManager(MemLabelId label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void AwakeFromLoad(int32_t mode) override;
    void Reset() override;
    DECLARE_OBJECT_TRANSFER();

    // Scenes of the registry. Handles grow from 0 (the default scene's) and
    // are never reused. Without memory for the scene: -1, after an error.
    static int32_t CreatePhysicsScene();
    // Where new scenes take their memory (freed with FreeMemory under the
    // physics label): null restores the memory manager. Tests install one that fails.
    using SceneAllocator = IPhysicsScenes::SceneAllocator;
    static void SetSceneAllocatorForTests(SceneAllocator allocator);
    static void DestroyPhysicsScene(int32_t handle);
    static PhysicsScene* GetPhysicsScene(int32_t handle);
    static bool IsDefaultPhysicsScene(int32_t handle);
    static int32_t GetDefaultPhysicsSceneHandle();
    static int32_t GetPhysicsSceneCount();
    // After a scene unload every scene without actors gets a new kit world.
    static void OnSceneUnloaded(RuntimeScene* scene);

    // Layers outside 0..31 are refused with an error. Changing a pair makes
    // the kit filter again the dynamic actors' shapes on either layer.
    void IgnoreCollision(int32_t layer1, int32_t layer2, bool ignore);
    // True when the layers do not collide; false (with the error) outside 0..31.
    bool GetIgnoreCollision(int32_t layer1, int32_t layer2) const;
    // Whether the collider of the first shape's filter data ignores the
    // second's; shapes without a collider are never ignored.
    static bool AreCollidersIgnored(const PhysicsKit::FilterData& a, const PhysicsKit::FilterData& b);

    // The scene queries; they hold no state, so they answer with or without a manager.
    static const PhysicsQuery& GetPhysicsQuery();
    // Pushes the transforms changed since the last sync into the kit when m_AutoSyncTransforms is set.
    void AutoSyncTransforms();

    // Values <= 0 are refused with an error and the old value kept.
    void SetDefaultContactOffset(float offset);
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    float GetSleepThreshold() const { return m_SleepThreshold; }
    void SetClothInterCollisionDistance(float distance);
    void SetClothInterCollisionStiffness(float stiffness);
    // The kit default material from m_DefaultMaterial; without a material
    // (none resolves here) friction 0.6 and 0.6, bounce 0.
    void ApplyDefaultMaterial();

    Vector3f m_Gravity;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    float m_BounceThreshold;
    bool m_QueriesHitTriggers;
    bool m_EnableAdaptiveForce;
    PPtr<Object> m_DefaultMaterial;
    int32_t m_DefaultSolverIterations;
    int32_t m_DefaultSolverVelocityIterations;
    // Row per layer; bit n set: the row's layer collides with layer n.
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
    int32_t m_ContactsGeneration;
    bool m_QueriesHitBackfaces;
    bool m_AutoSimulation;
    bool m_AutoSyncTransforms;
    bool m_ReuseCollisionCallbacks;
    float m_ClothInterCollisionDistance;
    float m_ClothInterCollisionStiffness;
    bool m_ClothInterCollisionSettingsToggle;
    Vector3f m_ClothGravity;
    int32_t m_ContactPairsMode;
    int32_t m_BroadphaseType;
    AABB m_WorldBounds;
    int32_t m_WorldSubdivisions;
    int32_t m_FrictionType;
    bool m_EnableEnhancedDeterminism;
    bool m_EnableUnifiedHeightmaps;
    float m_DefaultMaxAngularSpeed;

    // The cooking object for meshes cooked while the game runs.
    const FastCooker& GetFastCooker() const { return m_FastCooker; }

private:
    void ResetSettings();
    template <class TransferFunction>
    void TransferReadSettings(TransferFunction& transfer);

    FastCooker m_FastCooker;
};

PhysicsManager& GetPhysicsManager();
PhysicsManager* GetPhysicsManagerPtr();
// The first material of the kit, which every shape without its own takes; null without the kit.
PhysicsKit::Material* GetDefaultKitMaterial();

// The names of the collider and body change systems and of the two
// hierarchy systems, in registration order, with their handles (-1 while the
// class is not initialised).
struct PhysicsChangeSystems
{
    int32_t colliderScale = -1;
    int32_t colliderTranslationRotation = -1;
    int32_t bodyTranslation = -1;
    int32_t bodyRotation = -1;
    int32_t bodyAnimation = -1;
    int32_t colliderHierarchy = -1;
    int32_t rigidbodyHierarchy = -1;
};
const PhysicsChangeSystems& GetPhysicsChangeSystems();
// Whether the game object's transform hears of its new parents, for its live
// colliders (until the last of them leaves) or its body with an actor.
void SetColliderTransformInterest(Collider& collider, bool interested);
void SetRigidbodyTransformInterest(Rigidbody& body, bool interested);

void InitializePhysicsClass();
void CleanupPhysicsClass();
