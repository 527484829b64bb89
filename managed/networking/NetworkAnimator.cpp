// QuarnEngine.Networking.NetworkAnimator: the animator's state, parameters
// and triggers on the wire, the sending side's per-step watch and the
// handlers of both sides.
#include "managed/networking/NetworkAnimator.h"
#include "managed/AnimationModule/AnimationModuleTypes.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/PeerConnection.h"
#include "managed/networking/ReplicationServer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;

// Keeps an animator's layer 0 state, its parameters and its triggers in step between peers. On
// each step the sending side compares the animator with the hashes it last noted, sends the
// auto-send parameters on a timer and sends a state message on a change. Server handlers apply a
// received message and pass it to BroadcastReady; client handlers just apply it. Parameter values
// travel as unlabelled bytes, so both sides must walk the same parameter list, with the same
// auto-send mask where that is used. The three static records are shared by server and client
// handlers and refilled for every message.
AnimatorStateBody* NetworkAnimator::s_StateMessage;
AnimatorParametersBody* NetworkAnimator::s_ParametersMessage;
AnimatorTriggerBody* NetworkAnimator::s_TriggerMessage;

namespace
{
constexpr const char* kSendPrefix = "Sent ";
constexpr const char* kReceivePrefix = "Received ";
constexpr const char* kSeparator = ": ";

const char* BoolText(bool flag)
{
    return flag ? "True" : "False";
}

std::string SenderText(ReceivedMessage* message)
{
    return message->conn ? std::to_string(message->conn->m_ConnectionId) : "none";
}

// Accepts null, so a failed object lookup can be passed straight in. A component that is missing
// or no longer alive also comes back as null, which leaves callers one test to make.
NetworkAnimator* AnimatorOn(QuarnEngine::GameObject* gameObject)
{
    if (!gameObject)
        return nullptr;
    auto* component = QuarnEngine::GetComponent<NetworkAnimator>(gameObject);
    return NetworkObjectAlive(component) ? component : nullptr;
}

// The parameter block gets a reader of its own, apart from the message's reader. A receiver may
// therefore skip the block without leaving the message half read.
MessageReader* ReaderOver(ByteArray* bytes)
{
    return MessageReader::New(bytes);
}
} // namespace

// ---- settings

void NetworkAnimator::set_targetAnimator(Animator* animator)
{
    // The auto-send bits stand for positions in the animator's parameter list, so bits chosen for
    // the previous animator would pick unrelated parameters here. Set the animator first, then
    // choose its parameters.
    KavexGCWriteBarrier(&m_TargetAnimator, animator);
    ClearAutoSend();
}

void NetworkAnimator::SetAutoSend(int32_t index, bool enabled)
{
    // The index wraps at 32, the width of the mask: index 3 gives 1 << 3 = 8, and index 33 gives
    // the same bit as index 1. IsAutoSend must use the same formula.
    const uint32_t bit = 1u << (uint32_t(index) % 32u);
    if (enabled)
        m_AutoSendMask |= bit;
    else
        m_AutoSendMask &= ~bit;
}

bool NetworkAnimator::IsAutoSend(int32_t index) const
{
    return (m_AutoSendMask & (1u << (uint32_t(index) % 32u))) != 0;
}

void NetworkAnimator::ClearAutoSend()
{
    QuarnEngine::DebugLog(CorlibStringFromUTF8("NetworkAnimator: auto-send parameters cleared"));
    m_AutoSendMask = 0;
}

KavexString* NetworkAnimator::ParameterTrace(int32_t index) const
{
    KavexString* const traces[kTraceCount] = {m_ParameterTrace0, m_ParameterTrace1, m_ParameterTrace2,
                                              m_ParameterTrace3, m_ParameterTrace4, m_ParameterTrace5};
    return index >= 0 && index < kTraceCount ? traces[index] : nullptr;
}

// The traces are six separate fields, so a table of their addresses turns the index into a field.
// Parameters past the last trace are still sent and read, they just leave no text.
void NetworkAnimator::SetTrace(int32_t index, const std::string& text)
{
    KavexString** const traces[kTraceCount] = {&m_ParameterTrace0, &m_ParameterTrace1, &m_ParameterTrace2,
                                               &m_ParameterTrace3, &m_ParameterTrace4, &m_ParameterTrace5};
    if (index >= 0 && index < kTraceCount)
        KavexGCWriteBarrier(traces[index], KavexStringNew(text.c_str()));
}

// ---- the parameter block

