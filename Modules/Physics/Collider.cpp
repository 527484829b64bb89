/*
 * Keeps a physics kit shape in step with each live collider component and fits that shape for box,
 * sphere and capsule colliders. A collider that joins the manager enters a shared live list and
 * builds its shape, either on the actor of a rigidbody at or above it or on a static actor of its
 * own. Subclasses supply the geometry through MakeKitGeometry, while the base class owns creation,
 * filter words, pose syncing and release. Later changes to transform, owner or settings either
 * patch the existing shape or release it and build it again. A second shared list tracks the
 * colliders with ignore sets so that a deleted collider can be dropped from all of them.
 */
#include "Modules/Physics/Collider.h"
#include <algorithm>
#include <cmath>
#include "Modules/Physics/ColliderFilterWords.h"
#include "Modules/Physics/ContactReports.h"
#include "Modules/Physics/KitValues.h"
#include "Modules/Physics/PhysicsKitCallbacks.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsScene.h"
#include "Modules/Physics/PhysicsTransform.h"
#include "Modules/Physics/PrimitiveColliderSizes.h"
#include "Modules/Physics/SimulationStep.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/RendererLocalAABB.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
Type gColliderType;
Type gBoxColliderType;
Type gSphereColliderType;
Type gCapsuleColliderType;
Type gMeshColliderType;
// Non-owning pointers, filled by AddToManager and emptied by RemoveFromManager. A collider stays
// listed even when CreateShape could not give it a shape.
dynamic_array<Collider*> gLiveColliders(kMemPhysics);
// The colliders whose ignore sets are not empty.
dynamic_array<Collider*> gCollidersWithIgnoreSets(kMemPhysics);

// Does nothing when the collider is not listed, so callers need not check first.
void ForgetIgnoreSet(const Collider* collider)
{
    auto it = std::find(gCollidersWithIgnoreSets.begin(), gCollidersWithIgnoreSets.end(), collider);
    if (it != gCollidersWithIgnoreSets.end())
        gCollidersWithIgnoreSets.erase(it);
}

Vector3f Scaled(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}

// Without a transform the scale is one, so the size computations give the unscaled shape.
Vector3f LossyScaleOf(const Component& component)
{
    Transform* transform = PhysicsTransformOf(component);
    return transform ? transform->GetWorldScaleLossy() : Vector3f::one;
}

// A shape's world extent placed at the transform's point of the local centre.
AABB PlacedShapeBounds(const Component& component, const Vector3f& localCenter, const Vector3f& extent)
{
    Transform* transform = PhysicsTransformOf(component);
    // With no transform to place it, the box stays in the collider's local space.
    if (!transform)
        return AABB(localCenter, extent);
    return AABB(transform->GetPosition() + Scaled(localCenter, transform->GetWorldScaleLossy()), extent);
}

// The bounds of the game object's renderer in its own space, when it has one with an extent.
bool FitBoundsOf(const Component& component, AABB& bounds)
{
    const GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject && GetRendererLocalAABB(*gameObject, bounds);
}

const char kColliderSourceFile[] = "Modules/Physics/Collider";

void LogColliderError(const char* message, const Collider& collider)
{
    LogEntry entry = MakeLogEntry(message, kLogModeErrorWithFileLine, kColliderSourceFile, __LINE__);
    entry.instanceID = collider.GetInstanceID();
    SubmitLogEntry(entry);
}

PhysicsKit::Pose TransformKitPose(Transform& transform)
{
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    return KitPose(position, rotation);
}

// Compares exactly, without a tolerance. A rotation and its negated quaternion count as different
// although they turn alike; that costs at most one redundant pose update.
bool SamePose(const Vector3f& p, const Quaternionf& q, const Vector3f& p2, const Quaternionf& q2)
{
    return p == p2 && q.x == q2.x && q.y == q2.y && q.z == q2.z && q.w == q2.w;
}

// The lossy scale of a child of a turning body wobbles in its last bits;
// only a real change of scale rebuilds the shape.
bool SameShapeScale(const Vector3f& scale, const Vector3f& shapeScale)
{
    // The tolerance is relative above a scale of 1 and absolute below it: a shape scale of 100
    // accepts a drift of about 0.001, while 0.01 accepts 0.00001.
    constexpr float kRelativeTolerance = 1e-5f;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (std::fabs(scale[axis] - shapeScale[axis]) > kRelativeTolerance * std::max(1.0f, std::fabs(shapeScale[axis])))
            return false;
    }
    return true;
}

