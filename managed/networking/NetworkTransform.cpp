// QuarnEngine.Networking.NetworkTransform: its settings, wire encodings, the
// state it writes and applies, and the owner's and server's per-step work.
#include "managed/networking/NetworkTransform.h"
#include <algorithm>
#include <cmath>
#include <string>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/Physics2DModule/Physics2DModuleTypes.h"
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/PeerConnection.h"
#include "managed/networking/ReplicationServer.h"
#include "managed/networking/VirtualDispatch.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
// The script-facing clock, registered by the core module.
struct Time : KavexObject {};
} // namespace QuarnEngine

using namespace QuarnEngine::Networking;
using QuarnEngine::Quaternion;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
// The smallest change HasMovedSinceSend counts as movement. The same number serves for distance,
// for degrees and for the difference of squared speeds.
constexpr float kSpeedEpsilon = 0.00001f;

QuarnEngine::TransformApi* TransformOf(KavexObject* component)
{
    static const KavexInternalCallSite<QuarnEngine::Transform*(QuarnEngine::Component*)> site(&gKavexClassSlot<QuarnEngine::Component>,
                                                                                             "get_transform", 0);
    return static_cast<QuarnEngine::TransformApi*>(site(static_cast<QuarnEngine::Component*>(component)));
}

float FixedDeltaTime()
{
    static const KavexInternalCallSite<float()> site(&gKavexClassSlot<QuarnEngine::Time>, "get_fixedDeltaTime", 0);
    return site();
}

// False for NaN and for both infinities. The overloads below need every component to pass, so one
// bad component rejects the whole vector or rotation.
bool Finite(float value)
{
    return std::isfinite(value);
}
bool Finite(Vector3 v)
{
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}
bool Finite(Vector2 v)
{
    return Finite(v.x) && Finite(v.y);
}
bool Finite(Quaternion q)
{
    return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w);
}

// Received values a peer made up must not reach the bodies.
template <class... Values>
bool AcceptFinite(const NetworkTransform* component, Values... values)
{
    // Tests all values of an update together, so an update is taken whole or dropped whole; a good
    // position is not applied beside a broken rotation.
    if ((Finite(values) && ...))
        return true;
    NetworkLogWarning("NetworkTransform: dropped a non-finite update for object " + std::to_string(const_cast<NetworkTransform*>(component)->get_objectId().Value()));
    return false;
}

// Which Euler components the axes select, in the order x, y, z.
struct AxisMask
{
    bool x, y, z;
};
// Encoding and decoding both take their mask from here, which is what keeps the two sides reading
// the same components. None, or a value outside the enumeration, selects nothing.
AxisMask MaskOf(RotationAxes axes)
{
    switch (axes)
    {
    case RotationAxes::X:
        return {true, false, false};
    case RotationAxes::Y:
        return {false, true, false};
    case RotationAxes::Z:
        return {false, false, true};
    case RotationAxes::XY:
        return {true, true, false};
    case RotationAxes::XZ:
        return {true, false, true};
    case RotationAxes::YZ:
        return {false, true, true};
    case RotationAxes::XYZ:
        return {true, true, true};
    case RotationAxes::None:
        break;
    }
    return {false, false, false};
}

// Writes the selected components only, always in the order x, y, z and with no marker of which
// they are. XZ, for example, gives two values, x then z, so the reader must use the same axes and
// encoding.
void EncodeComponents(MessageWriter* writer, Vector3 value, RotationAxes axes, AngleEncoding encoding)
{
    const AxisMask mask = MaskOf(axes);
    if (mask.x)
        NetworkTransform::EncodeAngle(writer, value.x, encoding);
    if (mask.y)
        NetworkTransform::EncodeAngle(writer, value.y, encoding);
    if (mask.z)
        NetworkTransform::EncodeAngle(writer, value.z, encoding);
}

Vector3 DecodeComponents(MessageReader* reader, RotationAxes axes, AngleEncoding encoding)
{
    const AxisMask mask = MaskOf(axes);
    // Components that are not sent come out as 0, not as the receiver's present angle.
    Vector3 value(0, 0, 0);
    if (mask.x)
        value.x = NetworkTransform::DecodeAngle(reader, encoding);
    if (mask.y)
        value.y = NetworkTransform::DecodeAngle(reader, encoding);
    if (mask.z)
        value.z = NetworkTransform::DecodeAngle(reader, encoding);
    return value;
}

// The body's rotation reduced to 0 ... 360.
float WrappedAngle(float degrees)
{
    // The remainder keeps the sign of its input, hence the correction after it: 725 gives 5, while
    // -90 stays -90 and becomes 270.
    const float wrapped = std::fmod(degrees, 360.0f);
    return wrapped < 0 ? wrapped + 360.0f : wrapped;
}

Vector3 ToVector3(Vector2 v)
{
    return Vector3(v.x, v.y, 0);
}
Vector2 ToVector2(Vector3 v)
{
    return Vector2(v.x, v.y);
}
} // namespace

// The three values go by address, so a subscriber can correct them as well as judge them. The
// Apply methods go on with the values as the subscriber left them, and false makes them drop the
// update.
bool MoveValidator3D::Invoke(Vector3& position, Vector3& velocity, Quaternion& rotation)
{
    void* values[] = {&position, &velocity, &rotation};
    return OverrideAnswer(CorlibDelegateInvoke(this, values));
}

