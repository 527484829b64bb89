/*
 * Keeps the 2D physics scenes by handle and drives them from the player loop. A fixed update steps
 * the default scene: changed transforms go into the bodies, the world is stepped, the poses are
 * written back, and behaviours, joint breaks and contact messages follow. Transform changes arrive
 * through dispatch systems whose ids the manager stores; reading such a system also empties it,
 * which the stepping and interpolation rely on. CreatePhysicsManager2D publishes the one instance,
 * RegisterSystems has to follow before there is a default scene, and DestroyPhysicsManager2D
 * undoes both.
 */
#include "Modules/Physics2D/PhysicsManager2D.h"
#include <cmath>
#include <new>
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsBodySync2D.h"
#include "Modules/Physics2D/PhysicsParticles2D.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/RuntimeScene.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Kavex/CollisionMessageArgument.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Modules/PhysicsRaycast.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char kPhysicsManager2DFile[] = "Modules/Physics2D/PhysicsManager2D";
IPhysicsScenes::SceneAllocator gSceneAllocator2D = nullptr;
constexpr uint32_t kParentChanged2D = 4;
PhysicsManager2D* gPhysicsManager2D = nullptr;

void Physics2DFixedUpdateSystem()
{
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    if (!manager)
        return;
    // While the world is not playing, the bodies still follow changed transforms, but no time
    // passes for them.
    if (IsWorldPlayingThisFrame())
        manager->FixedUpdate();
    else
        manager->SyncTransforms();
}

void Physics2DUpdateSystem()
{
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    if (manager && IsWorldPlayingThisFrame())
        manager->UpdateInterpolation();
}

void Physics2DScenesUnloaded()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->OnScenesUnloaded();
}

void Physics2DBeforeDomainUnload()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->ReleaseManagedCaches();
}

// The script message dispatcher's way to the interface's Collision2D.
ScriptingObjectPtr MakeCollision2DMessageArgument(const void* report)
{
    IPhysics2D* physics = GetIPhysics2D();
    return physics ? physics->CreateCollision2D(*static_cast<const ContactReport2D*>(report)) : nullptr;
}

Transform* TransformAt2D(const TransformAccess& access)
{
    return access.hierarchy ? access.hierarchy->transforms[access.index] : nullptr;
}

Rigidbody2D* RigidbodyOfTransform2D(Transform& transform)
{
    return static_cast<Rigidbody2D*>(transform.GetGameObject().QueryComponentByExactType(Rigidbody2D::GetClassType()));
}

// A re-parented body finds its parent body again and moves to the list of its new depth.
void OnRigidbodyParentChanged2D(const TransformAccess* accesses, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = TransformAt2D(accesses[i]);
        Rigidbody2D* body = transform ? RigidbodyOfTransform2D(*transform) : nullptr;
        if (!body)
            continue;
        body->FindParentRigidbody();
        body->UpdateDepthOrder();
        // The stored poses were taken under the old parent and must not be used again.
        body->GetPoses().valid = false;
    }
}

// Live colliders of a re-parented object may now belong to another body.
void OnColliderParentChanged2D(const TransformAccess* accesses, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = TransformAt2D(accesses[i]);
        if (!transform)
            continue;
        GameObject& gameObject = transform->GetGameObject();
        for (int32_t c = 0; c < gameObject.GetComponentCount(); ++c)
        {
            Component& component = gameObject.GetComponentAtIndex(c);
            // The type test comes first because the casts after it rely on it. Disabled colliders
            // and those not added to the manager are left alone.
            if (component.Is<Collider2D>() && component.GetEnabled() && static_cast<Collider2D&>(component).IsAddedToManager())
                static_cast<Collider2D&>(component).ReattachAfterParentChange();
        }
    }
}

void UnregisterChangeSystem2D(TransformChangeDispatch* changes, int32_t& system)
{
    // A negative id stands for a system that is not registered, and the dispatch may be gone
    // already. Setting -1 afterwards lets a second call pass without effect.
    if (changes && system >= 0)
        changes->UnregisterSystem(system);
    system = -1;
}

void UnregisterHierarchySystem2D(TransformHierarchyChangeDispatch* hierarchy, int32_t& system)
{
    if (hierarchy && system >= 0)
        hierarchy->UnregisterSystem(system);
    system = -1;
}
} // namespace