// Turns the kit capsule's x axis onto the collider's axis.
PhysicsKit::Quat CapsuleAxisRotation(int32_t direction)
{
    // A turn of -90 degrees about z, which takes x to -y. The sign does not matter because a
    // capsule is symmetric along its axis; the same holds for the turn about y below, which takes
    // x to -z.
    if (direction == 1)
        return {0.0f, 0.0f, -0.70710677f, 0.70710677f};
    if (direction == 2)
        return {0.0f, 0.70710677f, 0.0f, 0.70710677f};
    // Direction 0 and any value out of range leave the capsule along x, as
    // CapsuleCollider::GetWorldBounds also assumes.
    return {};
}

void OnColliderLayersChanged(Object* receiver, int32_t, MessageData&)
{
    static_cast<Collider*>(receiver)->ApplyLayer();
}

void OnMeshColliderMeshModified(Object* receiver, int32_t, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->OnMeshModified();
}

void OnMeshColliderMeshDeleted(Object* receiver, int32_t, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->OnMeshDeleted();
}

// The callbacks cast their receiver without a check, so each must be registered for the type it
// casts to or for one derived from it. The mesh messages are therefore tied to the mesh collider
// type alone.
void InitializeColliderClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&gColliderType, kOnLayersChanged, &OnColliderLayersChanged, nullptr);
    handler.RegisterMessageCallback(&gMeshColliderType, kOnDidModifyMesh, &OnMeshColliderMeshModified, nullptr);
    handler.RegisterMessageCallback(&gMeshColliderType, kOnDidModifyMeshDelete, &OnMeshColliderMeshDeleted, nullptr);
}

} // namespace

QUARN_IMPLEMENT_CLASS_WITHOUT_FACTORY(Collider, Behaviour, 56, .isAbstract = true,
                                      .initializeClass = &InitializeColliderClass)

Rigidbody* Collider::GetAttachedRigidbody() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject ? static_cast<Rigidbody*>(gameObject->QueryComponentByType(Rigidbody::GetClassType())) : nullptr;
}

// The nearest body wins. A body on the collider's own object is returned even without a kit actor,
// whereas one further up must be on an active object and have an actor. Callers must therefore
// still check GetKitActor on the result.
Rigidbody* Collider::FindOwningBody() const
{
    if (Rigidbody* own = GetAttachedRigidbody())
        return own;
    Transform* transform = PhysicsTransformOf(*this);
    for (Transform* above = transform ? transform->GetParent() : nullptr; above; above = above->GetParent())
    {
        GameObject* gameObject = above->GetGameObjectPtr();
        // An inactive ancestor is skipped but does not end the search, so a body higher up can
        // still own the collider.
        if (!gameObject || !gameObject->IsActive())
            continue;
        auto* body = static_cast<Rigidbody*>(gameObject->QueryComponentByType(Rigidbody::GetClassType()));
        if (body && body->GetKitActor())
            return body;
    }
    return nullptr;
}

// A type that does not override this gets no shape from Collider::CreateShape, which stops when
// the geometry is refused.
bool Collider::MakeKitGeometry(const Vector3f&, PhysicsKit::Geometry&, PhysicsKit::Pose&)
{
    return false;
}