bool MoveValidator2D::Invoke(Vector2& position, Vector2& velocity, float& angle)
{
    void* values[] = {&position, &velocity, &angle};
    return OverrideAnswer(CorlibDelegateInvoke(this, values));
}

// ---- settings and engine messages

void NetworkTransform::ctor()
{
    // With None nothing is written or applied until a sync target is set.
    m_TransformSyncMode = SyncTarget::None;
    m_SendInterval = 0.1f;
    m_SyncRotationAxis = RotationAxes::XYZ;
    m_RotationSyncCompression = AngleEncoding::Float;
    m_MovementTheshold = 0.001f;
    m_VelocityThreshold = 0.0001f;
    m_SnapThreshold = 5.0f;
    m_InterpolateRotation = 1.0f;
    m_InterpolateMovement = 1.0f;
    m_Grounded = true;
    // The identity rotation is set explicitly because an all-zero quaternion is not a rotation.
    m_TargetSyncRotation3D = Quaternion(0, 0, 0, 1);
    m_PrevRotation = Quaternion(0, 0, 0, 1);
}

// Brings edited settings back into the ranges the rest of the class expects. Enumeration values
// are checked as numbers, since an edited field can hold one that has no name.
void NetworkTransform::OnValidate()
{
    if (int32_t(m_TransformSyncMode) < 0 || int32_t(m_TransformSyncMode) > 4)
        m_TransformSyncMode = SyncTarget::Transform;
    m_SendInterval = std::max(m_SendInterval, 0.0f);
    if (int32_t(m_SyncRotationAxis) < 0 || int32_t(m_SyncRotationAxis) > 7)
        m_SyncRotationAxis = RotationAxes::None;
    m_MovementTheshold = std::max(m_MovementTheshold, 0.0f);
    m_VelocityThreshold = std::max(m_VelocityThreshold, 0.0f);
    // Zero is allowed and snaps at any distance above it; only a negative value is replaced, by a
    // small positive one.
    if (m_SnapThreshold < 0)
        m_SnapThreshold = 0.01f;
    // Zero has a meaning of its own for both interpolation factors: it turns smoothing off, and
    // updates are then set directly. A negative entry therefore becomes a small factor and not 0.
    if (m_InterpolateRotation < 0)
        m_InterpolateRotation = 0.01f;
    if (m_InterpolateMovement < 0)
        m_InterpolateMovement = 0.01f;
}

// Called at Awake and again by EnsureBodyComponent, so a body added later is picked up when it is
// first needed for writing.
void NetworkTransform::CacheComponents()
{
    auto* gameObject = static_cast<QuarnEngine::GameObject*>(NetworkGameObjectOf(this));
    KavexGCWriteBarrier(&m_RigidBody3D, QuarnEngine::GetComponent<QuarnEngine::Rigidbody>(gameObject));
    KavexGCWriteBarrier(&m_RigidBody2D, QuarnEngine::GetComponent<QuarnEngine::Rigidbody2D>(gameObject));
    KavexGCWriteBarrier(&m_CharacterController, QuarnEngine::GetComponent<QuarnEngine::CharacterController>(gameObject));
}

void NetworkTransform::Awake()
{
    CacheComponents();
    QuarnEngine::TransformApi* transform = TransformOf(this);
    // The starting pose is the first baseline, so an object that has not moved since Awake has
    // nothing to report.
    m_PrevPosition = transform->get_position();
    m_PrevRotation = transform->get_rotation();
    m_PrevVelocity = 0;
    if (get_ownerAuthority())
        KavexGCWriteBarrier(&m_LocalTransformWriter, MessageWriter::New());
}

// On a host both steps run, the server's first: one decides whether there is something new to
// send, the other moves the object towards received targets.
void NetworkTransform::FixedUpdate()
{
    if (get_onServer())
        ServerFixedStep();
    if (get_onClient())
        ClientFixedStep();
}

// Sends the owner's state from a pure client. Where the server runs in the same process nothing
// needs sending, as ServerFixedStep sees the movement directly.
void NetworkTransform::Update()
{
    if (!get_hasControl() || !get_ownerAuthority() || ReplicationServer::get_Active())
        return;
    // The send time changes only when something was sent. After a quiet spell the interval has
    // long passed, so the first movement goes out in the next frame.
    if (NetworkTime() - m_LastClientSendTime > m_SendInterval)
        SendOwnState();
}

// Guarantees that the component the sync target needs is alive, or raises
// InvalidOperationException. WriteTargetFields relies on this, since it uses the bodies afterwards
// without checking. The components are looked up once more before giving up.
void NetworkTransform::EnsureBodyComponent()
{
    const auto missing = [&](const char* type) {
        CorlibRaise("InvalidOperationException",
                    ("NetworkTransform: sync target " + std::to_string(int32_t(m_TransformSyncMode)) + " needs a " + type).c_str());
    };
    if (m_TransformSyncMode == SyncTarget::Body3D && !NetworkObjectAlive(m_RigidBody3D))
    {
        CacheComponents();
        if (!NetworkObjectAlive(m_RigidBody3D))
            missing("Rigidbody");
    }
    if (m_TransformSyncMode == SyncTarget::Body2D && !NetworkObjectAlive(m_RigidBody2D))
    {
        CacheComponents();
        if (!NetworkObjectAlive(m_RigidBody2D))
            missing("Rigidbody2D");
    }
    if (m_TransformSyncMode == SyncTarget::CharacterController && !NetworkObjectAlive(m_CharacterController))
    {
        CacheComponents();
        if (!NetworkObjectAlive(m_CharacterController))
            missing("CharacterController");
    }
}