PhysicsManager2D::PhysicsManager2D() : m_Label(kMemPhysics2D), m_Scenes(kMemPhysics2D) {}

PhysicsManager2D::~PhysicsManager2D()
{
    for (auto& entry : m_Scenes)
    {
        entry.second->~PhysicsScene2D();
        GetMemoryManager()->Deallocate(entry.second, m_Label);
    }
    m_Scenes.clear();
}

void PhysicsManager2D::SetSceneAllocatorForTests(SceneAllocator allocator)
{
    gSceneAllocator2D = allocator;
}

int32_t PhysicsManager2D::CreatePhysicsScene()
{
    // The test allocator replaces only the allocation. The memory manager still frees the scene,
    // so the block has to be one that it can take back; a null leads to the failure path below.
    void* memory = gSceneAllocator2D
                       ? gSceneAllocator2D(sizeof(PhysicsScene2D), alignof(PhysicsScene2D))
                       : GetMemoryManager()->Allocate(sizeof(PhysicsScene2D), alignof(PhysicsScene2D), m_Label, 0, kPhysicsManager2DFile, __LINE__);
    if (!memory)
    {
        SubmitLogEntry(MakeLogEntry(IPhysicsScenes::kSceneOutOfMemoryMessage, kLogModeError, kPhysicsManager2DFile, __LINE__));
        return -1;
    }
    // Handles count up and a destroyed scene's handle is not given out again, so a stale handle
    // finds nothing instead of a newer scene.
    const int32_t handle = m_NextSceneHandle++;
    PhysicsScene2D* scene = new (memory) PhysicsScene2D(m_Label, handle);
    scene->CreateWorld();
    m_Scenes.insert(handle, scene);
    return handle;
}

void PhysicsManager2D::DestroyPhysicsScene(int32_t handle)
{
    auto found = m_Scenes.find(handle);
    // An unknown handle is ignored, which UnregisterSystems depends on when the default scene
    // could not be made or has already been destroyed.
    if (found == m_Scenes.end())
        return;
    PhysicsScene2D* scene = found->second;
    // The pointer is copied first because erase ends the iterator. Once out of the map, the scene
    // cannot be found by code that runs while its world is being destroyed.
    m_Scenes.erase(found);
    scene->DestroyWorld();
    scene->~PhysicsScene2D();
    GetMemoryManager()->Deallocate(scene, m_Label);
    if (handle == m_DefaultSceneHandle)
        m_DefaultSceneHandle = -1;
}

PhysicsScene2D* PhysicsManager2D::FindScene(int32_t handle) const
{
    auto found = m_Scenes.find(handle);
    return found == m_Scenes.end() ? nullptr : found->second;
}

bool PhysicsManager2D::IsRigidbodyKinematic(const Component& body) const
{
    return static_cast<const Rigidbody2D&>(body).GetBodyType() == kRigidbodyKinematic2D;
}

Vector2f PhysicsManager2D::GetRigidbodyVelocity(const Component& body) const
{
    return static_cast<const Rigidbody2D&>(body).GetVelocity();
}

int32_t PhysicsManager2D::GetGameObjectSceneHandle(const GameObject& gameObject) const
{
    Transform* transform = const_cast<GameObject&>(gameObject).GetTransformPtr();
    const RuntimeScene* scene = transform ? transform->GetScene() : nullptr;
    return scene ? scene->GetPhysicsScene2DHandle() : 0;
}

PhysicsScene2D* PhysicsManager2D::GetSceneOfGameObject(const GameObject& gameObject) const
{
    return FindScene(GetGameObjectSceneHandle(gameObject));
}

void PhysicsManager2D::SetGravity(const Vector2f& gravity)
{
    SetGravityOfLivePhysicsScenes2D(gravity);
}

void PhysicsManager2D::DestroySceneContactsWhenStopped(int32_t handle)
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    PhysicsScene2D* scene = FindScene(handle);
    // Contacts go only while the world is stopped and auto simulation is on; a missing scene,
    // world or settings object leaves everything as it is.
    if (IsWorldPlaying() || !settings || !settings->m_AutoSimulation || !scene || !scene->GetWorld())
        return;
    scene->GetWorld()->m_contactManager.DestroyAllContacts();
}