template <class Visit>
void NetworkAnimator::WalkParameters(bool autoSendOnly, const char* tracePrefix, Visit visit)
{
    // The list is fetched again for every step, as a script may change it.
    for (int32_t i = 0; i < int32_t(m_TargetAnimator->get_parameters()->Length()); ++i)
    {
        // A skipped parameter puts nothing on the wire and i still advances, so i stays the
        // parameter's list position for both the mask and the trace. With parameters 0, 1, 2 and
        // only bit 2 set, the block holds the value of parameter 2 alone.
        if (autoSendOnly && !IsAutoSend(i))
            continue;
        AnimatorControllerParameter* parameter = (*m_TargetAnimator->get_parameters())[i];
        std::string value;
        // The visitor does the actual writing or reading and returns false for a type it does not
        // carry; such a parameter takes no bytes and leaves its trace as it was.
        if (!visit(parameter->get_type(), parameter->get_nameHash(), value))
            continue;
        // A float parameter named Speed with value 0.5 leaves "Sent Speed: 0.500000" on the sender
        // and "Received Speed: 0.500000" on the receiver.
        SetTrace(i, tracePrefix + CorlibStringToUTF8(parameter->get_name()) + kSeparator + value);
    }
}

// Must mirror ReadParameterValues type for type. The block has no names, counts or type marks, so
// a type written here but not read there would shift every value after it.
void NetworkAnimator::WriteParameterValues(MessageWriter* writer, bool autoSendOnly)
{
    WalkParameters(autoSendOnly, kSendPrefix, [this, writer](int32_t type, int32_t id, std::string& value) {
        switch (type)
        {
        case kIntParameter:
        {
            const int32_t number = m_TargetAnimator->GetInteger(id);
            // The cast keeps the bit pattern, so negative numbers survive the trip: -1 goes out as
            // 4294967295 and the reader's cast to int32_t makes it -1 again.
            writer->WriteVarUInt32(uint32_t(number));
            value = std::to_string(number);
            return true;
        }
        case kFloatParameter:
        {
            const float number = m_TargetAnimator->GetFloat(id);
            writer->WriteFloat(number);
            value = std::to_string(number);
            return true;
        }
        case kBoolParameter:
        {
            const bool flag = m_TargetAnimator->GetBool(id);
            writer->WriteBool(flag);
            value = BoolText(flag);
            return true;
        }
        // Types without a case, triggers among them, have no value in the block. Triggers travel
        // in their own message through FireTrigger.
        default:
            return false;
        }
    });
}

void NetworkAnimator::ReadParameterValues(MessageReader* reader, bool autoSendOnly)
{
    WalkParameters(autoSendOnly, kReceivePrefix, [this, reader](int32_t type, int32_t id, std::string& value) {
        switch (type)
        {
        case kIntParameter:
        {
            const auto number = int32_t(reader->ReadVarUInt32());
            m_TargetAnimator->SetInteger(id, number);
            value = std::to_string(number);
            return true;
        }
        case kFloatParameter:
        {
            const float number = reader->ReadFloat();
            m_TargetAnimator->SetFloat(id, number);
            value = std::to_string(number);
            return true;
        }
        case kBoolParameter:
        {
            const bool flag = reader->ReadBool();
            m_TargetAnimator->SetBool(id, flag);
            value = BoolText(flag);
            return true;
        }
        default:
            return false;
        }
    });
}

// Needs m_ParamWriter, which SyncStep creates before anything here can run. The writer is rewound
// and reused for each block, so the message gets a copy of the bytes and not the writer's own
// buffer.
ByteArray* NetworkAnimator::ParameterBlock(bool autoSendOnly)
{
    m_ParamWriter->Rewind();
    WriteParameterValues(m_ParamWriter, autoSendOnly);
    return m_ParamWriter->CopyBytes();
}

// ---- sending

bool NetworkAnimator::MaySendMessages()
{
    if (get_onServer())
    {
        // Without owner authority the server is the source. With it, the server sends only for an
        // object whose identity has no authority owner; otherwise the answer depends on whether
        // this peer has control.
        if (!get_ownerAuthority())
            return true;
        NetworkIdentity* own = identity();
        if (own && !own->m_AuthorityOwner)
            return true;
    }
    return get_hasControl();
}