// ---- encodings

void NetworkTransform::EncodeAngle(MessageWriter* writer, float angle, AngleEncoding encoding)
{
    // Float sends the angle as it is. The short forms drop the fraction, so 359.9 arrives as 359
    // and -0.5 as 0; a value that is not finite is sent as 0, because converting it to an integer
    // would be undefined.
    switch (encoding)
    {
    case AngleEncoding::Float:
        writer->WriteFloat(angle);
        return;
    // Both short settings have the same form on the wire, here and in DecodeAngle.
    case AngleEncoding::Short:
    case AngleEncoding::ShortAlternate:
        // Whole degrees, held to what 16 bits carry.
        writer->WriteI16(int16_t(std::clamp(Finite(angle) ? std::trunc(angle) : 0.0f, -32768.0f, 32767.0f)));
        return;
    }
}

float NetworkTransform::DecodeAngle(MessageReader* reader, AngleEncoding encoding)
{
    switch (encoding)
    {
    case AngleEncoding::Float:
        return reader->ReadFloat();
    case AngleEncoding::Short:
    case AngleEncoding::ShortAlternate:
        return float(reader->ReadI16());
    }
    // An unknown encoding reads nothing, just as EncodeAngle writes nothing for it, so the
    // reader's position still matches the data.
    return 0;
}

// Sends Euler degrees and not the quaternion, which is what lets single axes be left out.
void NetworkTransform::EncodeRotation(MessageWriter* writer, Quaternion rotation, RotationAxes axes, AngleEncoding encoding)
{
    EncodeComponents(writer, rotation.get_eulerDegrees(), axes, encoding);
}

Quaternion NetworkTransform::DecodeRotation(MessageReader* reader, RotationAxes axes, AngleEncoding encoding)
{
    // Nothing is read here, because with no axes nothing was written.
    if (axes == RotationAxes::None)
        return Quaternion(0, 0, 0, 1);
    return Quaternion::Euler(DecodeComponents(reader, axes, encoding));
}

void NetworkTransform::EncodeSpin(MessageWriter* writer, Vector3 spin, RotationAxes axes, AngleEncoding encoding)
{
    EncodeComponents(writer, spin, axes, encoding);
}

Vector3 NetworkTransform::DecodeSpin(MessageReader* reader, RotationAxes axes, AngleEncoding encoding)
{
    return DecodeComponents(reader, axes, encoding);
}

Vector3 NetworkTransform::DecodeVelocity2D(MessageReader* reader)
{
    return ToVector3(reader->ReadVector2());
}

// ---- writing

void NetworkTransform::RecordPrevious()
{
    // Stores the baseline that HasMovedSinceSend, VelocityChanged and ServerFixedStep compare
    // against. The pose is read from the same source the sync target uses, so a body's position is
    // its physics position and not its transform's.
    QuarnEngine::TransformApi* transform = TransformOf(this);
    m_PrevRotation = transform->get_rotation();
    switch (m_TransformSyncMode)
    {
    case SyncTarget::Body3D:
        m_PrevPosition = m_RigidBody3D->get_position();
        // m_PrevVelocity holds the squared speed, which saves a square root: a speed of 3 is kept
        // as 9. Whatever compares with it must square its own speed too.
        m_PrevVelocity = m_RigidBody3D->get_velocity().get_sqrMagnitude();
        return;
    case SyncTarget::Body2D:
        m_PrevPosition = ToVector3(m_RigidBody2D->get_position());
        m_PrevRotation2D = m_RigidBody2D->get_rotation();
        m_PrevVelocity = m_RigidBody2D->get_velocity().get_sqrMagnitude();
        return;
    default:
        m_PrevPosition = transform->get_position();
        m_PrevVelocity = 0;
        return;
    }
}