void PhysicsManager2D::FixedUpdate()
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const TimeManager* time = GetTimeManagerPtr();
    // With auto simulation off not even the transforms are synchronised here; that waits for a
    // call to Simulate or SyncTransforms. Scenes other than the default one are stepped only by
    // calling Simulate for them.
    if (!settings || !settings->m_AutoSimulation || !time)
        return;
    Simulate(FindScene(m_DefaultSceneHandle), time->GetFixedDeltaTime());
}

bool PhysicsManager2D::Simulate(PhysicsScene2D* scene, float timeStep)
{
    CheckNoParticleQueries("stepped");
    // Has to come first: ClearTransformChanges below throws away what is pending, and a move made
    // by a script before the step would be lost.
    SyncTransforms();
    // A missing or empty scene counts as done; false is kept for a refused step. The test precedes
    // the one on the time step, so an empty scene returns true even for a negative one.
    if (!scene || scene->IsEmpty())
        return true;
    // A non-finite step would leave every body at a non-finite pose.
    if (!(timeStep >= 0.0f) || !std::isfinite(timeStep))
    {
        SubmitLogEntry(MakeLogEntry("2D Physics Simulate(...) was called with a negative time.  This is not supported therefore the simulation was not run.",
                                    kLogModeWarningWithFileLine, kPhysicsManager2DFile, __LINE__));
        return false;
    }
    // The flag is still set while behaviours, joint breaks and contact messages run, so a script
    // called from them that simulates the same scene ends up here. Another scene has its own flag
    // and can be stepped.
    if (scene->m_InStep)
    {
        SubmitLogEntry(MakeLogEntry("2D Physics Simulate(...) was called from a physics callback.  This is not supported as it can cause many side "
                                    "effects therefore the simulation was not run.",
                                    kLogModeWarningWithFileLine, kPhysicsManager2DFile, __LINE__));
        return false;
    }
    scene->m_InStep = true;
    const TimeManager* time = GetTimeManagerPtr();
    scene->m_LastStepTime = time ? time->GetFixedTime() : 0.0;
    scene->m_LastStepTimeStep = timeStep;
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const int32_t velocityIterations = settings ? settings->m_VelocityIterations : 8;
    const int32_t positionIterations = settings ? settings->m_PositionIterations : 3;
    {
        // The braces end previousPoses after the step and before the write-back, so its destructor
        // has run by the time the transforms are written.
        PreviousPoseJob2D previousPoses(*scene, r2GetSettings().jobOptions.m_InterpolationPosesPerJob);
        scene->Step(velocityIterations, positionIterations, timeStep);
    }
    WriteBackBodies2D(*scene);
    scene->SetOrderDirty(false);
    // The write-back changes transforms, and the dispatch would report these as moves. Dropping
    // them keeps the next SyncTransforms from pushing the poses back into the bodies. Behaviours
    // run after this, so what scripts change from here on is kept for the next synchronisation.
    ClearTransformChanges();
    scene->UpdateBehaviours(timeStep);
    scene->CheckJointBreaks(timeStep);
    // Inside the step, so a script that simulates from a contact message is refused.
    scene->GetContacts().ProcessContactReports(nullptr, IsWorldPlaying());
    scene->m_InStep = false;
    return true;
}

