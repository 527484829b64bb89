/*
 * Holds the physics settings and the registry of physics scenes, and starts and stops the physics
 * kit. InitializePhysicsClass creates the kit, the default scene and the transform change systems;
 * CleanupPhysicsClass takes them down again, users before owners. Settings belong to the
 * PhysicsManager object, while scenes, handles and change systems sit in one module state shared
 * by the static methods and free functions. Loaded settings pass through Transfer and then
 * AwakeFromLoad, which sends gravity and the bounce threshold to the live worlds. The kit may be
 * missing after a failed start, so code that needs it checks for it first.
 */
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsRaycastService.h"
#include "Modules/Physics/Rigidbody.h"
#include <algorithm>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsKitCallbacks.h"
#include "Modules/Physics/PhysicsScene.h"
#include "Modules/Physics/SimulationStep.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kPhysicsManagerFile[] = "Modules/Physics/PhysicsManager";
constexpr uint32_t kAllLayersCollide = 0xFFFFFFFFu;
// Every error code but debug and performance warnings.
constexpr uint32_t kPhysicsKitErrorLevel = 0xFFFFFF7Du;
constexpr float kDefaultMaterialFriction = 0.6f;
// Transform change kinds the collider and body systems follow.
constexpr uint32_t kChangeTranslation = 1, kChangeRotation = 2, kChangeScale = 4, kChangeAnimation = 64;
constexpr uint32_t kHierarchyInterestMask = 4;

Type gPhysicsManagerType;

// The module state: the registry of scenes and its handles.
struct PhysicsModuleState
{
    dynamic_array<PhysicsScene*> scenes{kMemPhysics};
    // -1 means no default scene. Real handles start at 0, so looking up -1 finds nothing.
    int32_t defaultSceneHandle = -1;
    // Counts up and does not take back the handle of a destroyed scene, so a stale handle cannot
    // come to name a newer scene before CleanupPhysicsClass resets the count.
    int32_t nextSceneHandle = 0;
    bool initialised = false;
    PhysicsChangeSystems changeSystems;
    PhysicsManager::SceneAllocator sceneAllocator = nullptr;
};
// Lives as long as the process and is never destroyed: a run that ends with
// std::exit (a failed start) must not free the registry under its scenes.
alignas(PhysicsModuleState) unsigned char gPhysicsModuleStorage[sizeof(PhysicsModuleState)];
PhysicsModuleState& gPhysicsModule = *new (gPhysicsModuleStorage) PhysicsModuleState;

const Vector3f kDefaultGravity(0.0f, -9.81f, 0.0f);

void LogLayerError()
{
    SubmitLogEntry(MakeLogEntry("layer numbers must be between 0 and 31", kLogModeError, kPhysicsManagerFile, __LINE__));
}

bool IsPhysicsLayer(int32_t layer)
{
    return layer >= 0 && layer < PhysicsManager::kLayerCount;
}

// Gives the registry slot rather than the scene, so that DestroyPhysicsScene can erase by it. The
// slot is good only until the registry next grows or shrinks. An unknown handle gives null.
PhysicsScene** FindScene(int32_t handle)
{
    for (PhysicsScene*& scene : gPhysicsModule.scenes)
    {
        if (scene->GetHandle() == handle)
            return &scene;
    }
    return nullptr;
}

// Null when the access has no hierarchy or the hierarchy's slot holds no transform; the callers
// skip such entries.
GameObject* GameObjectAt(const TransformAccess& access)
{
    const Transform* transform = access.hierarchy ? access.hierarchy->transforms[access.index] : nullptr;
    return transform ? transform->GetGameObjectPtr() : nullptr;
}

// The transforms that moved to another parent, and those below them: each
// live collider's shape moves to the actor it belongs on now.
void ColliderHierarchyChanged(const TransformAccess* accesses, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        GameObject* gameObject = GameObjectAt(accesses[i]);
        // The condition tests the game object before the component count, so a null one ends the
        // loop at once. The loop goes through all components because one game object can hold
        // several colliders.
        for (int32_t c = 0; gameObject && c < gameObject->GetComponentCount(); ++c)
        {
            Component& component = gameObject->GetComponentAtIndex(c);
            if (component.Is<Collider>())
                static_cast<Collider&>(component).RebuildIfOwnerChanged();
        }
    }
}

