// QuarnEngine.Networking.NetworkTransformChild.
#include "managed/networking/NetworkTransformChild.h"
#include <algorithm>
#include <cmath>
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/ObjectRegistry.h"
#include "managed/networking/PeerConnection.h"
#include "managed/networking/ReplicationServer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;
using QuarnEngine::Quaternion;
using QuarnEngine::Vector3;

namespace
{
// Compared with a squared distance in HasMovedSinceSend, so a position counts as changed from
// about 0.0032 units (the root of 0.00001). The same number is also compared directly with the
// rotation angle.
constexpr float kMovedEpsilon = 0.00001f;

QuarnEngine::TransformApi* ChildTransformApi(QuarnEngine::Transform* transform)
{
    return static_cast<QuarnEngine::TransformApi*>(transform);
}

// The NetworkTransformChild components of the component's game object.
System::Collections::Generic::List<KavexObject*>* ChildComponentsBeside(KavexObject* component)
{
    static const KavexInternalCallSite<void(QuarnEngine::Component*, KavexTypeObject*, KavexObject*)> site(
        &gKavexClassSlot<QuarnEngine::Component>, "GetComponentsForListInternal", 2);
    using ObjectList = System::Collections::Generic::List<KavexObject*>;
    auto* found = static_cast<ObjectList*>(KavexObjectNew(gKavexClassSlot<ObjectList>));
    site(static_cast<QuarnEngine::Component*>(component), static_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<NetworkTransformChild>)),
         found);
    return found;
}

// Returns null when the object has no live NetworkTransform.
NetworkTransform* NetworkTransformOf(QuarnEngine::Transform* transform)
{
    static const KavexInternalCallSite<void(QuarnEngine::Component*, KavexTypeObject*, void*)> site(&gKavexClassSlot<QuarnEngine::Component>,
                                                                                                 "GetComponentFastPath", 2);
    // The call gets the address of the second member, and the component is read from the member
    // before it, so the two pointers must stay adjacent and in this order. The zero initialisation
    // makes a search without a result read as null.
    struct
    {
        NetworkTransform* result;
        void* end;
    } slot{};
    site(transform, static_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<NetworkTransform>)), &slot.end);
    return NetworkObjectAlive(slot.result) ? slot.result : nullptr;
}
} // namespace

void NetworkTransformChild::ctor()
{
    m_SendInterval = 0.1f;
    m_SyncRotationAxis = RotationAxes::XYZ;
    m_RotationSyncCompression = AngleEncoding::Float;
    m_MovementThreshold = 0.001f;
    m_InterpolateRotation = 0.5f;
    m_InterpolateMovement = 0.5f;
    m_TargetSyncRotation3D = Quaternion(0, 0, 0, 0);
    // The identity gives the angle comparisons a valid rotation to start from until Awake or
    // WriteLocalState records a real one.
    m_PrevRotation = Quaternion(0, 0, 0, 1);
}

// The recorded pose is the baseline for movement checks, so an object that has not moved since
// waking does not count as changed. Without owner authority no writer is made here; SendOwnState
// makes one if it is needed later.
void NetworkTransformChild::Awake()
{
    if (NetworkObjectAlive(m_Target))
    {
        m_PrevPosition = ChildTransformApi(m_Target)->get_localPosition();
        m_PrevRotation = ChildTransformApi(m_Target)->get_localRotation();
    }
    if (get_ownerAuthority())
        KavexGCWriteBarrier(&m_LocalTransformWriter, MessageWriter::New());
}

// Goes through OnValidate because root and child index depend on the target. A target that fails
// those checks is cleared again, so the caller may find m_Target null afterwards.
void NetworkTransformChild::set_target(Transform* target)
{
    KavexGCWriteBarrier(&m_Target, target);
    OnValidate();
}

void NetworkTransformChild::OnValidate()
{
    LocateRoot();
}

