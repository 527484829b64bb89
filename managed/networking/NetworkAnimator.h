#pragma once
// The component that keeps an Animator in step across the network: the side
// with authority watches the current state and the parameters and sends
// them (40 state, 41 periodic parameters, 42 triggers); the other sides apply
// them to their own animator, and the server relays what a client sends to
// every ready observer of the object.
#include <string>
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkedBehaviour.h"

namespace QuarnEngine
{
struct Animator;
} // namespace QuarnEngine

namespace QuarnEngine::Networking
{
struct ReceivedMessage;

struct NetworkAnimator : NetworkedBehaviour
{
    static constexpr int16_t kStateType = 40;
    static constexpr int16_t kParametersType = 41;
    static constexpr int16_t kTriggerType = 42;
    // The controller's parameter kinds.
    static constexpr int32_t kFloatParameter = 1;
    static constexpr int32_t kIntParameter = 3;
    static constexpr int32_t kBoolParameter = 4;
    static constexpr int32_t kTraceCount = 6;

    Animator* m_TargetAnimator;
    uint32_t m_AutoSendMask;
    int32_t m_LastStateHash;
    int32_t m_LastTransitionHash;
    MessageWriter* m_ParamWriter;
    float m_NextParamSendTime;
    KavexString* m_ParameterTrace0;
    KavexString* m_ParameterTrace1;
    KavexString* m_ParameterTrace2;
    KavexString* m_ParameterTrace3;
    KavexString* m_ParameterTrace4;
    KavexString* m_ParameterTrace5;

    // The records the handlers read into, reused.
    static AnimatorStateBody* s_StateMessage;
    static AnimatorParametersBody* s_ParametersMessage;
    static AnimatorTriggerBody* s_TriggerMessage;

    Animator* get_targetAnimator() { return m_TargetAnimator; }
    void set_targetAnimator(Animator* animator);
    void SetAutoSend(int32_t index, bool enabled);
    bool IsAutoSend(int32_t index) const;
    void ClearAutoSend();
    void FireTrigger(KavexString* name);
    void FireTrigger(int32_t hash);
    // The display text of parameter 0..5's last sent or received value.
    KavexString* ParameterTrace(int32_t index) const;

    // The replicated behaviour's operations: the initial state only.
    bool WriteInitialState(MessageWriter* writer, bool initialState);
    void ReadInitialState(MessageReader* reader, bool initialState);
    // The engine's per-step message.
    void SyncStep();

    // The parameter block: the animator's parameters in order (only the
    // auto-send ones when asked).
    void WriteParameterValues(MessageWriter* writer, bool autoSendOnly);
    void ReadParameterValues(MessageReader* reader, bool autoSendOnly);

    // Applying received messages to this instance.
    void ApplyState(int32_t stateHash, float normalizedTime, MessageReader* parameters);
    void ApplyParameters(MessageReader* parameters);
    void ApplyTrigger(int32_t hash);

    // The server's handlers: apply, then relay to every ready observer.
    static void OnServerStateMessage(ReceivedMessage* message);
    static void OnServerParametersMessage(ReceivedMessage* message);
    static void OnServerTriggerMessage(ReceivedMessage* message);
    // The client's handlers: apply only.
    static void OnClientStateMessage(ReceivedMessage* message);
    static void OnClientParametersMessage(ReceivedMessage* message);
    static void OnClientTriggerMessage(ReceivedMessage* message);

private:
    bool MaySendMessages();
    void SendParametersIfDue();
    bool DetectStateChange(int32_t& stateHash, float& normalizedTime);
    void SendAnimatorMessage(int16_t type, NetworkMessageBase* message);
    ByteArray* ParameterBlock(bool autoSendOnly);
    void SetTrace(int32_t index, const std::string& text);
    // Runs the visitor (type, name hash, value text out) on each parameter in
    // order; those it takes get a trace under the prefix.
    template <class Visit>
    void WalkParameters(bool autoSendOnly, const char* tracePrefix, Visit visit);
};
} // namespace QuarnEngine::Networking