// Each body among them finds its parent body again.
void RigidbodyHierarchyChanged(const TransformAccess* accesses, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        GameObject* gameObject = GameObjectAt(accesses[i]);
        auto* body = gameObject ? static_cast<Rigidbody*>(gameObject->QueryComponentByType(Rigidbody::GetClassType())) : nullptr;
        if (body && body->GetKitActor())
            body->FindParentBody();
    }
}

// Undoes CreatePhysicsScene by hand, since the scene was built with placement new on raw memory:
// the kit world goes while the object is still alive, then the destructor runs, then the memory is
// given back. Taking the scene out of the registry is left to the caller.
void FreePhysicsScene(PhysicsScene* scene)
{
    scene->ReleaseKitScene();
    scene->~PhysicsScene();
    FreeMemory(scene, kMemPhysics);
}

// Tells whether the value was really in the data. A tolerant read may not find a field and reports
// that through DidReadLastField; other transfers give true, also when writing, so callers test
// IsReading as well before they apply the value.
template <class TransferFunction, class T>
bool TransferFoundField(TransferFunction& transfer, T& value, const char* name, uint32_t metaFlags = 0)
{
    transfer.Transfer(value, name, metaFlags);
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        return transfer.DidReadLastField();
    else
        return true;
}

void KeepThirtyTwoRows(dynamic_array<uint32_t>& matrix)
{
    // A stored matrix of another length keeps its first rows; missing rows collide with everything.
    const size_t stored = matrix.size();
    matrix.resize(PhysicsManager::kLayerCount);
    // With 8 stored rows, rows 8 to 31 are filled here; with 40, the resize has already cut the
    // matrix to 32 and the loop does nothing. IgnoreCollision and GetIgnoreCollision index rows by
    // layer without looking at the size, so all 32 must exist.
    for (size_t i = stored; i < matrix.size(); ++i)
        matrix[i] = kAllLayersCollide;
}
} // namespace

PhysicsManager::PhysicsManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Gravity(kDefaultGravity), m_SleepThreshold(0.005f), m_DefaultContactOffset(0.01f), m_BounceThreshold(2.0f),
      m_QueriesHitTriggers(true), m_EnableAdaptiveForce(false), m_DefaultSolverIterations(kDefaultSolverIterations),
      m_DefaultSolverVelocityIterations(kDefaultSolverVelocityIterations),
      m_LayerCollisionMatrix(kMemPhysics), m_ContactsGeneration(1), m_QueriesHitBackfaces(false), m_AutoSimulation(true),
      m_AutoSyncTransforms(false), m_ReuseCollisionCallbacks(false), m_ClothInterCollisionDistance(0.1f), m_ClothInterCollisionStiffness(0.2f),
      m_ClothInterCollisionSettingsToggle(false), m_ClothGravity(kDefaultGravity), m_ContactPairsMode(0), m_BroadphaseType(0),
      m_WorldBounds(Vector3f::zero, Vector3f(250.0f, 250.0f, 250.0f)), m_WorldSubdivisions(8), m_FrictionType(0),
      m_EnableEnhancedDeterminism(false), m_EnableUnifiedHeightmaps(true), m_DefaultMaxAngularSpeed(50.0f)
{
    // One row per layer and one bit per partner layer; a set bit means the pair collides.
    m_LayerCollisionMatrix.resize_filled(kLayerCount, kAllLayersCollide);
    m_FastCooker.Create(GetPhysicsKitGlobals().foundation);
    // The manager is built even if the kit failed to start, but then there is no kit material to
    // set.
    if (GetPhysicsKitPhysics())
        ApplyDefaultMaterial();
}

PhysicsManager::~PhysicsManager() = default;

QUARN_IMPLEMENT_CLASS(PhysicsManager, GlobalGameManager, kPersistentTypeID, .isSealed = true,
                      .initializeClass = &InitializePhysicsClass, .cleanupClass = &CleanupPhysicsClass)

void PhysicsManager::Reset()
{
    GlobalGameManager::Reset();
    if (GetPhysicsKitPhysics())
        ResetSettings();
}