// Defines the wire order for both directions, the owner's message and the server's state. Position
// comes first, then velocity for bodies, rotation if any axis is synced, and spin if enabled. The
// Apply method of the same target reads in exactly this order, so the two must change together.
void NetworkTransform::WriteTargetFields(MessageWriter* writer)
{
    // True on a server that has received an update for this object. It then passes on the received
    // targets, not the pose of its own copy, which may still be on its way there.
    const bool received = get_onServer() && m_LastClientSyncTime != 0;
    const bool axes = m_SyncRotationAxis != RotationAxes::None;
    QuarnEngine::TransformApi* transform = TransformOf(this);
    switch (m_TransformSyncMode)
    {
    case SyncTarget::None:
        return;
    // This target always sends the actual transform, because ApplyTransform sets the pose directly
    // and keeps no targets.
    case SyncTarget::Transform:
        writer->WriteVector3(transform->get_position());
        if (axes)
            EncodeRotation(writer, transform->get_rotation(), m_SyncRotationAxis, m_RotationSyncCompression);
        break;
    case SyncTarget::CharacterController:
        EnsureBodyComponent();
        writer->WriteVector3(received ? m_TargetSyncPosition : transform->get_position());
        if (axes)
            EncodeRotation(writer, received ? m_TargetSyncRotation3D : transform->get_rotation(), m_SyncRotationAxis, m_RotationSyncCompression);
        break;
    case SyncTarget::Body3D:
        EnsureBodyComponent();
        writer->WriteVector3(received ? m_TargetSyncPosition : m_RigidBody3D->get_position());
        EncodeVelocity3D(writer, received ? m_TargetSyncVelocity : m_RigidBody3D->get_velocity());
        if (axes)
            EncodeRotation(writer, received ? m_TargetSyncRotation3D : m_RigidBody3D->get_rotation(), m_SyncRotationAxis, m_RotationSyncCompression);
        if (m_SyncSpin)
            EncodeSpin(writer, m_RigidBody3D->get_angularVelocity(), m_SyncRotationAxis, m_RotationSyncCompression);
        break;
    case SyncTarget::Body2D:
        EnsureBodyComponent();
        writer->WriteVector2(received ? ToVector2(m_TargetSyncPosition) : m_RigidBody2D->get_position());
        EncodeVelocity2D(writer, received ? ToVector2(m_TargetSyncVelocity) : m_RigidBody2D->get_velocity());
        // A 2D body's rotation can run past a full turn, so it is reduced first: 725 degrees goes
        // out as 5. That also keeps long-spinning bodies within what the short encoding can hold.
        if (axes)
            EncodeAngle(writer, WrappedAngle(received ? m_TargetSyncRotation2D : m_RigidBody2D->get_rotation()), m_RotationSyncCompression);
        if (m_SyncSpin)
            EncodeAngle(writer, m_RigidBody2D->get_angularVelocity(), m_RotationSyncCompression);
        break;
    }
    // The baseline is taken at the moment of writing, so later comparisons measure the change
    // since the last state written.
    RecordPrevious();
}

// An update starts with a flag, 0 for no change and 1 for fields following, and an initial state
// has none. DeserializeState must be told the same initialState, or it would take the flag for
// data or data for the flag.
bool NetworkTransform::SerializeState(MessageWriter* writer, bool initialState)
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
    // An update has already written its flag 1 by now. That stays in step with the reader, which
    // reads no fields for this target either.
    if (m_TransformSyncMode == SyncTarget::None)
        return false;
    WriteTargetFields(writer);
    return true;
}

// ---- applying

void NetworkTransform::DeserializeState(MessageReader* reader, bool initialState)
{
    // On a host the server's copy is the object itself, so its own state coming back through the
    // local client must not be applied to it.
    if (get_onServer() && ReplicationServer::get_LocalClientActive())
        return;
    // The order of the test matters: for an initial state the flag is not read, because none was
    // written.
    if (!initialState && reader->ReadVarUInt32() == 0)
        return;
    ApplyTargetFields(reader, initialState);
    // A time other than 0 marks that an update has arrived, which is what lets ClientFixedStep
    // begin to interpolate.
    m_LastClientSyncTime = NetworkTime();
}

void NetworkTransform::ApplyTargetFields(MessageReader* reader, bool initialState)
{
    switch (m_TransformSyncMode)
    {
    case SyncTarget::None:
        return;
    case SyncTarget::Transform:
        return ApplyTransform(reader);
    case SyncTarget::Body3D:
        return ApplyBody3D(reader, initialState);
    case SyncTarget::Body2D:
        return ApplyBody2D(reader, initialState);
    case SyncTarget::CharacterController:
        return ApplyController(reader, initialState);
    }
}

void NetworkTransform::ApplyTransform(MessageReader* reader)
{
    Vector3 position = reader->ReadVector3();
    const bool axes = m_SyncRotationAxis != RotationAxes::None;
    Quaternion rotation = axes ? DecodeRotation(reader, m_SyncRotationAxis, m_RotationSyncCompression) : Quaternion(0, 0, 0, 1);
    // Checked only after all fields are read, so a dropped update still leaves the reader at the
    // end of this component's data. The peer in control ignores the update, since its own movement
    // is the source.
    if (get_hasControl() || !AcceptFinite(this, position, rotation))
        return;
    // This target sends no velocity, so the validator is given zero, and a change it makes there
    // has no effect.
    Vector3 velocity(0, 0, 0);
    if (get_onServer() && m_ClientMoveCallback3D && !m_ClientMoveCallback3D->Invoke(position, velocity, rotation))
        return;
    QuarnEngine::TransformApi* transform = TransformOf(this);
    transform->set_position(position);
    if (axes)
        transform->set_rotation(rotation);
}

