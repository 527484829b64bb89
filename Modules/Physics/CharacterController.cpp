/*
 * Implements a collider backed by the physics kit's capsule controller. CreateShape builds the
 * controller from the scaled settings and hands its shape to the Collider base; later setting
 * changes either resize the live controller or ask for a refit. Move runs the kit's move, sends
 * the hits it reported to scripts, and writes the resulting position back to the transform. A hit
 * handler can take the controller away, so m_Controller has to be tested again after the messages.
 * Root motion arrives as an animator message, gets gravity mixed in and then goes through Move.
 */
#include "Modules/Physics/CharacterController.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "Modules/Physics/ControllerKitCallbacks.h"
#include "Modules/Physics/PhysicsKitCallbacks.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsScene.h"
#include "Modules/Physics/PhysicsTransform.h"
#include "Modules/Physics/Rigidbody.h"
#include "Platform/Physics/CapsuleController.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/RendererLocalAABB.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace CharacterControllerDetail
{
const char kCharacterControllerFile[] = "Modules/Physics/CharacterController";
constexpr float kMinimumCapsuleSize = 1e-5f;
constexpr float kPoseTolerance = 1e-5f;
Type gCharacterControllerType;
// While this is null, hit messages are still sent, but with a null argument.
ControllerHitArgumentMaker gControllerHitArgumentMaker = nullptr;

void LogControllerMessage(const char* message, int32_t mode, const CharacterController& controller, int32_t line)
{
    LogEntry entry = MakeLogEntry(message, mode, kCharacterControllerFile, line);
    entry.instanceID = controller.GetInstanceID();
    SubmitLogEntry(entry);
}

Vector3f ControllerPosition(const PhysicsKit::CapsuleController& controller)
{
    const PhysicsKit::ExtendedVec3& p = controller.GetPosition();
    return Vector3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

void OnControllerAnimatorMove(Object* receiver, int32_t, MessageData& data)
{
    if (auto* record = static_cast<RootMotionData*>(data.GetPointer()))
        static_cast<CharacterController*>(receiver)->OnAnimatorMoveBuiltin(*record);
}

void InitializeCharacterControllerClass()
{
    GetMessageHandler().RegisterMessageCallback(&gCharacterControllerType, kOnAnimatorMoveBuiltin, &OnControllerAnimatorMove, nullptr);
}
} // namespace CharacterControllerDetail

using namespace CharacterControllerDetail;

ControllerHitArgumentMaker SetControllerHitArgumentMaker(ControllerHitArgumentMaker maker)
{
    // The old maker is returned so that a caller can put it back later.
    const ControllerHitArgumentMaker previous = gControllerHitArgumentMaker;
    gControllerHitArgumentMaker = maker;
    return previous;
}

CharacterController::CharacterController(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Height(2.0f), m_Radius(0.3f), m_SlopeLimit(45.0f), m_StepOffset(0.3f), m_SkinWidth(0.08f),
      m_MinMoveDistance(0.001f), m_Center(Vector3f::zero)
{
}

CharacterController::~CharacterController()
{
    // The base's destructor would free the shape as its own: the controller goes first.
    if (m_Controller)
        ReleaseShape();
}

QUARN_IMPLEMENT_CLASS(CharacterController, Collider, 143, .isSealed = true,
                      .initializeClass = &InitializeCharacterControllerClass)

void CharacterController::Reset()
{
    // The fields are assigned directly and not through the setters, so these lines alone do not
    // resize a live controller. The values match the constructor's and must be kept in step with
    // it.
    Collider::Reset();
    m_Center = Vector3f::zero;
    m_MinMoveDistance = 0.001f;
    m_SkinWidth = 0.08f;
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_SlopeLimit = 45.0f;
    m_StepOffset = 0.3f;
}

void CharacterController::AfterReset()
{
    AABB bounds;
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && GetRendererLocalAABB(*gameObject, bounds))
    {
        const Vector3f& c = bounds.m_Center;
        const Vector3f& e = bounds.m_Extent;
        // The sizes are measured from the local origin, not from the box's centre. An x centre of
        // 0.2 with extent 0.5 reaches 0.7, which is the radius if z reaches less; a y centre and
        // extent of 1 give a height of 4.
        SetRadius(std::max(c.x + e.x, c.z + e.z));
        SetHeight(2.0f * (c.y + e.y));
        return;
    }
    SetRadius(0.5f);
    SetHeight(2.0f);
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    // Radius and height can be changed on the live controller, so no refit is needed. Without a
    // controller the value is only stored, and CreateShape picks it up.
    ApplyScale();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    ApplyScale();
}

void CharacterController::SetSlopeLimit(float degrees)
{
    m_SlopeLimit = degrees;
    // The slope limit reaches the kit only through CreateShape's descriptor, and ApplyScale passes
    // on just radius and height, so this change needs a refit.
    RefitShape();
}

void CharacterController::SetStepOffset(float offset)
{
    m_StepOffset = offset;
    RefitShape();
}

void CharacterController::SetSkinWidth(float width)
{
    m_SkinWidth = width;
    RefitShape();
}

void CharacterController::SetCenter(const Vector3f& center)
{
    m_Center = center;
    RefitShape();
}

CharacterController::ScaledSize CharacterController::ScaledRadiusAndHeight() const
{
    Transform* transform = PhysicsTransformOf(*this);
    const Vector3f scale = transform ? transform->GetWorldScaleLossy() : Vector3f::one;
    // The capsule is round, so the larger horizontal scale decides; fabs keeps a mirrored object's
    // size positive. With height 2, radius 0.3 and scale (1, 2, 3), the radius is 0.9 and the
    // cylinder 4 - 1.8 = 2.2 high.
    const float radius = m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
    // The cylinder takes the unclamped radius off the scaled height.
    const float height = std::max(std::fabs(m_Height * scale.y), kMinimumCapsuleSize) - 2.0f * radius;
    // A radius that uses up the whole height leaves a cylinder of 1e-5, nearly a sphere, instead
    // of a negative height.
    return {std::max(radius, kMinimumCapsuleSize), std::max(height, kMinimumCapsuleSize)};
}

bool CharacterController::ValidateSettings() const
{
    // The checks do not stop at the first failure, so one call logs every setting that fails.
    // Nothing is changed here.
    bool valid = true;
    if (m_SlopeLimit > 90.0f)
    {
        LogControllerMessage("Slope Limit must be smaller than 90 degrees.", kLogModeErrorWithFileLine, *this, __LINE__);
        valid = false;
    }
    if (m_SlopeLimit < 0.0f)
    {
        LogControllerMessage("Slope Limit should be positive or zero, clamping to zero.", kLogModeWarningWithFileLine, *this, __LINE__);
        valid = false;
    }
    if (m_SkinWidth <= 0.0f)
    {
        LogControllerMessage("Skin Width must be positive.", kLogModeErrorWithFileLine, *this, __LINE__);
        valid = false;
    }
    if (m_StepOffset <= 0.0f)
    {
        LogControllerMessage("Step Offset must be positive.", kLogModeErrorWithFileLine, *this, __LINE__);
        valid = false;
    }
    const ScaledSize size = ScaledRadiusAndHeight();
    // The limit is the full capsule height, the cylinder plus a half sphere at each end. The
    // default size at unit scale gives 1.4 + 0.6 = 2, so a step offset of 0.3 passes.
    if (m_StepOffset > size.cylinderHeight + 2.0f * size.radius)
    {
        char message[160];
        std::snprintf(message, sizeof(message), "Step Offset must be less or equal to %g + %g * 2", size.cylinderHeight, size.radius);
        LogControllerMessage(message, kLogModeErrorWithFileLine, *this, __LINE__);
        valid = false;
    }
    return valid;
}

void CharacterController::CreateShape()
{
    PhysicsKit::Physics* physics = GetPhysicsKitPhysics();
    PhysicsScene* scene = PhysicsManager::GetPhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle());
    PhysicsKit::World* world = scene ? scene->GetKitScene() : nullptr;
    Transform* transform = PhysicsTransformOf(*this);
    // This comes before the release below, so a call that cannot build a controller leaves an
    // existing one in place.
    if (!physics || !world || !transform)
        return;
    if (m_Controller)
        ReleaseShape();
    const Vector3f position = transform->TransformPoint(m_Center);
    const ScaledSize size = ScaledRadiusAndHeight();
    PhysicsKit::CapsuleControllerDesc desc;
    desc.position = {position.x, position.y, position.z};
    // Up is the world's y axis whatever the transform's rotation, so the capsule never tilts with
    // the object.
    desc.upDirection = {0.0f, 1.0f, 0.0f};
    // The kit takes the cosine of the limit: 60 degrees becomes 0.5. Above 90 degrees the cosine
    // turns negative and is raised to 0.
    desc.slopeLimit = std::max(std::cos(m_SlopeLimit / 360.0f * 2.0f * 3.14159265f), 0.0f);
    desc.contactOffset = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.density = 10.0f;
    desc.scaleCoeff = 0.8f;
    desc.reportCallback = &GetControllerHitReport();
    desc.nonWalkableMode = PhysicsKit::NonWalkableMode::kPreventClimbing;
    desc.overlapRecovery = true;
    desc.material = GetDefaultKitMaterial();
    desc.userData = this;
    desc.radius = size.radius;
    // The descriptor's height is that of the cylinder alone, without the round ends.
    desc.height = size.cylinderHeight;
    desc.climbingMode = PhysicsKit::CapsuleClimbingMode::kConstrained;
    if (!desc.IsValid())
    {
        // ValidateSettings logs the particular reasons; the general message is left for a
        // descriptor the kit refuses although these checks all pass.
        if (ValidateSettings())
            LogControllerMessage("Uncaught error", kLogModeErrorWithFileLine, *this, __LINE__);
        return;
    }
    m_Controller = PhysicsKit::CapsuleController::Create(*physics, *world, desc);
    // After a failed creation m_Controller is null, and ApplyScale, ApplyPose and Move then return
    // without doing anything.
    if (!m_Controller)
        return;
    AdoptKitShape(*m_Controller->GetShape());
}