// Accepts a target only if it lies below a topmost object that carries both a NetworkTransform and
// this component; otherwise it logs the reason and clears the target. With no target set, an
// already known root is still used to work out the index anew.
void NetworkTransformChild::LocateRoot()
{
    const auto refuse = [this](const std::string& why) {
        NetworkLogError("NetworkTransformChild: " + why);
        KavexGCWriteBarrier(&m_Target, static_cast<Transform*>(nullptr));
    };
    if (NetworkObjectAlive(m_Target))
    {
        QuarnEngine::Transform* top = ChildTransformApi(m_Target)->get_parent();
        if (!NetworkObjectAlive(top))
            return refuse("the target has no parent");
        // Climbs until a transform has no parent: for a hand under an arm under a player, top
        // starts at the arm and ends at the player.
        while (QuarnEngine::Transform* parent = ChildTransformApi(top)->get_parent())
            top = parent;
        NetworkTransform* root = NetworkTransformOf(top);
        if (!root)
            return refuse("the target's root has no NetworkTransform");
        KavexGCWriteBarrier(&m_Root, root);
    }
    if (m_Root)
    {
        // Reset before the search so that a miss can be told from an index left by an earlier
        // pass. The second NetworkTransformChild on the root gets index 1.
        m_ChildIndex = kNotFound;
        System::Collections::Generic::List<KavexObject*>* children = ChildComponentsBeside(m_Root);
        for (int32_t i = 0; i < children->get_Count(); ++i)
            if (children->get_Item(i) == this)
            {
                m_ChildIndex = uint32_t(i);
                break;
            }
        if (m_ChildIndex == kNotFound)
            return refuse("this component is not on the root");
    }
    m_SendInterval = std::max(m_SendInterval, 0.0f);
    // A value outside the enum's 0 to 7 becomes None, which takes rotation off the wire
    // altogether.
    if (int32_t(m_SyncRotationAxis) < 0 || int32_t(m_SyncRotationAxis) > 7)
        m_SyncRotationAxis = RotationAxes::None;
    m_MovementThreshold = std::max(m_MovementThreshold, 0.0f);
    // Negative factors become 0.01 and large ones 1, so -2 gives 0.01 and 3 gives 1. Zero is kept,
    // because ClientFixedStep takes it to mean jumping straight to the received pose.
    m_InterpolateRotation = m_InterpolateRotation < 0 ? 0.01f : std::min(m_InterpolateRotation, 1.0f);
    m_InterpolateMovement = m_InterpolateMovement < 0 ? 0.01f : std::min(m_InterpolateMovement, 1.0f);
}

// On a host both steps run. The server step goes first and so compares the pose as it stood before
// this step's interpolation moves it.
void NetworkTransformChild::FixedUpdate()
{
    if (get_onServer())
        ServerFixedStep();
    if (get_onClient())
        ClientFixedStep();
}

// Only an owner on a pure client sends. Where a server is active in the process, ServerFixedStep
// notices the movement instead. The timer restarts even when SendOwnState finds nothing to send.
void NetworkTransformChild::Update()
{
    if (!get_hasControl() || !get_ownerAuthority() || ReplicationServer::get_Active())
        return;
    if (NetworkTime() - m_LastClientSendTime > m_SendInterval)
    {
        SendOwnState();
        m_LastClientSendTime = NetworkTime();
    }
}

// ---- state

void NetworkTransformChild::WriteLocalState(MessageWriter* writer)
{
    QuarnEngine::TransformApi* target = ChildTransformApi(m_Target);
    const Vector3 position = target->get_localPosition();
    const Quaternion rotation = target->get_localRotation();
    writer->WriteVector3(position);
    if (m_SyncRotationAxis != RotationAxes::None)
        NetworkTransform::EncodeRotation(writer, rotation, m_SyncRotationAxis, m_RotationSyncCompression);
    // What was just written becomes the new baseline for HasMovedSinceSend and ServerFixedStep.
    m_PrevPosition = position;
    m_PrevRotation = rotation;
}

// An initial state is the bare pose. Later ones start with 1 and the pose, or with a lone 0 when
// nothing is dirty, which lets the reader stop after one value. The result tells whether a pose
// was written.
bool NetworkTransformChild::SerializeState(MessageWriter* writer, bool initialState)
{
    if (!initialState)
    {
        if (get_dirtyBits() == 0)
        {
            writer->WriteVarUInt32(0);
            return false;
        }
        writer->WriteVarUInt32(1);
    }
    WriteLocalState(writer);
    return true;
}

void NetworkTransformChild::DeserializeState(MessageReader* reader, bool initialState)
{
    // On a host the object already holds the server's state, so there is nothing to apply.
    if (get_onServer() && ReplicationServer::get_LocalClientActive())
        return;
    if (!initialState && reader->ReadVarUInt32() == 0)
        return;
    ApplyState(reader);
    // A non-zero time is what lets ClientFixedStep start moving the target.
    m_LastClientSyncTime = NetworkTime();
}