void PhysicsManager::ResetSettings()
{
    m_Gravity = kDefaultGravity;
    m_BounceThreshold = 2.0f;
    m_ClothInterCollisionDistance = 0.1f;
    m_ClothInterCollisionStiffness = 0.2f;
    m_ClothInterCollisionSettingsToggle = false;
    // Clearing first makes all the rows new, so no ignored pair survives, however the resize
    // treats rows that already exist.
    m_LayerCollisionMatrix.clear();
    m_LayerCollisionMatrix.resize_filled(kLayerCount, kAllLayersCollide);
    m_DefaultSolverIterations = kDefaultSolverIterations;
    m_DefaultSolverVelocityIterations = kDefaultSolverVelocityIterations;
    m_SleepThreshold = 0.005f;
    m_DefaultContactOffset = 0.01f;
    m_QueriesHitTriggers = true;
    m_ContactsGeneration = 1;
    m_QueriesHitBackfaces = false;
    m_AutoSimulation = true;
    m_AutoSyncTransforms = false;
    m_ReuseCollisionCallbacks = false;
    m_ContactPairsMode = 0;
    m_BroadphaseType = 0;
    m_WorldBounds = AABB(Vector3f::zero, Vector3f(250.0f, 250.0f, 250.0f));
    m_WorldSubdivisions = 8;
    m_FrictionType = 0;
    m_EnableEnhancedDeterminism = false;
    m_EnableUnifiedHeightmaps = true;
    m_DefaultMaterial = PPtr<Object>();
    ApplyDefaultMaterial();
    m_ClothGravity = kDefaultGravity;
}

void PhysicsManager::AwakeFromLoad(int32_t mode)
{
    GlobalGameManager::AwakeFromLoad(mode);
    if (!GetPhysicsKitPhysics())
        return;
    // Worlds created before the load still run with the earlier gravity and bounce threshold, so
    // both are sent again. Scenes without a kit world are passed over.
    for (PhysicsScene* scene : gPhysicsModule.scenes)
    {
        if (PhysicsKit::World* world = scene->GetKitScene())
        {
            world->SetGravity({m_Gravity.x, m_Gravity.y, m_Gravity.z});
            world->SetBounceThresholdVelocity(m_BounceThreshold);
        }
    }
    // The kit default material is shared by the whole process, so on load only the registered
    // manager sets it; any other instance leaves it alone.
    if (GetManagerPtrFromIndex(kManagerPhysicsManager) == this)
        ApplyDefaultMaterial();
}

void PhysicsManager::ApplyDefaultMaterial()
{
    // No physic material asset exists in this build: the reference never
    // resolves and the kit default material takes the fixed values.
    PhysicsKit::Material* material = GetDefaultKitMaterial();
    if (!material)
        return;
    material->SetDynamicFriction(kDefaultMaterialFriction);
    material->SetStaticFriction(kDefaultMaterialFriction);
    material->SetRestitution(0.0f);
}

void PhysicsManager::SetDefaultContactOffset(float offset)
{
    if (!GetPhysicsKitPhysics())
        return;
    // The negated comparison turns away NaN as well as zero and negative offsets. Transfer loads
    // through this method too, so a stored 0 logs the error and the earlier offset stays.
    if (!(offset > 0.0f))
    {
        SubmitLogEntry(MakeLogEntry("The default contact offset must be greater than zero", kLogModeError, kPhysicsManagerFile, __LINE__));
        return;
    }
    m_DefaultContactOffset = offset;
}

// Transfer loads through this setter, so without the kit a stored distance is read and then
// dropped.
void PhysicsManager::SetClothInterCollisionDistance(float distance)
{
    if (GetPhysicsKitPhysics() && distance != m_ClothInterCollisionDistance)
        m_ClothInterCollisionDistance = distance;
}

void PhysicsManager::SetClothInterCollisionStiffness(float stiffness)
{
    if (GetPhysicsKitPhysics() && stiffness != m_ClothInterCollisionStiffness)
        m_ClothInterCollisionStiffness = stiffness;
}