void NetworkAnimator::SyncStep()
{
    if (!MaySendMessages())
        return;
    if (!m_ParamWriter)
        KavexGCWriteBarrier(&m_ParamWriter, MessageWriter::New());
    // Runs ahead of the state check, which may return early. One step can therefore send both a
    // parameters message and a state message.
    SendParametersIfDue();
    int32_t stateHash = 0;
    float normalizedTime = 0;
    if (!DetectStateChange(stateHash, normalizedTime))
        return;
    auto* message = NewBody<AnimatorStateBody>();
    message->objectId = get_objectId();
    message->stateHash = stateHash;
    message->normalizedTime = normalizedTime;
    // A state message carries all the parameters, whatever the auto-send mask says; ApplyState
    // reads them back with the same false.
    KavexGCWriteBarrier(&message->parameters, ParameterBlock(false));
    SendAnimatorMessage(kStateType, message);
}

void NetworkAnimator::SendParametersIfDue()
{
    if (!MaySendMessages())
        return;
    const float interval = GetSendInterval();
    // An interval of 0 turns the timed parameter messages off. Parameters then still travel with
    // each state change.
    if (interval == 0)
        return;
    const float now = NetworkTime();
    if (!(m_NextParamSendTime < now))
        return;
    // Counted from the current time, not from the missed due time, so a late step sends once and
    // does not catch up. With interval 0.1, a send at 10.25 makes the next one due on the first
    // step after 10.35.
    m_NextParamSendTime = now + interval;
    auto* message = NewBody<AnimatorParametersBody>();
    message->objectId = get_objectId();
    KavexGCWriteBarrier(&message->parameters, ParameterBlock(true));
    SendAnimatorMessage(kParametersType, message);
}

// Returns true when a message is due and notes the new hashes as it does so, so calling it twice
// in one step would lose the change. A result of true with stateHash 0 means that only the
// parameters are to be applied.
bool NetworkAnimator::DetectStateChange(int32_t& stateHash, float& normalizedTime)
{
    stateHash = 0;
    normalizedTime = 0;
    if (m_TargetAnimator->IsInTransition(0))
    {
        const int32_t transition = m_TargetAnimator->GetAnimatorTransitionInfo(0).m_FullPath;
        if (transition == m_LastTransitionHash)
            return false;
        m_LastTransitionHash = transition;
        // Clearing the state hash makes the state reached after the transition count as new. It
        // then goes out with hash 0 as well, so receivers get parameters at both ends of the
        // transition and no Play call. A direct jump from state 111 to 222 sends hash 222.
        m_LastStateHash = 0;
        return true;
    }
    const AnimatorStateInfo state = m_TargetAnimator->GetCurrentAnimatorStateInfo(0);
    if (state.m_FullPath == m_LastStateHash)
        return false;
    // The very first state after start goes without its hash: receivers
    // take the parameters only.
    if (m_LastStateHash != 0)
    {
        stateHash = state.m_FullPath;
        normalizedTime = state.m_NormalizedTime;
    }
    // Forgetting the transition lets the same one be noticed when it is taken again later.
    m_LastTransitionHash = 0;
    m_LastStateHash = state.m_FullPath;
    return true;
}

// The server broadcasts for its own object; any other peer sends over its ready connection.
// Without such a connection the message is dropped, not queued.
void NetworkAnimator::SendAnimatorMessage(int16_t type, NetworkMessageBase* message)
{
    if (get_onServer())
    {
        ReplicationServer::BroadcastReady(static_cast<GameObject*>(NetworkGameObjectOf(this)), type, message);
        return;
    }
    if (PeerConnection* connection = ClientObjectScene::ReadyConnection())
        connection->Send(type, message);
}

void NetworkAnimator::FireTrigger(KavexString* name)
{
    FireTrigger(Animator::StringToHash(name));
}

// Only sends: the local animator's trigger is not set here. A controlling owner sends to the
// server, whose handler sets the trigger and broadcasts it. The server broadcasts directly when
// there is no owner authority. In other cases nothing is sent.
void NetworkAnimator::FireTrigger(int32_t hash)
{
    auto* message = NewBody<AnimatorTriggerBody>();
    message->objectId = get_objectId();
    message->triggerHash = hash;
    if (get_hasControl() && get_ownerAuthority())
    {
        ClientList* clients = NetworkClientCore::clientList();
        PeerConnection* connection = ClientObjectScene::ReadyConnection();
        // A failed test here ends the call. The server branch below belongs to the outer condition
        // and is not tried as a fallback.
        if (clients && clients->get_Count() > 0 && connection)
            connection->Send(kTriggerType, message);
    }
    else if (get_onServer() && !get_ownerAuthority())
        ReplicationServer::BroadcastReady(static_cast<GameObject*>(NetworkGameObjectOf(this)), kTriggerType, message);
}

