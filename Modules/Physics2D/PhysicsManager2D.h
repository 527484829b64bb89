#pragma once
// The one owner of 2D physics in the process: the table of 2D scenes (each
// with its world), their stepping in the fixed update, the hand-over of
// transform changes to the bodies and the module's face to the rest of the
// engine (IPhysics2D). Scene handles are plain keys that are never reused;
// an unknown handle is nothing to do.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/hash_map.h"
#include "Modules/Physics2D/ScriptCollision2D.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Math/Vector2.h"

class PhysicsScene2D;

class PhysicsManager2D final : public IPhysics2D
{
public:
    // Transform change kinds the manager follows.
    static constexpr uint32_t kChangePosition = 1, kChangeRotation = 2, kChangeScale = 4, kChangeAnimation = 64;

    PhysicsManager2D();
    ~PhysicsManager2D() override;
    PhysicsManager2D(const PhysicsManager2D&) = delete;
    PhysicsManager2D& operator=(const PhysicsManager2D&) = delete;

    // The player loop's fixed update: the default scene, one fixed step, when auto simulation is on.
    void FixedUpdate() override;
    // Once a frame before the scripts' update.
    void UpdateInterpolation() override;
    // Under the settings' reuse of collision callbacks the same Collision2D
    // and contact array come back for every message.
    ScriptingObjectPtr CreateCollision2D(const ContactReport2D& report) override;
    // Before the scripting domain unloads: the kept Collision2D and contact array go.
    void ReleaseManagedCaches();
    int32_t GetMinimumContactArrayLength() const { return m_ScriptCollisions.GetMinimumContactArrayLength(); }
    void SetMinimumContactArrayLength(int32_t length) { m_ScriptCollisions.SetMinimumContactArrayLength(length); }
    void AutoSyncTransforms() override;
    void SetAutoSyncTransforms(bool sync) override;
    bool GetAutoSyncTransforms() const override;

    // Handles grow from 0 (the default scene's) and are never reused. Without
    // memory for the scene: -1, after an error.
    int32_t CreatePhysicsScene() override;
    // Where new scenes take their memory (freed to the memory manager under the
    // manager's label): null restores the memory manager. Tests install one that fails.
    static void SetSceneAllocatorForTests(SceneAllocator allocator);
    void DestroyPhysicsScene(int32_t handle) override;
    int32_t GetDefaultPhysicsSceneHandle() override { return m_DefaultSceneHandle; }
    bool IsDefaultScene(int32_t handle) const override { return handle == m_DefaultSceneHandle; }
    // The 2D scene of the scene that holds the game object; 0 when it is in none.
    int32_t GetGameObjectSceneHandle(const GameObject& gameObject) const override;
    void SyncTransforms() override;
    // A Rigidbody2D's body type and linear velocity, for what moves with it.
    bool IsRigidbodyKinematic(const Component& body) const override;
    Vector2f GetRigidbodyVelocity(const Component& body) const override;
    // The first hit of the 3D ray against the scene's 2D world seen along z; false for none or an unknown scene.
    bool GetRayIntersection(int32_t sceneHandle, const Ray& ray, int32_t layerMask, PhysicsRaycastHit& hit, float distance) override;
    // The hit collider's rigid body's game object, else its own; null when the collider is gone.
    GameObject* GetHitGameObject(const PhysicsRaycastHit& hit) override;
    void FindParticleCollisions(int32_t sceneHandle, const float* stepLanes, const ParticleCollisionBlock2D* blocks, size_t blockCount,
                                int32_t particleCount, const ParticleCollisionParameters2D& parameters, ParticleCollisionOutput2D& output) override;
    void FindParticlesInside(ParticleTriggerBlock2D* blocks, size_t blockCount, Component* const* colliders, int32_t colliderCount) override;
    void ApplyParticleForces(const ParticleCollisionForce* forces, size_t count) override;
    void SetParticleQueriesPending(bool pending) override { m_ParticleQueriesPending = pending; }
    // Particle jobs read the worlds without locking: a step, a transform sync
    // or a fixture change while they may run is reported as an error.
    void CheckNoParticleQueries(const char* change) const;
    PhysicsManager2D& GetInterface() override { return *this; }

    PhysicsScene2D* FindScene(int32_t handle) const;
    PhysicsScene2D* GetSceneOfGameObject(const GameObject& gameObject) const;
    void SetGravity(const Vector2f& gravity);
    // Contacts of a scene left over from a stopped world go when its bodies change.
    void DestroySceneContactsWhenStopped(int32_t handle);

    // Steps the scene by the time step and writes the bodies back to their
    // transforms. Refused (false, a warning, nothing stepped) for a negative
    // or non-finite step and from inside a step of the same scene; a scene
    // with nothing to simulate gives true at once.
    bool Simulate(PhysicsScene2D* scene, float timeStep);

    // Made by the settings' class start-up: the player-loop systems, the two
    // engine callbacks, the transform change systems and the default scene.
    void RegisterSystems();
    void UnregisterSystems();
    bool AreSystemsRegistered() const { return m_DefaultSceneHandle >= 0; }
    // Every scene left with nothing to simulate gets a fresh world.
    void OnScenesUnloaded();

    int32_t GetRigidbodyChangeSystem(uint32_t kind) const;
    int32_t GetColliderChangeSystem() const { return m_ColliderChangeSystem; }
    int32_t GetRigidbodyHierarchySystem() const { return m_RigidbodyHierarchySystem; }
    int32_t GetColliderHierarchySystem() const { return m_ColliderHierarchySystem; }

private:
    void ClearTransformChanges();

    MemLabelId m_Label;
    int32_t m_RigidbodyPositionSystem = -1;
    int32_t m_RigidbodyRotationSystem = -1;
    int32_t m_RigidbodyScaleSystem = -1;
    int32_t m_RigidbodyAnimationSystem = -1;
    int32_t m_ColliderChangeSystem = -1;
    int32_t m_RigidbodyHierarchySystem = -1;
    int32_t m_ColliderHierarchySystem = -1;
    core::hash_map<int32_t, PhysicsScene2D*> m_Scenes;
    int32_t m_DefaultSceneHandle = -1;
    int32_t m_NextSceneHandle = 0;
    ScriptCollisionCache2D m_ScriptCollisions;
    bool m_ParticleQueriesPending = false;
};

// The process's manager (null before the module starts).
PhysicsManager2D* GetPhysicsManager2DPtr();
void CreatePhysicsManager2D();
void DestroyPhysicsManager2D();