// Only stores the pose to aim for; ClientFixedStep or the server's message handler moves the
// target. A dropped update leaves the previous aim in place.
void NetworkTransformChild::ApplyState(MessageReader* reader)
{
    Vector3 position = reader->ReadVector3();
    const bool axes = m_SyncRotationAxis != RotationAxes::None;
    Quaternion rotation = axes ? NetworkTransform::DecodeRotation(reader, m_SyncRotationAxis, m_RotationSyncCompression) : Quaternion(0, 0, 0, 1);
    // Tested after the reads, so that the reader has moved past this pose even when the
    // controlling side ignores it.
    if (get_hasControl())
        return;
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z) || !std::isfinite(rotation.x) ||
        !std::isfinite(rotation.y) || !std::isfinite(rotation.z) || !std::isfinite(rotation.w))
    {
        NetworkLogWarning("NetworkTransformChild: dropped a non-finite update for object " + get_objectId().Text());
        return;
    }
    if (get_onServer() && m_ClientMoveCallback3D)
    {
        // A child sends no velocity, so the validator gets zero and its changes to that argument
        // are discarded. Its changes to position and rotation are kept.
        Vector3 velocity(0, 0, 0);
        if (!m_ClientMoveCallback3D->Invoke(position, velocity, rotation))
            return;
    }
    m_TargetSyncPosition = position;
    if (axes)
        m_TargetSyncRotation3D = rotation;
}

// ---- per step

void NetworkTransformChild::ServerFixedStep()
{
    if (get_dirtyBits() != 0 || !ReplicationServer::get_Active() || !get_onServer() || m_SendInterval == 0 || !NetworkObjectAlive(m_Target))
        return;
    QuarnEngine::TransformApi* target = ChildTransformApi(m_Target);
    // This is a squared distance, so the default threshold of 0.001 is reached at about 0.032
    // units. The baseline stays put until a pose is written, which lets slow movement add up: at
    // 0.01 per step along a line, three steps give 0.0009 and the fourth gives 0.0016, which marks
    // it dirty.
    const float moved = (target->get_localPosition() - m_PrevPosition).get_sqrMagnitude();
    if (moved < m_MovementThreshold && Quaternion::Angle(m_PrevRotation, target->get_localRotation()) < m_MovementThreshold)
        return;
    // SerializeState only asks whether any bit is set, so one bit covers position and rotation.
    MarkDirty(1);
}

void NetworkTransformChild::ClientFixedStep()
{
    // A sync time of 0 means no state has come in since the last reset, so there is no pose to aim
    // for yet. The side in control is left out because it moves the target itself.
    if (m_LastClientSyncTime == 0 || (!ReplicationServer::get_Active() && !NetworkClientCore::clientsActive()) ||
        (!get_onServer() && !get_onClient()) || m_SendInterval == 0 || get_hasControl() || !NetworkObjectAlive(m_Target))
        return;
    QuarnEngine::TransformApi* target = ChildTransformApi(m_Target);
    // Each step covers a fraction of what remains: at 0.5, a gap of 8 units shrinks to 4, 2, then
    // 1.
    target->set_localPosition(m_InterpolateMovement > 0
                                  ? Vector3::Lerp(target->get_localPosition(), m_TargetSyncPosition, std::min(m_InterpolateMovement, 1.0f))
                                  : m_TargetSyncPosition);
    target->set_localRotation(m_InterpolateRotation > 0 ? Quaternion::Slerp(target->get_localRotation(), m_TargetSyncRotation3D, m_InterpolateRotation)
                                                        : m_TargetSyncRotation3D);
}

// Uses the fixed epsilon instead of m_MovementThreshold, so the owner reports smaller moves than
// the server's default threshold would mark.
bool NetworkTransformChild::HasMovedSinceSend()
{
    QuarnEngine::TransformApi* target = ChildTransformApi(m_Target);
    return (target->get_localPosition() - m_PrevPosition).get_sqrMagnitude() > kMovedEpsilon ||
           Quaternion::Angle(target->get_localRotation(), m_PrevRotation) > kMovedEpsilon;
}

void NetworkTransformChild::SendOwnState()
{
    if (!NetworkObjectAlive(m_Target) || !HasMovedSinceSend())
        return;
    // Must come before WriteLocalState, which moves the baseline: a pose written but not sent
    // would no longer count as movement and would be lost.
    PeerConnection* connection = ClientObjectScene::ReadyConnection();
    if (!connection)
        return;
    if (!m_LocalTransformWriter)
        KavexGCWriteBarrier(&m_LocalTransformWriter, MessageWriter::New());
    MessageWriter* writer = m_LocalTransformWriter;
    // The writer is reused between sends, so the previous message has to be cleared first.
    writer->Rewind();
    writer->BeginMessage(kClientChildTransformType);
    // The server reads object id, child index and pose in exactly this order.
    writer->WriteInstanceId(get_objectId());
    writer->WriteVarUInt32(m_ChildIndex);
    WriteLocalState(writer);
    writer->EndMessage();
    connection->SendWriterContent(writer, NetworkChannel());
}