void PhysicsManager::IgnoreCollision(int32_t layer1, int32_t layer2, bool ignore)
{
    if (!IsPhysicsLayer(layer1) || !IsPhysicsLayer(layer2))
    {
        LogLayerError();
        return;
    }
    // When collides and ignore differ, the pair is already as asked: a pair that does not collide
    // and is to be ignored needs no change, and the pass over all dynamic actors below is saved.
    const bool collides = (m_LayerCollisionMatrix[layer1] & (1u << layer2)) != 0;
    if (collides != ignore)
        return;
    if (ignore)
    {
        // Both halves of a pair change together. For layers 3 and 5, row 3 loses bit 5 (0x20) and
        // row 5 loses bit 3 (0x08). With equal layers both lines touch the same bit, and the
        // second changes nothing.
        m_LayerCollisionMatrix[layer1] &= ~(1u << layer2);
        m_LayerCollisionMatrix[layer2] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= 1u << layer2;
        m_LayerCollisionMatrix[layer2] |= 1u << layer1;
    }
    // Static-static pairs never collide, so only dynamic actors' shapes are filtered again.
    for (PhysicsScene* scene : gPhysicsModule.scenes)
    {
        PhysicsKit::World* world = scene->GetKitScene();
        if (!world)
            continue;
        const uint32_t count = world->GetActorCount(PhysicsKit::ActorType::kDynamic);
        // Actors are read in batches that fit the stack array: 150 of them come as 64, 64 and 22.
        // The start moves on by the number written, and an empty batch ends the loop, which would
        // otherwise spin if the kit returned fewer actors than it counted.
        for (uint32_t start = 0; start < count;)
        {
            PhysicsKit::Actor* actors[64];
            const uint32_t written = world->GetActors(PhysicsKit::ActorType::kDynamic, actors, 64, start);
            if (written == 0)
                break;
            start += written;
            for (uint32_t a = 0; a < written; ++a)
            {
                for (uint32_t s = 0; s < actors[a]->GetShapeCount(); ++s)
                {
                    PhysicsKit::Shape* shape = actors[a]->GetShape(s);
                    const PhysicsKit::FilterData data = shape->GetSimulationFilterData();
                    const int32_t layer = static_cast<int32_t>(data.word0 & kShapeFilterLayerMask);
                    // The data goes back unchanged; the call itself is what has the shape filtered
                    // again, so it must come after the matrix update above.
                    if (layer == layer1 || layer == layer2)
                        shape->SetSimulationFilterData(data);
                }
            }
        }
    }
}

// Gives the reverse of the stored bit. Reading one row is enough because IgnoreCollision writes
// both. A layer out of range logs an error and counts as not ignored.
bool PhysicsManager::GetIgnoreCollision(int32_t layer1, int32_t layer2) const
{
    if (!IsPhysicsLayer(layer1) || !IsPhysicsLayer(layer2))
    {
        LogLayerError();
        return false;
    }
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}

const PhysicsQuery& PhysicsManager::GetPhysicsQuery()
{
    // Built on the first call and shared by all callers; the language makes that first
    // construction thread-safe.
    static const PhysicsQuery query;
    return query;
}

void PhysicsManager::AutoSyncTransforms()
{
    if (m_AutoSyncTransforms)
        SyncPhysicsTransforms();
}

// A pair is not ignored if either filter data leads to no collider. Only the first collider is
// asked, so the result relies on IsIgnoring answering the same from either side.
bool PhysicsManager::AreCollidersIgnored(const PhysicsKit::FilterData& a, const PhysicsKit::FilterData& b)
{
    const Collider* first = Collider::FromFilterAddress(a);
    const Collider* second = Collider::FromFilterAddress(b);
    return first && second && first->IsIgnoring(second);
}