void CharacterController::FreeKitShape()
{
    // The kit frees the shape with the controller's actor.
    if (m_Controller)
        m_Controller->Release();
    // Cleared because the released controller must not be used again; the other methods take null
    // to mean that there is none.
    m_Controller = nullptr;
}

void CharacterController::ApplyScale()
{
    if (!m_Controller)
        return;
    const ScaledSize size = ScaledRadiusAndHeight();
    m_Controller->SetRadius(size.radius);
    m_Controller->SetHeight(size.cylinderHeight);
    KeepShapeScale();
}

void CharacterController::ApplyPose()
{
    Transform* transform = PhysicsTransformOf(*this);
    if (!m_Controller || !transform)
        return;
    const Vector3f centre = transform->TransformPoint(m_Center);
    const Vector3f placed = ControllerPosition(*m_Controller);
    const Vector3f offset = placed - centre;
    // Move places the transform from the controller's position, and rounding can leave a tiny
    // difference between the two. Without this tolerance such a difference could count as a
    // teleport and wipe out the vertical speed.
    if (std::fabs(offset.x) <= kPoseTolerance && std::fabs(offset.y) <= kPoseTolerance && std::fabs(offset.z) <= kPoseTolerance)
        return;
    // A teleport: the fall gathered so far is gone.
    m_Controller->SetPosition({centre.x, centre.y, centre.z});
    m_VerticalSpeed = 0.0f;
}