// Builds the shape on the owning body's actor or on a new static actor, then records the scale and
// pose it was built with, which SyncFromTransform later compares against. Every early return
// leaves m_Shape null, so the collider stays live without a shape.
void Collider::CreateShape()
{
    PhysicsKit::Physics* physics = GetPhysicsKitPhysics();
    PhysicsScene* scene = PhysicsManager::GetPhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle());
    PhysicsKit::World* world = scene ? scene->GetKitScene() : nullptr;
    PhysicsKit::Material* material = GetDefaultKitMaterial();
    Transform* transform = PhysicsTransformOf(*this);
    // An existing shape also ends the call, so a second call cannot make a duplicate; replacing a
    // shape goes through ReleaseShape first.
    if (m_Shape || !physics || !world || !material || !transform)
        return;
    const Vector3f scale = transform->GetWorldScaleLossy();
    PhysicsKit::Geometry geometry;
    PhysicsKit::Pose localPose;
    if (!MakeKitGeometry(scale, geometry, localPose))
        return;
    const PhysicsKit::Pose pose = TransformKitPose(*transform);
    Rigidbody* body = FindOwningBody();
    PhysicsKit::Actor* actor = body ? body->GetKitActor() : nullptr;
    if (actor)
    {
        if (!PlaceOnBody(*body, *transform, localPose))
            return;
    }
    else
    {
        // A body without an actor is treated as no body from here on. Otherwise the filter words,
        // m_ShapeBody and the mass update would refer to a body that does not hold this shape.
        body = nullptr;
        m_StaticActor = physics->CreateStaticActor(pose);
        if (!m_StaticActor)
        {
            LogColliderError("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?", *this);
            return;
        }
        actor = m_StaticActor;
    }
    const uint32_t flags = PhysicsKit::kShapeSimulation | PhysicsKit::kShapeSceneQuery | PhysicsKit::kShapeVisualization;
    m_Shape = actor->CreateShape(geometry, *material, m_IsTrigger ? MakeTriggerShapeFlags(flags) : flags);
    if (!m_Shape)
    {
        LogColliderError("Could not create shape for collider. Maybe you are attaching too many shapes to rigidbody?", *this);
        // Only the static actor made above belongs to this collider. A body's actor is left alone,
        // since the body still uses it.
        if (m_StaticActor)
            m_StaticActor->Release();
        m_StaticActor = nullptr;
        return;
    }
    m_Shape->SetLocalPose(localPose);
    m_Shape->SetUserData(this);
    // The third argument tells whether the actor is dynamic, and here that is the case exactly
    // when a body holds the shape.
    WriteFilterWords(*m_Shape, body, body != nullptr, geometry.type);
    if (const PhysicsManager* manager = GetPhysicsManagerPtr())
        m_Shape->SetContactOffset(manager->GetDefaultContactOffset());
    m_ShapeBody = body;
    RememberShapeScale(*transform, scale);
    transform->GetPositionAndRotation(m_SyncedPosition, m_SyncedRotation);
    // The static actor enters the world last, once its shape has its pose, user data and filter
    // words, so the world does not receive a half-configured shape.
    if (m_StaticActor)
        world->AddActor(*m_StaticActor);
    // The new shape may shift the body's mass distribution, so this has to follow the shape's
    // creation and placement.
    if (body)
        body->UpdateMassDistribution();
}

// Body and dynamicActor are separate because an adopted shape can sit on a dynamic actor without
// any Rigidbody, as AdoptKitShape passes null and true. The address of this collider goes into the
// words, together with its layer and the contacts its scripts listen for.
void Collider::WriteFilterWords(PhysicsKit::Shape& shape, const Rigidbody* body, bool dynamicActor, PhysicsKit::GeometryType geometry)
{
    const GameObject& gameObject = GetGameObject();
    const ColliderFilterWords words = MakeColliderFilterWords(this, static_cast<int32_t>(gameObject.GetLayer()),
                                                              ComputeContactNotificationBits(gameObject.GetSupportedMessages()), dynamicActor,
                                                              geometry == PhysicsKit::GeometryType::kTriangleMesh ||
                                                                  geometry == PhysicsKit::GeometryType::kHeightField);
    PhysicsKit::FilterData simulation = words.simulation;
    // The body's switch for collision detection is kept in the simulation words only, so the query
    // words are the same either way.
    if (body && !body->GetDetectCollisions())
        simulation.word2 |= kShapeFilterCollisionsDisabled;
    shape.SetSimulationFilterData(simulation);
    shape.SetQueryFilterData(words.query);
}

// Takes over a shape that something else has created. With neither a static actor nor a body
// recorded, the base ApplyPose never moves it and the base FreeKitShape would release the shape
// itself, so a subclass whose shape belongs to another object must override those.
void Collider::AdoptKitShape(PhysicsKit::Shape& shape)
{
    Transform* transform = PhysicsTransformOf(*this);
    m_Shape = &shape;
    m_StaticActor = nullptr;
    m_ShapeBody = nullptr;
    shape.SetUserData(this);
    WriteFilterWords(shape, nullptr, true, shape.GetGeometry().type);
    if (!transform)
        return;
    RememberShapeScale(*transform, transform->GetWorldScaleLossy());
    transform->GetPositionAndRotation(m_SyncedPosition, m_SyncedRotation);
}