// Field names, their order and the Align calls make up the stored layout, so a change here has to
// keep older data readable through the version checks. Settings with limits or setters go through
// a local: when writing it carries the current value out, and when reading it is clamped or handed
// to the setter before the member changes.
template <class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    const bool kitExists = GetPhysicsKitPhysics() != nullptr;
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.TransferWithTypeString(m_DefaultMaterial, "m_DefaultMaterial", "PPtr<PhysicMaterial>");
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");

    // The field is read even without the kit, so that the fields after it stay in line; its value
    // is then dropped.
    float sleepThreshold = m_SleepThreshold;
    if (TransferFoundField(transfer, sleepThreshold, "m_SleepThreshold") && transfer.IsReading() && kitExists)
        m_SleepThreshold = sleepThreshold;
    float contactOffset = m_DefaultContactOffset;
    if (TransferFoundField(transfer, contactOffset, "m_DefaultContactOffset") && transfer.IsReading())
        SetDefaultContactOffset(contactOffset);
    // A stored 0 becomes 1, and a count above kMaximumSolverIterations is cut down to it. The
    // velocity iterations below follow the same rule.
    int32_t solverIterations = m_DefaultSolverIterations;
    if (TransferFoundField(transfer, solverIterations, "m_DefaultSolverIterations") && transfer.IsReading() && kitExists)
        m_DefaultSolverIterations = std::clamp(solverIterations, 1, kMaximumSolverIterations);
    int32_t velocityIterations = m_DefaultSolverVelocityIterations;
    if (TransferFoundField(transfer, velocityIterations, "m_DefaultSolverVelocityIterations") && transfer.IsReading() && kitExists)
        m_DefaultSolverVelocityIterations = std::clamp(velocityIterations, 1, kMaximumSolverIterations);

    transfer.Transfer(m_QueriesHitBackfaces, "m_QueriesHitBackfaces");
    // Version 1 data has this flag under another name. The version check is compiled for tolerant
    // reads alone; other transfers use the current name.
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        if (transfer.IsDataVersion(1))
            transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
        else
            transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    }
    else
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    transfer.Align();

    float clothDistance = m_ClothInterCollisionDistance;
    if (TransferFoundField(transfer, clothDistance, "m_ClothInterCollisionDistance") && transfer.IsReading())
        SetClothInterCollisionDistance(clothDistance);
    float clothStiffness = m_ClothInterCollisionStiffness;
    if (TransferFoundField(transfer, clothStiffness, "m_ClothInterCollisionStiffness") && transfer.IsReading())
        SetClothInterCollisionStiffness(clothStiffness);

    // Version 3 data has an on/off flag in place of the generation number: true becomes 1 and
    // false 0. pcmRead then keeps the current field from being transferred on top of that result.
    bool pcmRead = false;
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        if (transfer.IsDataVersion(3))
        {
            bool enablePcm = false;
            transfer.Transfer(enablePcm, "m_EnablePCM");
            m_ContactsGeneration = enablePcm ? 1 : 0;
            pcmRead = true;
        }
    }
    if (!pcmRead)
        transfer.Transfer(m_ContactsGeneration, "m_ContactsGeneration");
    transfer.Align();

    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kHideInEditorMask);
    transfer.Align();
    if (transfer.IsReading())
        KeepThirtyTwoRows(m_LayerCollisionMatrix);
    transfer.Transfer(m_AutoSimulation, "m_AutoSimulation");
    // Has to come before the transfer below: if data up to version 7 lacks the field, the true set
    // here stays, and if it has the field, the stored value wins.
    if (transfer.IsVersionAtMost(7))
        m_AutoSyncTransforms = true;
    transfer.Transfer(m_AutoSyncTransforms, "m_AutoSyncTransforms");
    transfer.Transfer(m_ReuseCollisionCallbacks, "m_ReuseCollisionCallbacks");
    transfer.Transfer(m_ClothInterCollisionSettingsToggle, "m_ClothInterCollisionSettingsToggle", kNotAnimatableFlag);
    transfer.Align();
    transfer.Transfer(m_ClothGravity, "m_ClothGravity");
    transfer.Transfer(m_ContactPairsMode, "m_ContactPairsMode");
    transfer.Transfer(m_BroadphaseType, "m_BroadphaseType");
    transfer.Transfer(m_WorldBounds, "m_WorldBounds");
    transfer.Transfer(m_WorldSubdivisions, "m_WorldSubdivisions");
    transfer.Transfer(m_FrictionType, "m_FrictionType");
    transfer.Transfer(m_EnableEnhancedDeterminism, "m_EnableEnhancedDeterminism");
    transfer.Transfer(m_EnableUnifiedHeightmaps, "m_EnableUnifiedHeightmaps");
    transfer.Align();
    // Data up to version 10 gets a fixed 7 in place of the constructor's 50. Returning here skips
    // nothing else, because the angular speed is the last field.
    if (transfer.IsVersionAtMost(10))
    {
        m_DefaultMaxAngularSpeed = 7.0f;
        return;
    }
    // The misspelled name is the one used by data of versions 11 and 12. Correcting it would leave
    // their stored speed unread.
    if (transfer.IsVersionAtMost(12))
        transfer.Transfer(m_DefaultMaxAngularSpeed, "m_DefaultMaxAngluarSpeed");
    else
        transfer.Transfer(m_DefaultMaxAngularSpeed, "m_DefaultMaxAngularSpeed");
}