// Server side of SendOwnState: finds the component from id and index, checks the sender, then
// applies the pose. Every failed lookup is logged and ends the handling before anything changes.
void NetworkTransformChild::ReceiveClientChildTransform(ReceivedMessage* message)
{
    const NetworkObjectId id = message->reader->ReadInstanceId();
    const uint32_t index = message->reader->ReadVarUInt32();
    QuarnEngine::GameObject* gameObject = ReplicationServer::FindObject(id);
    if (!gameObject)
    {
        NetworkLogError("NetworkTransformChild: received a child transform for object " + id.Text() + " that is not there");
        return;
    }
    KavexObject* identity = NetworkIdentityAccess().identityOf(gameObject);
    System::Collections::Generic::List<KavexObject*>* children = identity ? ChildComponentsBeside(identity) : nullptr;
    if (!children || children->get_Count() == 0)
    {
        NetworkLogError("NetworkTransformChild: object " + id.Text() + " has no NetworkTransformChild");
        return;
    }
    // Both sides are compared unsigned, and an index that passes is below an int32 count, so the
    // cast further down cannot overflow.
    if (index >= uint32_t(children->get_Count()))
    {
        NetworkLogError("NetworkTransformChild: object " + id.Text() + " has no child component " + std::to_string(index));
        return;
    }
    auto* component = static_cast<NetworkTransformChild*>(children->get_Item(int32_t(index)));
    if (!NetworkObjectAlive(component))
    {
        NetworkLogError("NetworkTransformChild: child component " + std::to_string(index) + " of object " + id.Text() + " is missing");
        return;
    }
    // Has to precede ApplyState: id and index come from the message and do not show that the
    // sender owns the object.
    if (!NetworkTransform::AcceptsOwnerUpdate(component, message->conn, id, "NetworkTransformChild"))
        return;
    component->ApplyState(message->reader);
    component->m_LastClientSyncTime = NetworkTime();
    // Without a client side no ClientFixedStep will ease the target, so it is placed at once; a
    // host leaves that to interpolation. Either way ServerFixedStep later sees the movement and
    // marks the object dirty, which passes it on to the clients.
    if (!component->get_onClient() && NetworkObjectAlive(component->m_Target))
    {
        ChildTransformApi(component->m_Target)->set_localPosition(component->m_TargetSyncPosition);
        ChildTransformApi(component->m_Target)->set_localRotation(component->m_TargetSyncRotation3D);
    }
}

// ---- registration

namespace
{
// Gives the registration below member functions to bind. It adds no fields, as these bodies run on
// plain NetworkTransformChild objects.
struct NetworkTransformChildMembers : NetworkTransformChild
{
    bool WriteStateBody(MessageWriter* writer, bool initialState) { return SerializeState(writer, initialState); }
    void ReadStateBody(MessageReader* reader, bool initialState) { DeserializeState(reader, initialState); }
    int32_t ChannelBody() { return NetworkChannel(); }
    float IntervalBody() { return NetworkSendInterval(); }
    void ResetSyncTime() { m_LastClientSyncTime = 0; }
};
} // namespace

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkTransformChild", NetworkTransformChild, NetworkedBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    KX_FIELD(m_Target)
    KX_FIELD(m_ChildIndex)
    KX_FIELD(m_Root)
    KX_FIELD(m_SendInterval)
    KX_FIELD(m_SyncRotationAxis)
    KX_FIELD(m_RotationSyncCompression)
    KX_FIELD(m_MovementThreshold)
    KX_FIELD(m_InterpolateRotation)
    KX_FIELD(m_InterpolateMovement)
    KX_FIELD(m_ClientMoveCallback3D)
    kx.Field("m_LocalTransformWriter", &Self::m_LocalTransformWriter, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(Awake)
    KX_METHOD(OnValidate)
    KX_METHOD(FixedUpdate)
    KX_METHOD(Update)
    KX_STATIC(ReceiveClientChildTransform)
    kx.Method<&NetworkTransformChildMembers::WriteStateBody>("WriteState", kVirtual);
    kx.Method<&NetworkTransformChildMembers::ReadStateBody>("ReadState", kVirtual);
    kx.Method<&NetworkTransformChildMembers::ChannelBody>("GetSendChannel", kVirtual);
    kx.Method<&NetworkTransformChildMembers::IntervalBody>("GetSendInterval", kVirtual);
    // One body serves both events. Clearing the sync time holds ClientFixedStep back until a fresh
    // state arrives, instead of steering toward an old pose.
    kx.Method<&NetworkTransformChildMembers::ResetSyncTime>("OnServerSideStart", kVirtual);
    kx.Method<&NetworkTransformChildMembers::ResetSyncTime>("OnAuthorityGained", kVirtual);
KX_END()