// Patches only the layer bits, leaving the notification bits and the collider address as they are.
// Without a shape there is nothing to do, because CreateShape reads the current layer.
void Collider::ApplyLayer()
{
    if (!m_Shape)
        return;
    const int32_t layer = static_cast<int32_t>(GetGameObject().GetLayer());
    PhysicsKit::FilterData simulation = m_Shape->GetSimulationFilterData();
    PhysicsKit::FilterData query = m_Shape->GetQueryFilterData();
    simulation.word0 = ReplaceFilterLayer(simulation.word0, layer);
    query.word0 = ReplaceFilterLayer(query.word0, layer);
    m_Shape->SetSimulationFilterData(simulation);
    m_Shape->SetQueryFilterData(query);
}

void Collider::SetDetectionDisabled(bool disabled)
{
    if (!m_Shape)
        return;
    PhysicsKit::FilterData simulation = m_Shape->GetSimulationFilterData();
    const uint32_t word2 = disabled ? (simulation.word2 | kShapeFilterCollisionsDisabled) : (simulation.word2 & ~kShapeFilterCollisionsDisabled);
    // Skips the write to the kit when the bit already has the wanted state.
    if (word2 == simulation.word2)
        return;
    simulation.word2 = word2;
    m_Shape->SetSimulationFilterData(simulation);
}

void Collider::SetIsTrigger(bool trigger)
{
    if (trigger == m_IsTrigger)
        return;
    // The trigger flags are chosen when the shape is created, so the new value is stored before
    // the shape is refitted.
    m_IsTrigger = trigger;
    RefitShape();
}

// Subclasses call this before their own fields, which puts the shared fields first in the
// serialized data. The order of the calls and the alignment after the bool are part of that
// layout, so changing either changes the format.
template <class TransferFunction>
void Collider::TransferColliderFields(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    // No physic material asset exists here: the reference is kept, the shape takes the default material.
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Align();
}

// Multiplies the inverse body pose, the collider pose and the shape's local pose. With no
// rotation, a body at x = 10, a collider at x = 12 and a shape centre at x = 1 give 3 in the
// body's frame. On failure shapePose keeps its input value.
bool Collider::PlaceOnBody(const Rigidbody& body, Transform& transform, PhysicsKit::Pose& shapePose) const
{
    // In the body's frame without its scale.
    const PhysicsKit::Pose placed = PhysicsKit::Multiply(
        PhysicsKit::Multiply(PhysicsKit::Inverse(TransformKitPose(*PhysicsTransformOf(body))), TransformKitPose(transform)), shapePose);
    if (!PhysicsKit::IsFinite(placed))
    {
        LogColliderError("Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider.", *this);
        return false;
    }
    shapePose = placed;
    return true;
}

void Collider::SupportedMessagesDidChange(uint32_t mask)
{
    Behaviour::SupportedMessagesDidChange(mask);
    if (m_Shape)
    {
        // Scripts added or removed later change which contacts the shape reports.
        const uint32_t notifications = ComputeContactNotificationBits(mask);
        PhysicsKit::FilterData simulation = m_Shape->GetSimulationFilterData();
        // The mask keeps the layer and drops the old notification bits before the new ones are
        // added. A message that lost its last handler is thus cleared too.
        const uint32_t word0 = (simulation.word0 & kShapeFilterLayerMask) | notifications;
        if (word0 != simulation.word0)
        {
            simulation.word0 = word0;
            PhysicsKit::FilterData query = m_Shape->GetQueryFilterData();
            query.word0 = word0;
            m_Shape->SetSimulationFilterData(simulation);
            m_Shape->SetQueryFilterData(query);
        }
    }
    PhysicsContactReports* reports = PhysicsContactReports::OfShape(m_Shape);
    if (reports && (mask & TrackedMessageBit(kOnTriggerStay)) != 0)
        reports->ReactivateTriggerPairsOfCollider(*this);
}

// Does nothing without a shape, so it can be called repeatedly. The contact reports are found
// through the shape and must drop this collider while the shape still exists.
void Collider::ReleaseShape()
{
    if (!m_Shape)
        return;
    if (PhysicsContactReports* reports = PhysicsContactReports::OfShape(m_Shape))
    {
        reports->RemoveTriggerPairsOfCollider(*this);
        reports->ForgetCollider(*this);
    }
    // Copied because the field is cleared before the mass update. The update comes after the
    // release so that the body no longer counts this shape.
    Rigidbody* body = m_ShapeBody;
    FreeKitShape();
    m_Shape = nullptr;
    m_StaticActor = nullptr;
    m_ShapeBody = nullptr;
    if (body)
        body->UpdateMassDistribution();
}