// ---- the initial state

bool NetworkAnimator::WriteInitialState(MessageWriter* writer, bool initialState)
{
    if (!initialState)
        return false;
    // During a transition the state being entered is taken, so a receiver starts where the sender
    // is heading and not in the state it is leaving.
    const AnimatorStateInfo state =
        m_TargetAnimator->IsInTransition(0) ? m_TargetAnimator->GetNextAnimatorStateInfo(0) : m_TargetAnimator->GetCurrentAnimatorStateInfo(0);
    writer->WriteI32(state.m_FullPath);
    writer->WriteFloat(state.m_NormalizedTime);
    // Writes all parameters without regard to the mask, after the hash and the time.
    // ReadInitialState must take the three parts in this order.
    WriteParameterValues(writer, false);
    return true;
}

void NetworkAnimator::ReadInitialState(MessageReader* reader, bool initialState)
{
    if (!initialState)
        return;
    const int32_t stateHash = reader->ReadI32();
    const float normalizedTime = reader->ReadFloat();
    ReadParameterValues(reader, false);
    m_TargetAnimator->Play(stateHash, 0, normalizedTime);
}

// ---- applying received messages

void NetworkAnimator::ApplyState(int32_t stateHash, float normalizedTime, MessageReader* parameters)
{
    // The peer in control is the source of these values, so an incoming copy must not overwrite
    // its animator. ApplyParameters keeps the same rule; ApplyTrigger has no such test.
    if (get_hasControl())
        return;
    if (stateHash != 0)
        m_TargetAnimator->Play(stateHash, 0, normalizedTime);
    ReadParameterValues(parameters, false);
}

void NetworkAnimator::ApplyParameters(MessageReader* parameters)
{
    if (get_hasControl())
        return;
    // Reads with this side's own mask, so the same auto-send bits must be set here as on the
    // sender.
    ReadParameterValues(parameters, true);
}

void NetworkAnimator::ApplyTrigger(int32_t hash)
{
    m_TargetAnimator->SetTrigger(hash);
}

// ---- handlers

void NetworkAnimator::OnServerStateMessage(ReceivedMessage* message)
{
    // The whole body is read before the object is looked up. The record is overwritten by the next
    // state message, so nothing may hold on to it.
    AnimatorStateBody* state = ReadIntoReused(s_StateMessage, message->reader);
    NetworkLogDeveloper("OnAnimationMessage: object " + state->objectId.Text() + " from connection " + SenderText(message));
    GameObject* gameObject = ReplicationServer::FindObject(state->objectId);
    if (!gameObject)
        return;
    if (NetworkAnimator* component = AnimatorOn(gameObject))
    {
        component->ApplyState(state->stateHash, state->normalizedTime, ReaderOver(state->parameters));
        // The relay happens even when ApplyState returned early because the server has control. A
        // message for an unknown object, or one without this component, is neither applied nor
        // relayed.
        ReplicationServer::BroadcastReady(gameObject, kStateType, state);
    }
}

void NetworkAnimator::OnServerParametersMessage(ReceivedMessage* message)
{
    AnimatorParametersBody* parameters = ReadIntoReused(s_ParametersMessage, message->reader);
    NetworkLogDeveloper("OnAnimationParametersMessage: object " + parameters->objectId.Text() + " from connection " + SenderText(message));
    GameObject* gameObject = ReplicationServer::FindObject(parameters->objectId);
    if (!gameObject)
        return;
    if (NetworkAnimator* component = AnimatorOn(gameObject))
    {
        component->ApplyParameters(ReaderOver(parameters->parameters));
        ReplicationServer::BroadcastReady(gameObject, kParametersType, parameters);
    }
}

void NetworkAnimator::OnServerTriggerMessage(ReceivedMessage* message)
{
    AnimatorTriggerBody* trigger = ReadIntoReused(s_TriggerMessage, message->reader);
    NetworkLogDeveloper("OnAnimationTriggerMessage: object " + trigger->objectId.Text() + " from connection " + SenderText(message));
    GameObject* gameObject = ReplicationServer::FindObject(trigger->objectId);
    if (!gameObject)
        return;
    if (NetworkAnimator* component = AnimatorOn(gameObject))
    {
        component->ApplyTrigger(trigger->triggerHash);
        ReplicationServer::BroadcastReady(gameObject, kTriggerType, trigger);
    }
}