void PhysicsManager2D::SyncTransforms()
{
    CheckNoParticleQueries("synchronised its transforms");
    TransformChangeDispatch* changes = GetTransformChangeDispatchPtr();
    // The systems are registered together, so testing one id covers the shifts below, where a
    // negative count would be undefined.
    if (!changes || m_RigidbodyPositionSystem < 0)
        return;
    // A system's id is its bit in the masks: id 3 gives 8. With one query for the four systems, a
    // transform that both moved and turned is handled in one call, with both bits set.
    const uint64_t moved = 1ull << m_RigidbodyPositionSystem, turned = 1ull << m_RigidbodyRotationSystem;
    const uint64_t scaled = 1ull << m_RigidbodyScaleSystem, animated = 1ull << m_RigidbodyAnimationSystem;
    dynamic_array<TransformAccess> accesses(kMemTempAlloc);
    dynamic_array<uint64_t> masks(kMemTempAlloc);
    changes->GetChangedTransformsAndMasks(moved | turned | scaled | animated, accesses, masks);
    for (size_t i = 0; i < accesses.size(); ++i)
    {
        Transform* transform = TransformAt2D(accesses[i]);
        Rigidbody2D* body = transform ? RigidbodyOfTransform2D(*transform) : nullptr;
        if (body && body->GetBody())
            SyncBodyFromTransform2D(*body, *transform, (masks[i] & moved) != 0, (masks[i] & turned) != 0, (masks[i] & scaled) != 0,
                                    (masks[i] & animated) != 0);
    }
    // Comes after the bodies, so that colliders are synchronised against bodies that have already
    // taken their new poses.
    changes->GetChangedTransforms(m_ColliderChangeSystem, accesses);
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    for (const TransformAccess& access : accesses)
    {
        Transform* transform = TransformAt2D(access);
        if (!transform)
            continue;
        // Gathered first: rebuilding a collider may change the game object's other colliders.
        GameObject& gameObject = transform->GetGameObject();
        colliders.clear();
        for (int32_t c = 0; c < gameObject.GetComponentCount(); ++c)
        {
            if (gameObject.GetComponentAtIndex(c).Is<Collider2D>())
                colliders.push_back(&static_cast<Collider2D&>(gameObject.GetComponentAtIndex(c)));
        }
        for (Collider2D* collider : colliders)
            SyncColliderFromTransform2D(*collider);
    }
}

bool PhysicsManager2D::GetRayIntersection(int32_t sceneHandle, const Ray& ray, int32_t layerMask, PhysicsRaycastHit& hit, float distance)
{
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    GetRayIntersection2D(FindScene(sceneHandle), ray.m_Origin, ray.m_Direction, distance, layerMask, hits);
    if (hits.empty())
        return false;
    const RaycastHit2D& first = hits[0];
    const float length = Magnitude(ray.m_Direction);
    // first.distance is a length, while the ray's direction need not have unit length. With a
    // direction of length 2 and a distance of 6 the factor is 3, and the point lies 6 from the
    // origin. A zero direction would divide by zero and yields the origin instead.
    hit.point = length > 0.0f ? ray.m_Origin + ray.m_Direction * (first.distance / length) : ray.m_Origin;
    hit.normal = Vector3f(first.normal.x, first.normal.y, 0.0f);
    hit.distance = first.distance;
    hit.colliderInstanceID = first.collider;
    return true;
}

GameObject* PhysicsManager2D::GetHitGameObject(const PhysicsRaycastHit& hit)
{
    // The hit holds an instance id, not a pointer, so a collider destroyed since the ray was cast
    // leads to null here instead of a dangling pointer.
    const auto* collider = dynamic_cast<Collider2D*>(Object::IDToPointer(hit.colliderInstanceID));
    if (!collider)
        return nullptr;
    // A collider attached to a body answers with the body's game object, which may be a different
    // one from its own.
    if (const Rigidbody2D* body = collider->GetAttachedRigidbody(false))
        return body->GetGameObjectPtr();
    return collider->GetGameObjectPtr();
}

void PhysicsManager2D::FindParticleCollisions(int32_t sceneHandle, const float* stepLanes, const ParticleCollisionBlock2D* blocks,
                                              size_t blockCount, int32_t particleCount, const ParticleCollisionParameters2D& parameters,
                                              ParticleCollisionOutput2D& output)
{
    FindParticleCollisions2D(FindScene(sceneHandle), stepLanes, blocks, blockCount, particleCount, parameters, output);
}

void PhysicsManager2D::FindParticlesInside(ParticleTriggerBlock2D* blocks, size_t blockCount, Component* const* colliders, int32_t colliderCount)
{
    FindParticlesInside2D(blocks, blockCount, colliders, colliderCount);
}

void PhysicsManager2D::ApplyParticleForces(const ParticleCollisionForce* forces, size_t count)
{
    ApplyParticleForces2D(forces, count);
}

void PhysicsManager2D::CheckNoParticleQueries(const char* change) const
{
    // Only reports: the caller goes on with its change. The argument is a verb phrase that
    // completes the message, as "stepped" does.
    if (!m_ParticleQueriesPending)
        return;
    SubmitLogEntry(MakeLogEntry(Format("2D physics %s while particle jobs were reading its worlds.", change).c_str(), kLogModeError,
                                kPhysicsManager2DFile, __LINE__));
}

void PhysicsManager2D::AutoSyncTransforms()
{
    if (GetAutoSyncTransforms())
        SyncTransforms();
}