// Releases one or the other, never both: the static actor takes its shape with it, while a shape
// on a body is released alone and the body's actor stays. Relies on m_Shape being set, which
// ReleaseShape checks first.
void Collider::FreeKitShape()
{
    if (m_StaticActor)
        m_StaticActor->Release();
    else
        m_Shape->Release();
}

void Collider::RebuildShape()
{
    // True only while an existing shape is being replaced, so a first creation leaves it false. It
    // must be set before ReleaseShape clears m_Shape, and it is reset once the new shape has been
    // attempted.
    m_RebuildingShape = m_Shape != nullptr;
    ReleaseShape();
    if (IsAddedToManager())
        CreateShape();
    m_RebuildingShape = false;
}

bool Collider::RebuildIfOwnerChanged()
{
    if (!m_Shape)
        return false;
    // A body without an actor holds no shapes: its colliders stand on static actors.
    Rigidbody* owner = FindOwningBody();
    // CreateShape records no body in this case either. Without the same rule here, the owner would
    // differ from m_ShapeBody on every call and the shape would be rebuilt each time.
    if (owner && !owner->GetKitActor())
        owner = nullptr;
    if (owner == m_ShapeBody)
        return false;
    RebuildShape();
    return true;
}

// The colliders stay in the live list; only their shapes go. ReleaseShape does not change that
// list, so iterating over it directly holds.
void Collider::ReleaseAllShapes()
{
    for (Collider* collider : gLiveColliders)
        collider->ReleaseShape();
}

bool Collider::ScaleMayHaveChanged(Transform& transform) const
{
    // A root's world scale is its local scale: while it stays a root with the
    // same local scale, the shape's scale holds without computing it.
    return !(m_ShapeOnRoot && !transform.GetParent() && transform.GetLocalScale() == m_ShapeLocalScale);
}

// Stores the root flag and local scale beside the world scale, because ScaleMayHaveChanged needs
// all of them from the same moment.
void Collider::RememberShapeScale(Transform& transform, const Vector3f& worldScale)
{
    m_ShapeScale = worldScale;
    m_ShapeOnRoot = !transform.GetParent();
    m_ShapeLocalScale = transform.GetLocalScale();
}

// Accepts the current scale as the shape's own without rebuilding, so the next SyncFromTransform
// sees no change of scale.
void Collider::KeepShapeScale()
{
    if (Transform* transform = PhysicsTransformOf(*this))
        RememberShapeScale(*transform, transform->GetWorldScaleLossy());
}

// The cheap root check runs first, and the world scale is computed only when that check cannot
// rule out a change. When the scale did change, ApplyScale handles the whole update and ApplyPose
// is not called.
void Collider::SyncFromTransform()
{
    if (!m_Shape)
        return;
    Transform* transform = PhysicsTransformOf(*this);
    if (!transform)
        return;
    if (ScaleMayHaveChanged(*transform) && !SameShapeScale(transform->GetWorldScaleLossy(), m_ShapeScale))
    {
        ApplyScale();
        return;
    }
    ApplyPose();
}

void Collider::ApplyPose()
{
    Transform* transform = PhysicsTransformOf(*this);
    // A shape on its own object's body moves with the body.
    if (!transform || (m_ShapeBody && m_ShapeBody->GetGameObjectPtr() == GetGameObjectPtr()))
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    if (SamePose(position, rotation, m_SyncedPosition, m_SyncedRotation))
        return;
    // Recorded before the pose is applied, so a pose that PlaceOnBody refuses is not tried again,
    // nor its error logged again, until the transform changes.
    m_SyncedPosition = position;
    m_SyncedRotation = rotation;
    if (m_StaticActor)
    {
        m_StaticActor->SetGlobalPose(KitPose(position, rotation));
        return;
    }
    // A shape on a body above follows its own transform within the body; a
    // pose that cannot be computed keeps the old one.
    if (!m_ShapeBody)
        return;
    PhysicsKit::Geometry geometry;
    PhysicsKit::Pose shapePose;
    // Uses the scale the shape was built with, not the current one, so drift within the tolerance
    // does not nudge the shape's offset.
    if (MakeKitGeometry(m_ShapeScale, geometry, shapePose) && PlaceOnBody(*m_ShapeBody, *transform, shapePose))
        m_Shape->SetLocalPose(shapePose);
}