void NetworkAnimator::OnClientStateMessage(ReceivedMessage* message)
{
    AnimatorStateBody* state = ReadIntoReused(s_StateMessage, message->reader);
    if (NetworkAnimator* component = AnimatorOn(ClientObjectScene::FindLocalObject(state->objectId)))
        component->ApplyState(state->stateHash, state->normalizedTime, ReaderOver(state->parameters));
}

void NetworkAnimator::OnClientParametersMessage(ReceivedMessage* message)
{
    AnimatorParametersBody* parameters = ReadIntoReused(s_ParametersMessage, message->reader);
    if (NetworkAnimator* component = AnimatorOn(ClientObjectScene::FindLocalObject(parameters->objectId)))
        component->ApplyParameters(ReaderOver(parameters->parameters));
}

void NetworkAnimator::OnClientTriggerMessage(ReceivedMessage* message)
{
    AnimatorTriggerBody* trigger = ReadIntoReused(s_TriggerMessage, message->reader);
    if (NetworkAnimator* component = AnimatorOn(ClientObjectScene::FindLocalObject(trigger->objectId)))
        component->ApplyTrigger(trigger->triggerHash);
}

// ---- registration

namespace
{
// Gives the two FireTrigger overloads distinct names, since the address of an overloaded method is
// ambiguous as a template argument. It adds no fields and only forwards.
struct NetworkAnimatorMembers : NetworkAnimator
{
    bool WriteStateBody(MessageWriter* writer, bool initialState) { return WriteInitialState(writer, initialState); }
    void ReadStateBody(MessageReader* reader, bool initialState) { ReadInitialState(reader, initialState); }
    void FireTriggerByName(KavexString* name) { FireTrigger(name); }
    void FireTriggerByHash(int32_t hash) { FireTrigger(hash); }
};
} // namespace

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkAnimator", NetworkAnimator, NetworkedBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    KX_FIELD(m_TargetAnimator)
    KX_FIELD(m_AutoSendMask)
    kx.Field("m_LastStateHash", &Self::m_LastStateHash, kKavexFieldPrivate);
    kx.Field("m_LastTransitionHash", &Self::m_LastTransitionHash, kKavexFieldPrivate);
    kx.Field("m_ParamWriter", &Self::m_ParamWriter, kKavexFieldPrivate);
    kx.Field("m_NextParamSendTime", &Self::m_NextParamSendTime, kKavexFieldPrivate);
    kx.Field("m_ParameterTrace0", &Self::m_ParameterTrace0, kKavexFieldPrivate);
    kx.Field("m_ParameterTrace1", &Self::m_ParameterTrace1, kKavexFieldPrivate);
    kx.Field("m_ParameterTrace2", &Self::m_ParameterTrace2, kKavexFieldPrivate);
    kx.Field("m_ParameterTrace3", &Self::m_ParameterTrace3, kKavexFieldPrivate);
    kx.Field("m_ParameterTrace4", &Self::m_ParameterTrace4, kKavexFieldPrivate);
    kx.Field("m_ParameterTrace5", &Self::m_ParameterTrace5, kKavexFieldPrivate);
    kx.StaticField("s_StateMessage", &NetworkAnimator::s_StateMessage, kKavexFieldPrivate);
    kx.StaticField("s_ParametersMessage", &NetworkAnimator::s_ParametersMessage, kKavexFieldPrivate);
    kx.StaticField("s_TriggerMessage", &NetworkAnimator::s_TriggerMessage, kKavexFieldPrivate);
    KX_METHOD(get_targetAnimator)
    KX_METHOD(set_targetAnimator)
    KX_METHOD(SetAutoSend)
    KX_METHOD(IsAutoSend)
    KX_METHOD(ClearAutoSend)
    kx.Method<&NetworkAnimatorMembers::FireTriggerByName>("FireTrigger");
    kx.Method<&NetworkAnimatorMembers::FireTriggerByHash>("FireTrigger");
    // The runtime knows SyncStep as FixedUpdate; the registered string, not the C++ name, is what
    // must stay the same.
    kx.Method<&Self::SyncStep>("FixedUpdate");
    KX_STATIC(OnServerStateMessage)
    KX_STATIC(OnServerParametersMessage)
    KX_STATIC(OnServerTriggerMessage)
    KX_STATIC(OnClientStateMessage)
    KX_STATIC(OnClientParametersMessage)
    KX_STATIC(OnClientTriggerMessage)
    kx.Method<&NetworkAnimatorMembers::WriteStateBody>("WriteState", kVirtual);
    kx.Method<&NetworkAnimatorMembers::ReadStateBody>("ReadState", kVirtual);
KX_END()