void PhysicsManager2D::SetAutoSyncTransforms(bool sync)
{
    if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
        settings->SetAutoSyncTransforms(sync);
}

bool PhysicsManager2D::GetAutoSyncTransforms() const
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings && settings->GetAutoSyncTransforms();
}

void PhysicsManager2D::UpdateInterpolation()
{
    PhysicsScene2D* scene = FindScene(m_DefaultSceneHandle);
    // A last step of zero length, which Simulate allows, leaves no span to interpolate over.
    if (!scene || scene->IsEmpty() || scene->m_LastStepTimeStep < 1.1920929e-7f || scene->GetPoseBodies().empty())
        return;
    // Same order as in Simulate: real changes are taken in first, the shown poses are written,
    // then the changes caused by that writing are dropped. Without the last call the bodies would
    // be moved to their interpolated poses.
    SyncTransforms();
    const TimeManager* time = GetTimeManagerPtr();
    ShowPoses2D(*scene, time ? time->GetFrameTime() : scene->m_LastStepTime, r2GetSettings().jobOptions.m_InterpolationPosesPerJob);
    ClearTransformChanges();
}

ScriptingObjectPtr PhysicsManager2D::CreateCollision2D(const ContactReport2D& report)
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return m_ScriptCollisions.CreateCollision(report, settings && settings->m_ReuseCollisionCallbacks);
}

void PhysicsManager2D::ReleaseManagedCaches()
{
    m_ScriptCollisions.Release();
}

void PhysicsManager2D::ClearTransformChanges()
{
    TransformChangeDispatch* changes = GetTransformChangeDispatchPtr();
    if (!changes)
        return;
    // Reading a system's changes is what clears them, so they are read into a list that is thrown
    // away. Changes not yet synchronised are lost, so SyncTransforms has to run first.
    dynamic_array<TransformAccess> discarded(kMemTempAlloc);
    for (int32_t system : {m_RigidbodyPositionSystem, m_RigidbodyRotationSystem, m_RigidbodyScaleSystem, m_RigidbodyAnimationSystem,
                           m_ColliderChangeSystem})
    {
        if (system < 0)
            continue;
        discarded.clear();
        changes->GetChangedTransforms(system, discarded);
    }
}

int32_t PhysicsManager2D::GetRigidbodyChangeSystem(uint32_t kind) const
{
    // Takes exactly one kind. A combination such as position and rotation matches no case and
    // gives -1.
    switch (kind)
    {
        case kChangePosition: return m_RigidbodyPositionSystem;
        case kChangeRotation: return m_RigidbodyRotationSystem;
        case kChangeScale: return m_RigidbodyScaleSystem;
        case kChangeAnimation: return m_RigidbodyAnimationSystem;
        default: return -1;
    }
}

void PhysicsManager2D::RegisterSystems()
{
    // A second registration would overwrite the stored ids and make a second default scene.
    if (AreSystemsRegistered())
        return;
    RegisterPlayerLoopSystem("FixedUpdate/Physics2DFixedUpdate", &Physics2DFixedUpdateSystem);
    RegisterPlayerLoopSystem("PreUpdate/Physics2DUpdate", &Physics2DUpdateSystem);
    CallbackArray<>& unloaded = GlobalCallbacks::Get().didUnloadScenesForSingleLoad;
    if (!unloaded.IsRegistered(&Physics2DScenesUnloaded))
        unloaded.Register(&Physics2DScenesUnloaded);
    CallbackArray<>& domainUnload = GlobalCallbacks::Get().beforeDomainUnload;
    if (!domainUnload.IsRegistered(&Physics2DBeforeDomainUnload))
        domainUnload.Register(&Physics2DBeforeDomainUnload);
    {
        TransformChangeDispatch* changes = &GetTransformChangeDispatch();
        // Bodies have one system per kind so that SyncTransforms can tell what changed. Colliders
        // share one for three kinds, since SyncColliderFromTransform2D is not told which of them
        // it was.
        m_RigidbodyPositionSystem = changes->RegisterSystem("m_RigidbodyTransformChangeSystemHandle_T", kChangePosition);
        m_RigidbodyRotationSystem = changes->RegisterSystem("m_RigidbodyTransformChangeSystemHandle_R", kChangeRotation);
        m_RigidbodyScaleSystem = changes->RegisterSystem("m_RigidbodyTransformChangeSystemHandle_S", kChangeScale);
        m_RigidbodyAnimationSystem = changes->RegisterSystem("m_RigidbodyTransformChangeSystemHandle_Anim", kChangeAnimation);
        m_ColliderChangeSystem =
            changes->RegisterSystem("m_ColliderTransformChangeSystemHandle_TRS", kChangePosition | kChangeRotation | kChangeScale);
    }
    {
        TransformHierarchyChangeDispatch* hierarchy = &GetTransformHierarchyChangeDispatch();
        // These two work by callback and are not polled, so ClearTransformChanges leaves them out.
        m_RigidbodyHierarchySystem =
            hierarchy->RegisterSystem("m_RigidbodyTransformChangeParentHierarchy", kParentChanged2D, &OnRigidbodyParentChanged2D);
        m_ColliderHierarchySystem =
            hierarchy->RegisterSystem("m_ColliderTransformChangeParentHierarchy", kParentChanged2D, &OnColliderParentChanged2D);
    }
    m_DefaultSceneHandle = CreatePhysicsScene();
}