void CharacterController::SetIsTrigger(bool trigger)
{
    if (trigger)
        LogControllerMessage("A Character Controller cannot be a trigger.", kLogModeErrorWithFileLine, *this, __LINE__);
    // The base gets false whatever was asked for, so the controller stays solid.
    Collider::SetIsTrigger(false);
}

AABB CharacterController::ComputeWorldBoundsAt(Transform& transform) const
{
    const ScaledSize size = ScaledRadiusAndHeight();
    // No rotation enters the box, as the capsule stays upright. The half height is the radius plus
    // half the cylinder: 0.3 + 0.7 = 1 for the default size at unit scale.
    return AABB(transform.TransformPoint(m_Center), Vector3f(size.radius, size.radius + size.cylinderHeight * 0.5f, size.radius));
}

AABB CharacterController::GetWorldBounds() const
{
    Transform* transform = PhysicsTransformOf(*this);
    // Without a transform the result is an empty box at the local centre.
    return transform ? ComputeWorldBoundsAt(*transform) : AABB(m_Center, Vector3f::zero);
}

uint8_t CharacterController::Move(const Vector3f& motion)
{
    // A return of 0 means either that nothing was touched or that no move could be made.
    if (!m_Controller)
        return 0;
    Transform* transform = PhysicsTransformOf(*this);
    if (!transform)
        return 0;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->AutoSyncTransforms();
    // The pointer is read afresh, so a controller dropped during the transform sync is not used.
    if (!m_Controller)
        return 0;
    // Read after the sync, so that a position change the sync applies does not count in
    // m_Velocity.
    const Vector3f start = ControllerPosition(*m_Controller);
    m_Controller->InvalidateCache();

    // The filters hold pointers to this copy and to contactFilter, so both must outlive the Move
    // call below.
    const PhysicsKit::FilterData ownData = m_Controller->GetShape()->GetQueryFilterData();
    ControllerContactFilter contactFilter(m_Controller->GetShape(), transform);
    PhysicsKit::ControllerFilters filters;
    filters.filterData = &ownData;
    filters.filterCallback = &contactFilter;
    filters.filterFlags = PhysicsKit::kQueryStatic | PhysicsKit::kQueryDynamic | PhysicsKit::kQueryPreFilter;
    filters.controllerFilter = &GetControllerFilterCallback();

    const TimeManager* time = GetTimeManagerPtr();
    const double now = time ? time->GetActiveTime() : 0.0;
    // The first move has no earlier time to measure from and passes 0. After that it is the time
    // between moves: 2.0 then 2.02 gives 0.02.
    const float elapsed = m_LastMoveTime > 0.0 ? static_cast<float>(now - m_LastMoveTime) : 0.0f;
    m_LastMoveTime = now;

    const uint8_t flags = m_Controller->Move({motion.x, motion.y, motion.z}, m_MinMoveDistance, elapsed, filters);
    // Taken just before the messages, so that a difference afterwards shows that the transform was
    // moved while they ran.
    const Vector3f before = transform->GetPosition();
    // False means the controller is gone, so its position can no longer be read; the transform and
    // m_Velocity stay as they are.
    if (!DispatchHits())
        return flags;

    // Landing ends a fall. Without this the speed gathered by OnAnimatorMoveBuiltin would go on
    // growing while the character stands on the ground.
    if ((flags & PhysicsKit::kControllerCollisionDown) != 0 && m_VerticalSpeed < 0.0f)
        m_VerticalSpeed = 0.0f;
    // A handler that moved the transform decides where the move ends.
    const Vector3f moved = transform->GetPosition();
    const Vector3f end = moved != before ? moved : ControllerPosition(*m_Controller);
    const float delta = time ? time->GetDeltaTime() : 0.0f;
    // The velocity comes from the distance covered, not the motion asked for: 0.1 in 0.02 seconds
    // gives 5. With a delta of 1e-5 or less the factor is 1, which avoids dividing by zero.
    m_Velocity = (end - start) * (delta > 1e-5f ? 1.0f / delta : 1.0f);
    // The controller's position is the capsule's centre, so the world offset of m_Center is taken
    // off. With a centre of (0, 1, 0) at unit scale, an end at y = 3 puts the transform at y = 2.
    transform->SetPosition(end - (transform->TransformPoint(m_Center) - transform->GetPosition()));
    return flags;
}

