#pragma once
// Keeps the local position and rotation of one child transform of a
// networked object in step. It sits on the root next to the root's
// NetworkTransform and is named on the wire by its index among the root's
// child components; an owner's updates travel as type 16.
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/networking/NetworkTransform.h"

namespace QuarnEngine::Networking
{
struct NetworkTransformChild : NetworkedBehaviour
{
    Transform* m_Target;
    uint32_t m_ChildIndex;
    NetworkTransform* m_Root;
    float m_SendInterval;
    RotationAxes m_SyncRotationAxis;
    AngleEncoding m_RotationSyncCompression;
    float m_MovementThreshold;
    float m_InterpolateRotation;
    float m_InterpolateMovement;
    MoveValidator3D* m_ClientMoveCallback3D;
    Vector3 m_TargetSyncPosition;
    Quaternion m_TargetSyncRotation3D;
    float m_LastClientSyncTime;
    float m_LastClientSendTime;
    Vector3 m_PrevPosition;
    Quaternion m_PrevRotation;
    MessageWriter* m_LocalTransformWriter;

    static constexpr int16_t kClientChildTransformType = 16;
    static constexpr uint32_t kNotFound = 0xFFFFFFFFu;

    void ctor();
    void Awake();
    void OnValidate();
    void FixedUpdate();
    void Update();
    void set_target(Transform* target);

    bool SerializeState(MessageWriter* writer, bool initialState);
    void DeserializeState(MessageReader* reader, bool initialState);
    int32_t NetworkChannel() { return NetworkTransform::kChannel; }
    float NetworkSendInterval() { return m_SendInterval; }

    static void ReceiveClientChildTransform(ReceivedMessage* message);

    // The root and this component's index among the root's child
    // components, then the ranges; a failed check clears the target.
    void LocateRoot();
    void ApplyState(MessageReader* reader);
    bool HasMovedSinceSend();
    void SendOwnState();
    void ServerFixedStep();
    void ClientFixedStep();

private:
    void WriteLocalState(MessageWriter* writer);
};
} // namespace QuarnEngine::Networking