IMPLEMENT_OBJECT_TRANSFER(PhysicsManager)

PhysicsManager& GetPhysicsManager()
{
    return *static_cast<PhysicsManager*>(GetManagerFromIndex(kManagerPhysicsManager));
}

PhysicsManager* GetPhysicsManagerPtr()
{
    return static_cast<PhysicsManager*>(GetManagerPtrFromIndex(kManagerPhysicsManager));
}

// Depends on creation order: the first material in the kit's list is taken, whichever it is. Null
// without a kit or while the kit has no material, so callers must check.
PhysicsKit::Material* GetDefaultKitMaterial()
{
    PhysicsKit::Physics* physics = GetPhysicsKitPhysics();
    PhysicsKit::Material* first = nullptr;
    if (!physics || physics->GetMaterials(&first, 1) == 0)
        return nullptr;
    return first;
}

const PhysicsChangeSystems& GetPhysicsChangeSystems()
{
    return gPhysicsModule.changeSystems;
}

namespace
{
void SetHierarchyInterest(Transform& transform, int32_t system, bool interested)
{
    // Negative means the system is not registered, which is how CleanupPhysicsClass leaves it.
    if (system < 0)
        return;
    // Turning interest on needs a hierarchy block, so a missing one is asked for through
    // GetTransformAccess. Turning it off does not: with no block there is no interest to clear.
    // The slot is read only after the block is settled.
    TransformHierarchy* block = transform.GetHierarchyUnchecked();
    if (interested && !block)
        block = transform.GetTransformAccess().hierarchy;
    if (block)
        GetTransformHierarchyChangeDispatch().SetSystemInterested(*block, transform.GetSlotUnchecked(), system, interested);
}
} // namespace

void SetColliderTransformInterest(Collider& collider, bool interested)
{
    GameObject* gameObject = collider.GetGameObjectPtr();
    Transform* transform = gameObject ? static_cast<Transform*>(gameObject->QueryComponentByType(Transform::GetClassType())) : nullptr;
    if (!transform)
        return;
    // The game object's transform stays of interest while any of its colliders is live.
    for (int32_t c = 0; !interested && c < gameObject->GetComponentCount(); ++c)
    {
        // Interest belongs to the transform, not to one collider. With two live colliders,
        // removing the first stops here because of the second; removing the second later finds no
        // other and clears the interest. The collider itself is left out, so it does not matter
        // whether it still counts as added at the time of the call.
        const Component& other = gameObject->GetComponentAtIndex(c);
        if (&other != &collider && other.Is<Collider>() && static_cast<const Collider&>(other).IsAddedToManager())
            return;
    }
    SetHierarchyInterest(*transform, gPhysicsModule.changeSystems.colliderHierarchy, interested);
}

void SetRigidbodyTransformInterest(Rigidbody& body, bool interested)
{
    GameObject* gameObject = body.GetGameObjectPtr();
    if (Transform* transform = gameObject ? static_cast<Transform*>(gameObject->QueryComponentByType(Transform::GetClassType())) : nullptr)
        SetHierarchyInterest(*transform, gPhysicsModule.changeSystems.rigidbodyHierarchy, interested);
}

// The allocator must return memory that FreeMemory accepts under kMemPhysics, because
// FreePhysicsScene gives back each scene that way. Passing null restores the normal allocation,
// and an allocator that returns null leads CreatePhysicsScene into its out-of-memory path.
void PhysicsManager::SetSceneAllocatorForTests(SceneAllocator allocator)
{
    gPhysicsModule.sceneAllocator = allocator;
}