bool CharacterController::DispatchHits()
{
    dynamic_array<ControllerHitRecord> records(kMemTempAlloc);
    // The records go into a local list first, so a handler that calls Move again does not change
    // the list being walked.
    GetControllerHitReport().Take(records);
    if (records.empty())
        return true;
    // Immediate destruction is barred while handlers run, because this object is still in use by
    // the loop and by Move. The flag is added to those already set, and the old set comes back at
    // the end.
    const uint32_t previous = SetMessageRestrictionFlags(GetMessageRestrictionFlags() | kRestrictImmediateDestruction);
    bool kept = true;
    for (const ControllerHitRecord& record : records)
    {
        ScriptingObjectPtr hit = gControllerHitArgumentMaker ? gControllerHitArgumentMaker(*this, record) : nullptr;
        MessageData data = MessageData::FromPointer(GetMessageParameterType(kMessageParameterKavexObject), hit);
        SendMessageAny(kOnControllerColliderHit, data);
        if (!m_Controller)
        {
            // The loop is left with a break, not a return, so that the restriction flags are still
            // restored.
            kept = false;
            break;
        }
    }
    SetMessageRestrictionFlags(previous);
    return kept;
}

void CharacterController::OnAnimatorMoveBuiltin(RootMotionData& record)
{
    Transform* transform = PhysicsTransformOf(*this);
    // An early return leaves record.handled as it was, so the record does not claim that the
    // motion was applied.
    if (!GetEnabled() || !transform)
        return;
    const TimeManager* time = GetTimeManagerPtr();
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    const float dt = time ? time->GetDeltaTime() : 0.0f;
    // Gravity adds up from call to call until a landing or a teleport clears it. At -9.81 and a dt
    // of 0.02 each call adds about -0.196.
    m_VerticalSpeed += dt * (manager ? manager->m_Gravity.y : -9.81f);
    const float weight = std::clamp(record.gravityWeight, 0.0f, 1.0f);
    Vector3f motion = record.deltaPosition;
    // Weight 1 takes the vertical motion from gravity alone, weight 0 from the animation alone,
    // and values between blend the two.
    motion.y = dt * m_VerticalSpeed * weight + record.deltaPosition.y * (1.0f - weight);
    Move(motion);
    transform->SetRotation(record.targetRotation);
    record.handled = true;
}

// One template serves reading and writing, so both use the same field order. Reading fills the
// fields directly, without the ApplyScale or RefitShape calls of the setters.
template <class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    TransferColliderFields(transfer);
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit");
    transfer.Transfer(m_StepOffset, "m_StepOffset");
    transfer.Transfer(m_SkinWidth, "m_SkinWidth");
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
    // A stored trigger flag is never taken: a controller is always solid.
    if constexpr (TransferFunction::IsReading())
        Collider::SetIsTrigger(false);
    // For such old data a stored limit of 60 becomes 45, while 30 stays as it is.
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // The first version allowed steeper slopes than the kit climbs.
        if (transfer.IsVersionAtMost(1))
            m_SlopeLimit = std::min(m_SlopeLimit, 45.0f);
    }
}

IMPLEMENT_OBJECT_TRANSFER(CharacterController)