// Answers from the kit shape only when the lossy scale equals the shape's scale exactly; otherwise
// the callers compute bounds from their own fields. The shape's pose is relative to its actor, so
// the body's transform is used when a body holds the shape.
bool Collider::GetShapeWorldBounds(AABB& bounds) const
{
    if (!m_Shape)
        return false;
    Transform* transform = PhysicsTransformOf(m_ShapeBody ? static_cast<const Component&>(*m_ShapeBody) : *this);
    if (!transform || PhysicsTransformOf(*this)->GetWorldScaleLossy() != m_ShapeScale)
        return false;
    bounds = EngineBounds(m_Shape->GetWorldBounds(TransformKitPose(*transform)));
    return true;
}

void Collider::CleanupBeforeDelete()
{
    ReleaseShape();
    // The relation may be one-way: every set that holds this collider drops it,
    // whether or not this collider's own set holds the other.
    ForgetIgnoreSet(this);
    // Clearing the set directly bypasses IgnoreCollision, which is why the list entry had to be
    // removed separately above.
    m_IgnoreSet.clear();
    // Runs backwards because dropping the last entry of a set erases that set's owner from this
    // list. With three owners, erasing index 2 leaves indices 0 and 1 in place for the remaining
    // passes.
    for (size_t i = gCollidersWithIgnoreSets.size(); i-- > 0;)
        gCollidersWithIgnoreSets[i]->IgnoreCollision(this, false);
    Behaviour::CleanupBeforeDelete();
}

// Changes this collider's set only; the other's set is untouched. The set stays sorted by address
// with no duplicates, which IsIgnoring's binary search relies on, and a collider is in the shared
// list exactly while its set is not empty.
void Collider::IgnoreCollision(Collider* other, bool ignore)
{
    if (!other || other == this)
        return;
    auto it = std::lower_bound(m_IgnoreSet.begin(), m_IgnoreSet.end(), other);
    const bool present = it != m_IgnoreSet.end() && *it == other;
    if (ignore && !present)
    {
        // Must be tested before the insert, since only the first entry adds this collider to the
        // shared list.
        if (m_IgnoreSet.empty())
            gCollidersWithIgnoreSets.push_back(this);
        m_IgnoreSet.insert(it, other);
    }
    else if (!ignore && present)
    {
        m_IgnoreSet.erase(it);
        if (m_IgnoreSet.empty())
            ForgetIgnoreSet(this);
    }
}

bool Collider::IsIgnoring(const Collider* other) const
{
    return std::binary_search(m_IgnoreSet.begin(), m_IgnoreSet.end(), other);
}

// Splits the address over two words: 0x123456789 stores 0x23456789 in word1 and 0x1 in word3.
// FromFilterAddress joins them in the same order, so the two must change together.
void Collider::WriteFilterAddress(const Collider* collider, PhysicsKit::FilterData& data)
{
    const uint64_t address = reinterpret_cast<uintptr_t>(collider);
    data.word1 = static_cast<uint32_t>(address);
    data.word3 = static_cast<uint32_t>(address >> 32);
}

// Two zero words give null. Any other value is turned back into a pointer without checking that
// the collider is still alive.
Collider* Collider::FromFilterAddress(const PhysicsKit::FilterData& data)
{
    const uint64_t address = (static_cast<uint64_t>(data.word3) << 32) | data.word1;
    return reinterpret_cast<Collider*>(static_cast<uintptr_t>(address));
}

int32_t Collider::GetLiveCount()
{
    return static_cast<int32_t>(gLiveColliders.size());
}

Collider* Collider::GetLive(int32_t index)
{
    // An index out of range gives null, so callers may walk the list without checking its size
    // first.
    return index >= 0 && index < GetLiveCount() ? gLiveColliders[index] : nullptr;
}

// Destruction may run on the batch-deletion thread: a collider that was
// deactivated on the main thread has already left the live list, and touching
// the list from here would race with the main thread.
Collider::~Collider()
{
    // The call names the class because the derived part is already destroyed here, and virtual
    // calls made inside it reach only the Collider versions.
    if (IsAddedToManager())
        Collider::RemoveFromManager();
}

void Collider::AddToManager()
{
    gLiveColliders.push_back(this);
    SetColliderTransformInterest(*this, true);
    CreateShape();
}