void NetworkTransform::ApplyBody3D(MessageReader* reader, bool initialState)
{
    Vector3 position = reader->ReadVector3();
    Vector3 velocity = DecodeVelocity3D(reader);
    const bool axes = m_SyncRotationAxis != RotationAxes::None;
    Quaternion rotation = axes ? DecodeRotation(reader, m_SyncRotationAxis, m_RotationSyncCompression) : Quaternion(0, 0, 0, 1);
    // Without synced spin nothing is read, and the former target is kept by being stored again
    // below.
    const Vector3 spin = m_SyncSpin ? DecodeSpin(reader, m_SyncRotationAxis, m_RotationSyncCompression) : m_TargetSyncAngularVelocity3D;
    if (get_hasControl() || !AcceptFinite(this, position, velocity, rotation, spin))
        return;
    if (get_onServer() && m_ClientMoveCallback3D && !m_ClientMoveCallback3D->Invoke(position, velocity, rotation))
        return;
    // Targets are stored even if there is no live body, because a server writes them on from here.
    // They are the values after the validator's corrections.
    m_TargetSyncPosition = position;
    m_TargetSyncVelocity = velocity;
    m_TargetSyncRotation3D = rotation;
    m_TargetSyncAngularVelocity3D = spin;
    QuarnEngine::Rigidbody* body = m_RigidBody3D;
    if (!NetworkObjectAlive(body))
        return;
    // A server without a client has nobody watching its copy, so it takes the update at once and
    // skips the snapping and smoothing settings.
    if (!get_onClient())
    {
        body->MovePosition(position);
        body->MoveRotation(rotation);
        body->set_velocity(velocity);
        return;
    }
    // With an interval of 0 ClientFixedStep does nothing, as the interpolation divides by the
    // interval, so everything must be applied here.
    if (m_SendInterval == 0)
    {
        body->MovePosition(position);
        body->set_velocity(velocity);
        if (axes)
            body->MoveRotation(rotation);
        if (m_SyncSpin)
            body->set_angularVelocity(spin);
        return;
    }
    // Too large a gap is jumped and not smoothed. With the default threshold of 5, a body 7 units
    // off is placed at once and one 3 units off is left to Interpolate3D.
    if (Vector3::Distance(body->get_position(), position) > m_SnapThreshold)
    {
        body->set_position(position);
        body->set_velocity(velocity);
    }
    // With smoothing off for rotation, Interpolate3D does not turn the body, so the rotation is
    // set here. Position is handled in the same way below.
    if (m_InterpolateRotation == 0)
    {
        body->set_rotation(rotation);
        if (m_SyncSpin)
            body->set_angularVelocity(spin);
    }
    if (m_InterpolateMovement == 0)
        body->set_position(position);
    // The first state sets the rotation outright, so a newly seen object does not visibly turn
    // into place.
    if (initialState && axes)
        body->set_rotation(rotation);
}

void NetworkTransform::ApplyBody2D(MessageReader* reader, bool initialState)
{
    QuarnEngine::Rigidbody2D* body = m_RigidBody2D;
    if (!NetworkObjectAlive(body))
        return;
    Vector2 position = reader->ReadVector2();
    Vector2 velocity = reader->ReadVector2();
    const bool axes = m_SyncRotationAxis != RotationAxes::None;
    // A 2D body has one angle, so any axis setting other than None means the same here: that one
    // value is sent.
    float angle = axes ? DecodeAngle(reader, m_RotationSyncCompression) : 0.0f;
    const float spin = m_SyncSpin ? DecodeAngle(reader, m_RotationSyncCompression) : m_TargetSyncAngularVelocity2D;
    if (get_hasControl() || !AcceptFinite(this, position, velocity, angle, spin))
        return;
    if (get_onServer() && m_ClientMoveCallback2D && !m_ClientMoveCallback2D->Invoke(position, velocity, angle))
        return;
    // The 2D targets for position and velocity share the 3D fields, with z at 0.
    m_TargetSyncPosition = ToVector3(position);
    m_TargetSyncVelocity = ToVector3(velocity);
    m_TargetSyncRotation2D = angle;
    m_TargetSyncAngularVelocity2D = spin;
    if (!get_onClient())
    {
        body->set_position(position);
        body->MoveRotation(angle);
        body->set_velocity(velocity);
        return;
    }
    if (m_SendInterval == 0)
    {
        TransformOf(this)->set_position(ToVector3(position));
        body->set_velocity(velocity);
        if (axes)
            body->MoveRotation(angle);
        if (m_SyncSpin)
            body->set_angularVelocity(spin);
        return;
    }
    if (Vector2::Distance(body->get_position(), position) > m_SnapThreshold)
    {
        body->set_position(position);
        body->set_velocity(velocity);
    }
    if (m_InterpolateRotation == 0)
    {
        body->set_rotation(angle);
        if (m_SyncSpin)
            body->set_angularVelocity(spin);
    }
    if (m_InterpolateMovement == 0)
        body->set_position(position);
    if (initialState)
        body->set_rotation(angle);
}

void NetworkTransform::ApplyController(MessageReader* reader, bool initialState)
{
    Vector3 position = reader->ReadVector3();
    const bool axes = m_SyncRotationAxis != RotationAxes::None;
    Quaternion rotation = axes ? DecodeRotation(reader, m_SyncRotationAxis, m_RotationSyncCompression) : Quaternion(0, 0, 0, 1);
    if (get_hasControl() || !AcceptFinite(this, position, rotation))
        return;
    QuarnEngine::CharacterController* controller = m_CharacterController;
    // The message carries no velocity for a controller, so the validator is shown the controller's
    // present one. Its changes to position and rotation count; a change to the velocity goes
    // nowhere.
    if (get_onServer() && m_ClientMoveCallback3D)
    {
        if (!NetworkObjectAlive(controller))
            return;
        Vector3 velocity = controller->get_velocity();
        if (!m_ClientMoveCallback3D->Invoke(position, velocity, rotation))
            return;
    }
    m_TargetSyncPosition = position;
    m_TargetSyncRotation3D = rotation;
    if (!NetworkObjectAlive(controller))
        return;
    QuarnEngine::TransformApi* transform = TransformOf(this);
    // The share of the gap to cover in each physics step, so that it closes within one send
    // interval. A gap of 1 with an interval of 0.1 and steps of 0.02 gives 0.2 a step, closed in
    // five. It must be worked out before the position is set below, which would shrink the gap.
    if (m_SendInterval > 0)
        m_FixedPosDiff = (position - transform->get_position()) / m_SendInterval * FixedDeltaTime();
    if (!get_onClient() || m_SendInterval == 0)
    {
        transform->set_position(position);
        transform->set_rotation(rotation);
        return;
    }
    if (Vector3::Distance(transform->get_position(), position) > m_SnapThreshold)
        transform->set_position(position);
    if (m_InterpolateRotation == 0)
        transform->set_rotation(rotation);
    if (m_InterpolateMovement == 0)
        transform->set_position(position);
    if (initialState && axes)
        transform->set_rotation(rotation);
}