void PhysicsManager2D::UnregisterSystems()
{
    ReleaseManagedCaches();
    TransformChangeDispatch* changes = GetTransformChangeDispatchPtr();
    for (int32_t* system : {&m_RigidbodyPositionSystem, &m_RigidbodyRotationSystem, &m_RigidbodyScaleSystem, &m_RigidbodyAnimationSystem,
                            &m_ColliderChangeSystem})
        UnregisterChangeSystem2D(changes, *system);
    TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatchPtr();
    UnregisterHierarchySystem2D(hierarchy, m_RigidbodyHierarchySystem);
    UnregisterHierarchySystem2D(hierarchy, m_ColliderHierarchySystem);
    GlobalCallbacks::Get().didUnloadScenesForSingleLoad.Unregister(&Physics2DScenesUnloaded);
    GlobalCallbacks::Get().beforeDomainUnload.Unregister(&Physics2DBeforeDomainUnload);
    DestroyPhysicsScene(m_DefaultSceneHandle);
    m_DefaultSceneHandle = -1;
}

void PhysicsManager2D::OnScenesUnloaded()
{
    for (auto& entry : m_Scenes)
    {
        // A scene that still holds something keeps its world, because replacing it would take the
        // world away from what is in use. An empty one gets a fresh world under the same handle.
        if (!entry.second->IsEmpty())
            continue;
        entry.second->DestroyWorld();
        entry.second->CreateWorld();
    }
}

PhysicsManager2D* GetPhysicsManager2DPtr()
{
    return gPhysicsManager2D;
}

void CreatePhysicsManager2D()
{
    if (gPhysicsManager2D)
        return;
    void* memory = GetMemoryManager()->Allocate(sizeof(PhysicsManager2D), alignof(PhysicsManager2D), kMemPhysics2D, 0,
                                               "Modules/Physics2D/Physics2DModuleRegistration", __LINE__);
    // RegisterSystems is not called here; until it runs there is no default scene and FixedUpdate
    // has nothing to step.
    gPhysicsManager2D = new (memory) PhysicsManager2D();
    SetIPhysics2D(gPhysicsManager2D);
    SetPhysicsManager2D(gPhysicsManager2D);
    SetCollision2DArgumentMaker(&MakeCollision2DMessageArgument);
}

void DestroyPhysicsManager2D()
{
    if (!gPhysicsManager2D)
        return;
    // The global pointer is still set here, so code that runs while the default scene is destroyed
    // can reach the manager. It becomes null only at the end, after which a new manager can be
    // created.
    gPhysicsManager2D->UnregisterSystems();
    // The interface pointers are cleared only if they still name this manager, so an
    // implementation set later stays in place.
    if (GetIPhysics2D() == gPhysicsManager2D)
        SetIPhysics2D(nullptr);
    if (GetPhysicsManager2D() == gPhysicsManager2D)
        SetPhysicsManager2D(nullptr);
    SetCollision2DArgumentMaker(nullptr);
    gPhysicsManager2D->~PhysicsManager2D();
    GetMemoryManager()->Deallocate(gPhysicsManager2D, kMemPhysics2D);
    gPhysicsManager2D = nullptr;
}