int32_t PhysicsManager::CreatePhysicsScene()
{
    void* memory = gPhysicsModule.sceneAllocator
                       ? gPhysicsModule.sceneAllocator(sizeof(PhysicsScene), alignof(PhysicsScene))
                       : AllocateMemory(sizeof(PhysicsScene), alignof(PhysicsScene), kMemPhysics, 0, kPhysicsManagerFile, __LINE__);
    // Checked before a handle is taken, so a failed call uses none up. The -1 returned is also the
    // mark for no default scene, which lets InitializePhysicsClass store the result as it is.
    if (!memory)
    {
        SubmitLogEntry(MakeLogEntry(IPhysicsScenes::kSceneOutOfMemoryMessage, kLogModeError, kPhysicsManagerFile, __LINE__));
        return -1;
    }
    const int32_t handle = gPhysicsModule.nextSceneHandle++;
    PhysicsScene* scene = new (memory) PhysicsScene(handle);
    scene->CreateKitScene();
    gPhysicsModule.scenes.push_back(scene);
    return handle;
}

void PhysicsManager::DestroyPhysicsScene(int32_t handle)
{
    PhysicsScene** found = FindScene(handle);
    if (!found)
        return;
    // The pointer is copied out first because the slot is no longer this scene's after the erase.
    // Freeing comes last, when lookups can no longer find the scene.
    PhysicsScene* scene = *found;
    gPhysicsModule.scenes.erase(found);
    FreePhysicsScene(scene);
}

PhysicsScene* PhysicsManager::GetPhysicsScene(int32_t handle)
{
    PhysicsScene** found = FindScene(handle);
    return found ? *found : nullptr;
}

bool PhysicsManager::IsDefaultPhysicsScene(int32_t handle)
{
    return handle == gPhysicsModule.defaultSceneHandle;
}

int32_t PhysicsManager::GetDefaultPhysicsSceneHandle()
{
    return gPhysicsModule.defaultSceneHandle;
}

int32_t PhysicsManager::GetPhysicsSceneCount()
{
    return static_cast<int32_t>(gPhysicsModule.scenes.size());
}

void PhysicsManager::OnSceneUnloaded(RuntimeScene*)
{
    if (!GetPhysicsKitPhysics())
        return;
    for (PhysicsScene* scene : gPhysicsModule.scenes)
    {
        // An empty scene gets a new kit world, while the PhysicsScene and its handle stay the
        // same. A pointer taken from GetKitScene before an unload may therefore be stale
        // afterwards and has to be fetched again.
        if (scene->HasNoActors())
        {
            scene->ReleaseKitScene();
            scene->CreateKitScene();
        }
    }
}