// ---- the owner's state

bool NetworkTransform::HasMovedSinceSend()
{
    // Compares with the baseline from RecordPrevious, so small movements add up until something is
    // sent. A live 3D body is looked at first, then a 2D one, and the bare transform only if there
    // is neither.
    QuarnEngine::TransformApi* transform = TransformOf(this);
    if (NetworkObjectAlive(m_RigidBody3D))
    {
        if (Vector3::Distance(m_RigidBody3D->get_position(), m_PrevPosition) > kSpeedEpsilon ||
            Quaternion::Angle(m_RigidBody3D->get_rotation(), m_PrevRotation) > kSpeedEpsilon ||
            std::fabs(m_RigidBody3D->get_velocity().get_sqrMagnitude() - m_PrevVelocity) > kSpeedEpsilon)
            return true;
        return false;
    }
    if (NetworkObjectAlive(m_RigidBody2D))
    {
        if (Vector2::Distance(m_RigidBody2D->get_position(), ToVector2(m_PrevPosition)) > kSpeedEpsilon ||
            std::fabs(m_RigidBody2D->get_rotation() - m_PrevRotation2D) > kSpeedEpsilon ||
            std::fabs(m_RigidBody2D->get_velocity().get_sqrMagnitude() - m_PrevVelocity) > kSpeedEpsilon)
            return true;
        return false;
    }
    return Vector3::Distance(transform->get_position(), m_PrevPosition) > kSpeedEpsilon ||
           Quaternion::Angle(transform->get_rotation(), m_PrevRotation) > kSpeedEpsilon;
}

// Builds one message from the object's id and the fields of WriteTargetFields. Nothing goes out if
// the object has not moved or no connection is ready, and the baseline then stays, so the movement
// is still there to send later.
void NetworkTransform::SendOwnState()
{
    if (!HasMovedSinceSend())
        return;
    PeerConnection* connection = ClientObjectScene::ReadyConnection();
    if (!connection)
        return;
    if (!m_LocalTransformWriter)
        KavexGCWriteBarrier(&m_LocalTransformWriter, MessageWriter::New());
    MessageWriter* writer = m_LocalTransformWriter;
    // The same writer serves for each message, so the former content must be discarded first.
    writer->Rewind();
    writer->BeginMessage(kClientTransformType);
    // The id comes first because ReceiveClientTransform needs it to find the component before it
    // can read the fields.
    writer->WriteInstanceId(get_objectId());
    if (m_TransformSyncMode == SyncTarget::None)
        return;
    WriteTargetFields(writer);
    writer->EndMessage();
    connection->SendWriterContent(writer, NetworkChannel());
    m_LastClientSendTime = NetworkTime();
}

// The server's test before it takes an owner's word for an object. The object must allow owner
// authority and the sender must have it among its owned objects; otherwise the reason is logged
// under the given label and false returned.
bool NetworkTransform::AcceptsOwnerUpdate(NetworkedBehaviour* component, PeerConnection* sender, NetworkObjectId id, const char* label)
{
    const std::string prefix = std::string(label) + ": ";
    if (!component->get_ownerAuthority())
    {
        NetworkLogError(prefix + "object " + id.Text() + " has no local player authority");
        return false;
    }
    if (!sender || !sender->m_OwnedObjects)
    {
        NetworkLogError(prefix + "the sender of object " + id.Text() + " owns no objects");
        return false;
    }
    if (!sender->m_OwnedObjects->ContainsKey(int32_t(id.Value())))
    {
        NetworkLogWarning(prefix + "connection " + std::to_string(sender->m_ConnectionId) + " does not own object " + id.Text());
        return false;
    }
    return true;
}

// Finds the object and its component and checks ownership before any field is read, so a refused
// message changes nothing. An unknown id or a missing component is logged and the message dropped.
void NetworkTransform::ReceiveClientTransform(ReceivedMessage* message)
{
    const NetworkObjectId id = message->reader->ReadInstanceId();
    QuarnEngine::GameObject* gameObject = ReplicationServer::FindObject(id);
    if (!gameObject)
    {
        NetworkLogError("NetworkTransform: received a transform for object " + id.Text() + " that is not there");
        return;
    }
    auto* component = QuarnEngine::GetComponent<NetworkTransform>(gameObject);
    if (!NetworkObjectAlive(component))
    {
        NetworkLogError("NetworkTransform: object " + id.Text() + " has no NetworkTransform");
        return;
    }
    if (!AcceptsOwnerUpdate(component, message->conn, id, "NetworkTransform"))
        return;
    // Called directly and not through DeserializeState, because the owner's message has no leading
    // flag. The fields are read by the receiving component's settings, so these must match the
    // sender's.
    component->ApplyTargetFields(message->reader, false);
    // From now on WriteTargetFields sends the received targets to the others.
    component->m_LastClientSyncTime = NetworkTime();
}