void Collider::RemoveFromManager()
{
    ReleaseShape();
    SetColliderTransformInterest(*this, false);
    // Kept in order so that queries answer in the order colliders came alive.
    auto it = std::find(gLiveColliders.begin(), gLiveColliders.end(), this);
    if (it != gLiveColliders.end())
        gLiveColliders.erase(it);
}

BoxCollider::BoxCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Center(Vector3f::zero), m_Size(Vector3f::one)
{
}

QUARN_IMPLEMENT_CLASS(BoxCollider, Collider, 65, .isSealed = true)

void BoxCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f::zero;
    m_Size = Vector3f::one;
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    RefitShape();
}

void BoxCollider::SetSize(const Vector3f& size)
{
    m_Size = size;
    RefitShape();
}

// Renderer bounds hold half sizes while m_Size is a full size: an extent of (0.5, 1, 0.5) gives a
// size of (1, 2, 1). Going through the setters refits the shape as well.
void BoxCollider::AfterReset()
{
    AABB bounds;
    if (FitBoundsOf(*this, bounds))
    {
        SetSize(bounds.m_Extent * 2.0f);
        SetCenter(bounds.m_Center);
        return;
    }
    SetSize(Vector3f::one);
    SetCenter(Vector3f::zero);
}

bool BoxCollider::MakeKitGeometry(const Vector3f& lossyScale, PhysicsKit::Geometry& geometry, PhysicsKit::Pose& pose)
{
    bool negative = false;
    geometry.type = PhysicsKit::GeometryType::kBox;
    geometry.halfExtents = KitVector(ComputeBoxHalfExtents(m_Size, lossyScale, negative));
    // The message is limited to rebuilds, so a box first created with a negative size stays quiet
    // until its shape is replaced.
    if (negative && IsRebuildingShape())
        DeferPhysicsMessage("BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive and is likely "
                            "to give unexpected collision geometry.\nIf you absolutely need to use negative scaling you can use the convex "
                            "MeshCollider.",
                            this, true);
    // The centre keeps the sign of the scale even though the box size is forced positive: a centre
    // of 1 under a scale of -2 lies at -2.
    pose = {{}, KitVector(Scaled(m_Center, lossyScale))};
    return true;
}

AABB BoxCollider::GetWorldBounds() const
{
    AABB shapeBounds;
    if (GetShapeWorldBounds(shapeBounds))
        return shapeBounds;
    // Only the extents matter here; the negative flag is discarded, so asking for bounds never
    // logs.
    bool negative = false;
    return PlacedShapeBounds(*this, m_Center, ComputeBoxHalfExtents(m_Size, LossyScaleOf(*this), negative));
}

template <class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    TransferColliderFields(transfer);
    transfer.SetVersion(kSerializedVersion);
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // The first version stored half sizes.
        if (transfer.IsVersionAtMost(1))
        {
            // Starts from half the current size, so if the read leaves the value alone the
            // doubling below restores m_Size. A stored half size of 0.5 becomes a size of 1.
            Vector3f extents = m_Size * 0.5f;
            transfer.Transfer(extents, "m_Extents");
            m_Size = extents * 2.0f;
        }
        else
            transfer.Transfer(m_Size, "m_Size");
    }
    else
        transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_TRANSFER(BoxCollider)

SphereCollider::SphereCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Center(Vector3f::zero), m_Radius(0.5f)
{
}

QUARN_IMPLEMENT_CLASS(SphereCollider, Collider, 135, .isSealed = true)

void SphereCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f::zero;
    m_Radius = 0.5f;
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    RefitShape();
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    RefitShape();
}

void SphereCollider::AfterReset()
{
    AABB bounds;
    if (FitBoundsOf(*this, bounds))
    {
        // Takes the largest half size: an extent of (1, 2, 0.5) gives a radius of 2. The sphere
        // spans the longest axis but need not enclose the corners of the box.
        SetRadius(std::max(bounds.m_Extent.x, std::max(bounds.m_Extent.y, bounds.m_Extent.z)));
        SetCenter(bounds.m_Center);
        return;
    }
    SetRadius(0.5f);
    SetCenter(Vector3f::zero);
}

bool SphereCollider::MakeKitGeometry(const Vector3f& lossyScale, PhysicsKit::Geometry& geometry, PhysicsKit::Pose& pose)
{
    geometry.type = PhysicsKit::GeometryType::kSphere;
    geometry.radius = ComputeSphereRadius(m_Radius, lossyScale);
    pose = {{}, KitVector(Scaled(m_Center, lossyScale))};
    return true;
}