void InitializePhysicsClass()
{
    // Maps earlier field names, the misspelled one included, to the names Transfer uses. Two of
    // them lead to the same velocity iteration setting.
    RegisterAllowNameConversion("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    RegisterAllowNameConversion("PhysicsManager", "m_SolverIterationCount", "m_DefaultSolverIterations");
    RegisterAllowNameConversion("PhysicsManager", "m_SolverVelocityIterationCount", "m_DefaultSolverVelocityIterations");
    RegisterAllowNameConversion("PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations");

    PhysicsKitGlobals& globals = GetPhysicsKitGlobals();
    // One object fills both parameters, each through a different base class of PhysicsKitGlobals.
    globals.foundation = PhysicsKit::CreateFoundation(globals, globals);
    if (!globals.foundation)
        SubmitLogEntry(MakeLogEntry("Couldn't load physics", kLogModeError, kPhysicsManagerFile, __LINE__));
    else
    {
        globals.foundation->SetErrorLevel(kPhysicsKitErrorLevel);
        globals.physics = PhysicsKit::CreatePhysics(*globals.foundation, PhysicsKit::TolerancesScale{});
        if (!globals.physics)
            SubmitLogEntry(MakeLogEntry("Couldn't load physics", kLogModeError, kPhysicsManagerFile, __LINE__));
    }
    // A failed start does not end the function: the default handle stays -1, and the registrations
    // below still take place.
    if (globals.physics)
    {
        // The default scene makes its scene material first: that material is
        // the kit's first, the default material of every shape.
        gPhysicsModule.defaultSceneHandle = PhysicsManager::CreatePhysicsScene();
    }
    RegisterPhysicsRaycast();

    // Colliders follow translation and rotation through one system, with the mask 1 | 2 = 3, while
    // bodies have a separate system for each. The returned indices are kept in the module state,
    // since cleanup needs them to unregister.
    PhysicsChangeSystems& systems = gPhysicsModule.changeSystems;
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    systems.colliderScale = changes.RegisterSystem("gColliderChangeHandle_S", kChangeScale);
    systems.colliderTranslationRotation = changes.RegisterSystem("gColliderChangeHandle_TR", kChangeTranslation | kChangeRotation);
    systems.bodyTranslation = changes.RegisterSystem("gBodyChangeHandleT", kChangeTranslation);
    systems.bodyRotation = changes.RegisterSystem("gBodyChangeHandleR", kChangeRotation);
    systems.bodyAnimation = changes.RegisterSystem("gBodyPhysisAnimationHandle", kChangeAnimation);
    TransformHierarchyChangeDispatch& hierarchy = GetTransformHierarchyChangeDispatch();
    systems.colliderHierarchy = hierarchy.RegisterSystem("gColliderHierarchyChangeHandle", kHierarchyInterestMask, &ColliderHierarchyChanged);
    systems.rigidbodyHierarchy = hierarchy.RegisterSystem("gRigidbodyHierarchyChangeHandle", kHierarchyInterestMask, &RigidbodyHierarchyChanged);

    RegisterPlayerLoopSystem("FixedUpdate/PhysicsFixedUpdate", &PhysicsFixedUpdateSystem);
    RegisterPlayerLoopSystem("PreUpdate/PhysicsUpdate", &PhysicsUpdateSystem);
    RegisterPlayerLoopSystem("EarlyUpdate/PhysicsResetInterpolatedTransformPosition", &PhysicsResetInterpolatedTransformPositionSystem);

    CallbackArray<RuntimeScene*>& unloaded = GlobalCallbacks::Get().sceneUnloaded;
    // Registered twice, the handler would rebuild each empty world twice for one unload.
    if (!unloaded.IsRegistered(&PhysicsManager::OnSceneUnloaded))
        unloaded.Register(&PhysicsManager::OnSceneUnloaded);
    gPhysicsModule.initialised = true;
}

// Returns handles, system indices and kit pointers to their unset values, so the class can be
// started again. The checks for null and for negative indices let it run after a failed start as
// well.
void CleanupPhysicsClass()
{
    gPhysicsModule.initialised = false;
    UnregisterPhysicsRaycast();
    ClearDeferredPhysicsMessages();
    // Shapes and actors go before the worlds and the kit that own them.
    Collider::ReleaseAllShapes();
    Rigidbody::ReleaseAllActors();
    PhysicsKitGlobals& globals = GetPhysicsKitGlobals();
    PhysicsChangeSystems& systems = gPhysicsModule.changeSystems;
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    for (int32_t* system : {&systems.colliderScale, &systems.colliderTranslationRotation, &systems.bodyTranslation, &systems.bodyRotation,
                            &systems.bodyAnimation})
    {
        if (*system >= 0)
            changes.UnregisterSystem(*system);
        *system = -1;
    }
    TransformHierarchyChangeDispatch& hierarchy = GetTransformHierarchyChangeDispatch();
    for (int32_t* system : {&systems.colliderHierarchy, &systems.rigidbodyHierarchy})
    {
        // The reset to -1 makes SetHierarchyInterest turn away calls that arrive later, and keeps
        // a second cleanup from unregistering the same system again.
        if (*system >= 0)
            hierarchy.UnregisterSystem(*system);
        *system = -1;
    }
    GlobalCallbacks::Get().sceneUnloaded.Unregister(&PhysicsManager::OnSceneUnloaded);
    // Scenes other than the default one still registered go with the registry.
    PhysicsManager::DestroyPhysicsScene(gPhysicsModule.defaultSceneHandle);
    gPhysicsModule.defaultSceneHandle = -1;
    // The scenes are freed without being erased, because erasing would upset the running loop.
    // Until the clear below the registry holds pointers to freed scenes, so no scene may be looked
    // up in between.
    for (PhysicsScene* scene : gPhysicsModule.scenes)
    {
        FreePhysicsScene(scene);
    }
    gPhysicsModule.scenes.clear();
    gPhysicsModule.nextSceneHandle = 0;
    // The physics object was created from the foundation, so it has to be released before it.
    if (globals.physics)
        globals.physics->Release();
    if (globals.foundation)
        globals.foundation->Release();
    // From here GetPhysicsKitPhysics gives null, and setters such as SetDefaultContactOffset
    // return without effect.
    globals.physics = nullptr;
    globals.foundation = nullptr;
}