// ---- per physics step

bool NetworkTransform::VelocityChanged()
{
    // A threshold of 0 turns the velocity test off, leaving position and rotation to decide.
    if (m_VelocityThreshold <= 0)
        return false;
    float speed = 0;
    if (m_TransformSyncMode == SyncTarget::Body3D && NetworkObjectAlive(m_RigidBody3D))
        speed = m_RigidBody3D->get_velocity().get_sqrMagnitude();
    else if (m_TransformSyncMode == SyncTarget::Body2D && NetworkObjectAlive(m_RigidBody2D))
        speed = m_RigidBody2D->get_velocity().get_sqrMagnitude();
    else
        return false;
    // The difference is between squared speeds: going from 2.0 to 2.1 counts as 0.41, not 0.1. A
    // change of direction at the same speed does not count.
    return std::fabs(speed - m_PrevVelocity) >= m_VelocityThreshold;
}

void NetworkTransform::ServerFixedStep()
{
    // An object already marked needs no second look until its state is written. With an interval
    // of 0 this step never marks it.
    if (get_dirtyBits() != 0 || !ReplicationServer::get_Active() || !get_onServer() || m_SendInterval == 0)
        return;
    QuarnEngine::TransformApi* transform = TransformOf(this);
    const float moved = Vector3::Distance(transform->get_position(), m_PrevPosition);
    // The movement threshold serves for degrees as well as distance. All three changes must be
    // small for the step to be skipped.
    if (moved < m_MovementTheshold && Quaternion::Angle(m_PrevRotation, transform->get_rotation()) < m_MovementTheshold && !VelocityChanged())
        return;
    // Only marks the object; the baseline stays until the state is written. A slow drift therefore
    // adds up over the steps and is sent in the end.
    MarkDirty(1);
}

void NetworkTransform::ClientFixedStep()
{
    // Nothing to move towards before the first update, and the object's controller must not be
    // pulled back to older targets. The interval of 0 is ruled out here because the interpolation
    // divides by it.
    if (m_LastClientSyncTime == 0 || (!ReplicationServer::get_Active() && !NetworkClientCore::clientsActive()) ||
        (!get_onServer() && !get_onClient()) || m_SendInterval == 0 || get_hasControl())
        return;
    switch (m_TransformSyncMode)
    {
    case SyncTarget::Body2D:
        return Interpolate2D();
    case SyncTarget::Body3D:
        return Interpolate3D();
    case SyncTarget::CharacterController:
        return InterpolateController();
    default:
        return;
    }
}

void NetworkTransform::Interpolate3D()
{
    QuarnEngine::Rigidbody* body = m_RigidBody3D;
    if (!NetworkObjectAlive(body))
        return;
    const float dt = FixedDeltaTime();
    // Steers by velocity, so physics does the moving. The speed would close the gap in one send
    // interval: 1 unit off with a factor of 1 and an interval of 0.1 gives 10 units a second,
    // falling as the body gets nearer.
    if (m_InterpolateMovement != 0)
        body->set_velocity((m_TargetSyncPosition - body->get_position()) * m_InterpolateMovement / m_SendInterval);
    if (m_InterpolateRotation != 0)
        body->MoveRotation(Quaternion::Slerp(body->get_rotation(), m_TargetSyncRotation3D, dt * m_InterpolateRotation));
    // Carries the target on at a tenth of its velocity, so motion goes on gently if the next
    // update is late. At a speed of 10 and steps of 0.02, the target moves 0.02 a step.
    m_TargetSyncPosition = m_TargetSyncPosition + m_TargetSyncVelocity * (dt * 0.1f);
}

void NetworkTransform::Interpolate2D()
{
    QuarnEngine::Rigidbody2D* body = m_RigidBody2D;
    if (!NetworkObjectAlive(body))
        return;
    const float dt = FixedDeltaTime();
    if (m_InterpolateMovement != 0)
    {
        Vector2 velocity = (ToVector2(m_TargetSyncPosition) - body->get_position()) * m_InterpolateMovement / m_SendInterval;
        // With m_Grounded off, a downward correction is replaced by the body's own vertical
        // velocity, so its fall is left to physics. Upward corrections still apply.
        if (!m_Grounded && velocity.y < 0)
            velocity.y = body->get_velocity().y;
        body->set_velocity(velocity);
    }
    if (m_InterpolateRotation != 0)
    {
        // The fraction turned in each step takes in the interval, unlike the 3D case: a step of
        // 0.02, a factor of 1 and an interval of 0.1 turn the body a fifth of the way.
        const Quaternion towards = Quaternion::Slerp(TransformOf(this)->get_rotation(), Quaternion::Euler(0, 0, m_TargetSyncRotation2D),
                                                     dt * m_InterpolateRotation / m_SendInterval);
        // The turn is worked out as a quaternion, which takes the shorter way across 360 degrees,
        // and brought back to the body's single angle.
        body->MoveRotation(towards.get_eulerDegrees().z);
        m_TargetSyncRotation2D += m_TargetSyncAngularVelocity2D * dt * 0.1f;
    }
    m_TargetSyncPosition = m_TargetSyncPosition + m_TargetSyncVelocity * (dt * 0.1f);
}