AABB SphereCollider::GetWorldBounds() const
{
    AABB shapeBounds;
    if (GetShapeWorldBounds(shapeBounds))
        return shapeBounds;
    // A sphere stays a sphere: the largest scale axis sizes it.
    return PlacedShapeBounds(*this, m_Center, Vector3f::one * ComputeSphereRadius(m_Radius, LossyScaleOf(*this)));
}

template <class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    TransferColliderFields(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_TRANSFER(SphereCollider)

CapsuleCollider::CapsuleCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Radius(0.5f), m_Height(1.0f), m_Direction(1), m_Center(Vector3f::zero)
{
}

QUARN_IMPLEMENT_CLASS(CapsuleCollider, Collider, 136, .isSealed = true)

void CapsuleCollider::Reset()
{
    Collider::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f::zero;
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    RefitShape();
}

void CapsuleCollider::SetRadius(float radius)
{
    m_Radius = radius;
    RefitShape();
}

void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    RefitShape();
}

// Takes 0, 1 or 2 for x, y or z and stores any value unchecked; the axis rotation and the computed
// bounds treat others as x.
void CapsuleCollider::SetDirection(int32_t direction)
{
    m_Direction = direction;
    RefitShape();
}

void CapsuleCollider::AfterReset()
{
    AABB bounds;
    if (FitBoundsOf(*this, bounds))
    {
        // The capsule stands along y, so the wider horizontal half size sets the radius and the
        // full y size the height: an extent of (0.5, 1, 0.3) gives radius 0.5 and height 2.
        SetRadius(std::max(bounds.m_Extent.x, bounds.m_Extent.z));
        SetHeight(bounds.m_Extent.y * 2.0f);
        SetCenter(bounds.m_Center);
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(1.0f);
        SetCenter(Vector3f::zero);
    }
    SetDirection(1);
}

bool CapsuleCollider::MakeKitGeometry(const Vector3f& lossyScale, PhysicsKit::Geometry& geometry, PhysicsKit::Pose& pose)
{
    const CapsuleShapeSize size = ComputeCapsuleSize(m_Radius, m_Height, m_Direction, lossyScale);
    geometry.type = PhysicsKit::GeometryType::kCapsule;
    geometry.radius = size.radius;
    geometry.halfHeight = size.halfHeight;
    pose = {CapsuleAxisRotation(m_Direction), KitVector(Scaled(m_Center, lossyScale))};
    return true;
}

AABB CapsuleCollider::GetWorldBounds() const
{
    AABB shapeBounds;
    if (GetShapeWorldBounds(shapeBounds))
        return shapeBounds;
    const CapsuleShapeSize size = ComputeCapsuleSize(m_Radius, m_Height, m_Direction, LossyScaleOf(*this));
    Vector3f extent = Vector3f::one * size.radius;
    // Keeps the component index below within the three floats of the vector. The half height
    // excludes the cap, so it is added to the radius along the axis: 0.5 and 0.5 give an extent of
    // 1 there and 0.5 on the other two.
    const int32_t axis = m_Direction >= 0 && m_Direction <= 2 ? m_Direction : 0;
    (&extent.x)[axis] += size.halfHeight;
    return PlacedShapeBounds(*this, m_Center, extent);
}

template <class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    TransferColliderFields(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_TRANSFER(CapsuleCollider)

QUARN_IMPLEMENT_CLASS(MeshCollider, Collider, 64, .isSealed = true)


template <class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    TransferColliderFields(transfer);
    transfer.SetVersion(kSerializedVersion);
    // The alignment after the bool and the order of the fields define the serialized layout.
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(m_CookingOptions, "m_CookingOptions", kNotAnimatableFlag);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}

IMPLEMENT_OBJECT_TRANSFER(MeshCollider)

// For the colliders whose own transfer lives in a file of their own.
template void Collider::TransferColliderFields(BinaryWriteTransfer&);
// The template's body is visible only in this source file, so a transfer type used by a collider
// elsewhere needs an instantiation here or the link fails.
template void Collider::TransferColliderFields(BinaryReadTransfer&);
template void Collider::TransferColliderFields(PPtrRemapTransfer&);
template void Collider::TransferColliderFields(TypeTreeBuildTransfer&);
template void Collider::TransferColliderFields(SafeBinaryRead&);
