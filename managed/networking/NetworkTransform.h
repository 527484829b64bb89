#pragma once
// The component that keeps a networked object's position, rotation, velocity
// and spin in step: the server marks it dirty when its target moved and the
// state replication carries it to the clients, which move or steer their
// copy; an owning client with local authority sends its own state to the
// server (type 6), which checks the sender and may let a validator amend or
// refuse the move.
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/networking/PeerConnection.h"
#include "managed/networking/NetworkedBehaviour.h"

namespace QuarnEngine
{
struct Rigidbody;
struct Rigidbody2D;
struct CharacterController;
} // namespace QuarnEngine

namespace QuarnEngine::Networking
{
enum class SyncTarget : int32_t
{
    None = 0,
    Transform = 1,
    Body2D = 2,
    Body3D = 3,
    CharacterController = 4,
};

enum class RotationAxes : int32_t
{
    None = 0,
    X = 1,
    Y = 2,
    Z = 3,
    XY = 4,
    XZ = 5,
    YZ = 6,
    XYZ = 7,
};

enum class AngleEncoding : int32_t
{
    Float = 0,
    Short = 1,
    ShortAlternate = 2,
};

// (position, velocity, rotation), each by reference: false drops the update.
struct MoveValidator3D : System::MulticastDelegate
{
    bool Invoke(Vector3& position, Vector3& velocity, Quaternion& rotation);
};
// (position, velocity, angle), each by reference: false drops the update.
struct MoveValidator2D : System::MulticastDelegate
{
    bool Invoke(Vector2& position, Vector2& velocity, float& angle);
};

struct NetworkTransform : NetworkedBehaviour
{
    // Settings.
    SyncTarget m_TransformSyncMode;
    float m_SendInterval;
    RotationAxes m_SyncRotationAxis;
    AngleEncoding m_RotationSyncCompression;
    bool m_SyncSpin;
    float m_MovementTheshold;
    float m_VelocityThreshold;
    float m_SnapThreshold;
    float m_InterpolateRotation;
    float m_InterpolateMovement;
    MoveValidator3D* m_ClientMoveCallback3D;
    MoveValidator2D* m_ClientMoveCallback2D;
    bool m_Grounded;

    // Run-time state.
    Rigidbody* m_RigidBody3D;
    Rigidbody2D* m_RigidBody2D;
    CharacterController* m_CharacterController;
    Vector3 m_TargetSyncPosition;
    Vector3 m_TargetSyncVelocity;
    Vector3 m_FixedPosDiff;
    Quaternion m_TargetSyncRotation3D;
    Vector3 m_TargetSyncAngularVelocity3D;
    float m_TargetSyncRotation2D;
    float m_TargetSyncAngularVelocity2D;
    float m_LastClientSyncTime;
    float m_LastClientSendTime;
    Vector3 m_PrevPosition;
    Quaternion m_PrevRotation;
    float m_PrevRotation2D;
    float m_PrevVelocity;
    MessageWriter* m_LocalTransformWriter;

    static constexpr int16_t kClientTransformType = 6;
    static constexpr int32_t kChannel = 1;

    void ctor();
    // Engine messages.
    void Awake();
    void OnValidate();
    void FixedUpdate();
    void Update();

    // The replicated behaviour's operations.
    bool SerializeState(MessageWriter* writer, bool initialState);
    void DeserializeState(MessageReader* reader, bool initialState);
    int32_t NetworkChannel() { return kChannel; }
    float NetworkSendInterval() { return m_SendInterval; }
    void OnStartOnServer() { m_LastClientSyncTime = 0; }
    void OnGainedAuthority() { m_LastClientSyncTime = 0; }

    // Whether the sender may move the object: it has local player authority
    // and the sender owns it; a refusal is logged under the label.
    static bool AcceptsOwnerUpdate(NetworkedBehaviour* component, PeerConnection* sender, NetworkObjectId id, const char* label);
    // The server's handler of type 6.
    static void ReceiveClientTransform(ReceivedMessage* message);

    // Wire encodings.
    static void EncodeAngle(MessageWriter* writer, float angle, AngleEncoding encoding);
    static float DecodeAngle(MessageReader* reader, AngleEncoding encoding);
    static void EncodeRotation(MessageWriter* writer, Quaternion rotation, RotationAxes axes, AngleEncoding encoding);
    static Quaternion DecodeRotation(MessageReader* reader, RotationAxes axes, AngleEncoding encoding);
    static void EncodeSpin(MessageWriter* writer, Vector3 spin, RotationAxes axes, AngleEncoding encoding);
    static Vector3 DecodeSpin(MessageReader* reader, RotationAxes axes, AngleEncoding encoding);
    static void EncodeVelocity3D(MessageWriter* writer, Vector3 velocity) { writer->WriteVector3(velocity); }
    static Vector3 DecodeVelocity3D(MessageReader* reader) { return reader->ReadVector3(); }
    static void EncodeVelocity2D(MessageWriter* writer, Vector2 velocity) { writer->WriteVector2(velocity); }
    static Vector3 DecodeVelocity2D(MessageReader* reader);

    // The target's fields, without the dirty byte.
    void WriteTargetFields(MessageWriter* writer);
    // Applies received fields (initial false for a client's own state).
    void ApplyTargetFields(MessageReader* reader, bool initialState);
    bool HasMovedSinceSend();
    void SendOwnState();
    void ServerFixedStep();
    void ClientFixedStep();

private:
    void CacheComponents();
    void EnsureBodyComponent();
    void RecordPrevious();
    bool VelocityChanged();
    void ApplyTransform(MessageReader* reader);
    void ApplyBody3D(MessageReader* reader, bool initialState);
    void ApplyBody2D(MessageReader* reader, bool initialState);
    void ApplyController(MessageReader* reader, bool initialState);
    void Interpolate3D();
    void Interpolate2D();
    void InterpolateController();
};
} // namespace QuarnEngine::Networking