void NetworkTransform::InterpolateController()
{
    QuarnEngine::CharacterController* controller = m_CharacterController;
    if (!NetworkObjectAlive(controller))
        return;
    QuarnEngine::TransformApi* transform = TransformOf(this);
    // Leaves a settled controller alone: no step remains to be made and the rotation agrees with
    // the target almost exactly.
    if (m_FixedPosDiff.get_sqrMagnitude() < 1e-10f && Quaternion::Dot(m_TargetSyncRotation3D, transform->get_rotation()) > 0.999999f)
        return;
    const float dt = FixedDeltaTime();
    if (m_InterpolateMovement != 0)
        controller->Move(m_FixedPosDiff * m_InterpolateMovement);
    // The fixed factor of 10 sets the pace: steps of 0.02 with a setting of 1 turn a fifth of the
    // remaining way each time.
    if (m_InterpolateRotation != 0)
        transform->set_rotation(Quaternion::Slerp(transform->get_rotation(), m_TargetSyncRotation3D, dt * m_InterpolateRotation * 10.0f));
    // No update came within the interval, so the planned steps would run past the target. They are
    // stopped, and what is left of the gap is covered in one move.
    if (NetworkTime() - m_LastClientSyncTime > m_SendInterval)
    {
        m_FixedPosDiff = Vector3(0, 0, 0);
        controller->Move(m_TargetSyncPosition - transform->get_position());
    }
}

// ---- registration

namespace
{
// Gives the registered virtual methods plain member functions to point at. It holds no state of
// its own, so it changes nothing in the component's layout.
struct NetworkTransformMembers : NetworkTransform
{
    bool WriteStateBody(MessageWriter* writer, bool initialState) { return SerializeState(writer, initialState); }
    void ReadStateBody(MessageReader* reader, bool initialState) { DeserializeState(reader, initialState); }
    int32_t ChannelBody() { return NetworkChannel(); }
    float IntervalBody() { return NetworkSendInterval(); }
};
} // namespace

namespace
{
struct MoveValidator3DMembers : MoveValidator3D
{
    // The runtime passes by-reference parameters as KavexOut wrappers. They are unwrapped to
    // references here, so what a subscriber changes still reaches the original caller.
    bool Call(KavexOut<Vector3> position, KavexOut<Vector3> velocity, KavexOut<Quaternion> rotation)
    {
        return Invoke(*position, *velocity, *rotation);
    }
};
struct MoveValidator2DMembers : MoveValidator2D
{
    bool Call(KavexOut<Vector2> position, KavexOut<Vector2> velocity, KavexOut<float> angle) { return Invoke(*position, *velocity, *angle); }
};
} // namespace

// The settings' enumerations: registered, their fields are value fields, so
// that walks along reference fields never take a setting for an address.
KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "SyncTarget", SyncTarget, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()
KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "RotationAxes", RotationAxes, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()
KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "AngleEncoding", AngleEncoding, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "MoveValidator3D", MoveValidator3D, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Registers the call under the name Invoke, through which the runtime's own code calls a
    // delegate.
    kx.Method<&MoveValidator3DMembers::Call>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "MoveValidator2D", MoveValidator2D, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&MoveValidator2DMembers::Call>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkTransform", NetworkTransform, NetworkedBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    KX_FIELD(m_TransformSyncMode)
    KX_FIELD(m_SendInterval)
    KX_FIELD(m_SyncRotationAxis)
    KX_FIELD(m_RotationSyncCompression)
    KX_FIELD(m_SyncSpin)
    KX_FIELD(m_MovementTheshold)
    KX_FIELD(m_VelocityThreshold)
    KX_FIELD(m_SnapThreshold)
    KX_FIELD(m_InterpolateRotation)
    KX_FIELD(m_InterpolateMovement)
    KX_FIELD(m_ClientMoveCallback3D)
    KX_FIELD(m_ClientMoveCallback2D)
    KX_FIELD(m_Grounded)
    kx.Field("m_RigidBody3D", &Self::m_RigidBody3D, kKavexFieldPrivate);
    kx.Field("m_RigidBody2D", &Self::m_RigidBody2D, kKavexFieldPrivate);
    kx.Field("m_CharacterController", &Self::m_CharacterController, kKavexFieldPrivate);
    kx.Field("m_LocalTransformWriter", &Self::m_LocalTransformWriter, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(Awake)
    KX_METHOD(OnValidate)
    KX_METHOD(FixedUpdate)
    KX_METHOD(Update)
    KX_STATIC(ReceiveClientTransform)
    kx.Method<&NetworkTransformMembers::WriteStateBody>("WriteState", kVirtual);
    // The pair WriteState and ReadState must stay matched: they lead to SerializeState and
    // DeserializeState, which share one wire format.
    kx.Method<&NetworkTransformMembers::ReadStateBody>("ReadState", kVirtual);
    kx.Method<&NetworkTransformMembers::ChannelBody>("GetSendChannel", kVirtual);
    kx.Method<&NetworkTransformMembers::IntervalBody>("GetSendInterval", kVirtual);
    kx.Method<&NetworkTransform::OnStartOnServer>("OnServerSideStart", kVirtual);
    kx.Method<&NetworkTransform::OnGainedAuthority>("OnAuthorityGained", kVirtual);
KX_END()
