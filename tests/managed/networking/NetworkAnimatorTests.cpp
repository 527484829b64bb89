// The animator component: its parameter block, the periodic parameters and
// state changes it sends, triggers from the server and from an owning client
// through the server's relay, and what the receivers apply.
#include <algorithm>
#include <cstring>
#include <functional>
#include "managed/AnimationModule/AnimationModuleTypes.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/NetworkAnimator.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/ReplicationServer.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorController.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Modules/Animation/NamedControllerFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/HandlerTestSupport.h"
#include "tests/managed/networking/ReplicationServerTestSupport.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace NetworkingTests;
using Param = NamedControllerFixture::Parameter;

namespace
{
// Shared by all objects of the test class. Tests change it while running, so SetUp puts it back to
// 0.1.
float gSendInterval = 0.1f;

// The component as a test's object carries it, with the interval the test sets.
struct AnimatorUnderTest : Net::NetworkAnimator
{
    // Reads the global on each call, so a new interval applies to components that already exist.
    float Interval() { return gSendInterval; }
};
} // namespace

KX_CLASS(kNetworkingTestsImage, "NetworkingTests", "AnimatorUnderTest", AnimatorUnderTest, Net::NetworkAnimator)
    kx.Flags(kKavexClassPublic);
    // The method is registered as a virtual under the name GetSendInterval, which differs from its
    // C++ name. The registered name is what lets it stand in for the component's own interval;
    // renaming it there would cut the tests off from gSendInterval.
    kx.Method<&AnimatorUnderTest::Interval>("GetSendInterval", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

namespace
{
using Scene = Net::ClientObjectScene;
using Server = Net::ReplicationServer;

// The order matters, because traces and auto-send bits go by position: Speed is 0, Jump 1, Count 2
// and Grounded 3. The trigger sits in the middle so that tests notice if skipping it shifts the
// later indices.
const std::initializer_list<Param> kFourKinds = {
    {"Speed", kAnimatorParameterFloat}, {"Jump", kAnimatorParameterTrigger}, {"Count", kAnimatorParameterInt}, {"Grounded", kAnimatorParameterBool}};

// The animator calls and the message bodies use signed hashes, so the fixture's hash is converted
// once here.
int32_t ParamHash(const char* name)
{
    return int32_t(NamedControllerFixture::Hash(name));
}

std::vector<uint8_t> ArrayBytes(Net::ByteArray* array)
{
    return std::vector<uint8_t>(array->Data(), array->Data() + array->Length());
}

// Builds the expected bytes with the same writer the component uses. The tests thereby check which
// fields are sent and in what order, and leave the byte encoding to the codec tests.
std::vector<uint8_t> BlockOf(const std::function<void(Net::MessageWriter*)>& write)
{
    Net::MessageWriter* writer = Net::MessageWriter::New();
    write(writer);
    return ArrayBytes(writer->CopyBytes());
}

// Serialises a body and wraps it as a received message, so a handler decodes it as it would one
// from the network. The reader starts at the body, as no size or type header is written. The
// client tests pass null for the connection.
template <class Body>
Net::ReceivedMessage* AnimatorMessage(Body* body, Net::PeerConnection* connection)
{
    Net::MessageWriter* writer = Net::MessageWriter::New();
    body->WriteTo(writer);
    auto* message = static_cast<Net::ReceivedMessage*>(KavexObjectNew(gKavexClassSlot<Net::ReceivedMessage>));
    // References stored in a managed object go through the write barrier, so the garbage collector
    // learns of them.
    KavexGCWriteBarrier(&message->reader, Net::MessageReader::New(writer->CopyBytes()));
    KavexGCWriteBarrier(&message->conn, connection);
    return message;
}

// Gives the tests animated networked objects, a server with one ready and one unready watcher, and
// access to the recorded packets by message type. Tests drive the component by hand through
// SyncStep, FireTrigger or its static handlers, then look at what was sent and what the animators
// hold.
class NetworkAnimatorTest : public ReplicationServerTest
{
protected:
    void SetUp() override
    {
        ReplicationServerTest::SetUp();
        gSendInterval = 0.1f;
        // The client scene is static, so objects or a ready connection left from another test are
        // dropped before this one starts.
        Scene::Shutdown();
    }
    void TearDown() override
    {
        Scene::Shutdown();
        // Clients made by a test are stopped here, because whether one exists decides if an owning
        // client's trigger is sent. The base class is torn down last, after what was built on top
        // of it.
        Net::NetworkClientCore::StopAllClients();
        ReplicationServerTest::TearDown();
    }
    // A networked object with an Animator driven by its own controller and
    // the component aimed at it.
    Net::NetworkAnimator* NewAnimated(const char* name, std::initializer_list<Param> parameters = kFourKinds)
    {
        Net::NetworkIdentity* identity = NewNetworked(name, {"AnimatorUnderTest"});
        // The Animator is a native component, so it has to be added to the native object behind
        // the managed wrapper.
        auto* gameObject = static_cast<::GameObject*>(Scripting::GetCachedPtrFromScriptingWrapper(identity->gameObject()));
        auto* native = NewRegisteredObject<::Animator>();
        gameObject->AddComponentInternal(native);
        AnimatorController* controller = NewRegisteredObject<AnimatorController>();
        // Two states are filled in, and the tests find the animator in the first of them, whose
        // full path is "Base.Idle".
        NamedControllerFixture::Fill(*controller, parameters, {"Idle", "Run"}, nullptr);
        native->SetController(controller);
        auto* component = static_cast<Net::NetworkAnimator*>(BehaviourAt(identity, 0));
        // The component takes the managed wrapper of the animator. Setting a target also clears
        // the auto-send mask, so tests choose their bits after this helper returns.
        component->set_targetAnimator(reinterpret_cast<QuarnEngine::Animator*>(Scripting::ScriptingWrapperFor(native)));
        return component;
    }
    static QuarnEngine::Animator* AnimatorOf(Net::NetworkAnimator* component) { return component->get_targetAnimator(); }
    static QuarnEngine::GameObject* ObjectOf(Net::NetworkAnimator* component) { return GameObjectOf(component->identity()); }
    // A trigger is read through the bool getter and stays true here as long as no transition has
    // used it up.
    static bool TriggerSet(Net::NetworkAnimator* component, const char* name)
    {
        return AnimatorOf(component)->GetBool(ParamHash(name));
    }
    // The bodies of the recorded sends of one type, with their connections.
    static std::vector<std::pair<int32_t, std::vector<uint8_t>>> SentBodies(int16_t type)
    {
        std::vector<std::pair<int32_t, std::vector<uint8_t>>> bodies;
        // A packet may hold several messages, so each one is walked by its four-byte header: size,
        // then type, both low byte first. With a three-byte body at offset 0, the next header
        // starts at 4 + 3 = 7.
        for (const SentPacket& packet : RecordingTransport::sent)
            for (size_t at = 0; at + 4 <= packet.bytes.size();)
            {
                const size_t size = packet.bytes[at] | (packet.bytes[at + 1] << 8);
                if (int16_t(packet.bytes[at + 2] | (packet.bytes[at + 3] << 8)) == type)
                    bodies.push_back({packet.connection, std::vector<uint8_t>(packet.bytes.begin() + long(at + 4),
                                                                              packet.bytes.begin() + long(at + 4 + size))});
                // The size excludes the header, so both are added. The step is taken for other
                // message types too, or the walk would lose the message boundaries.
                at += 4 + size;
            }
        return bodies;
    }
    // Turns recorded bytes back into a body, the inverse of WriteTo. The bytes must be without
    // their header, as SentBodies returns them.
    template <class Body>
    static Body* Decoded(const std::vector<uint8_t>& bytes)
    {
        auto* body = Net::NewBody<Body>();
        body->ReadFrom(Net::MessageReader::New(ArrayOf(bytes)));
        return body;
    }
    // A server-owned object spawned on a listening server, watched by a
    // ready and an unready connection.
    Net::NetworkAnimator* SpawnedOnServer(bool ownerAuthority)
    {
        ListenWithoutHost();
        Net::NetworkAnimator* component = NewAnimated("walker");
        // The authority flag is set before the object is spawned, so spawning already sees the
        // final value.
        component->identity()->m_OwnerAuthority = ownerAuthority;
        Server::SpawnObject(ObjectOf(component));
        m_Ready = StoredConnection(1, true);
        m_Waiting = StoredConnection(2, false);
        component->identity()->AddWatcher(m_Ready);
        component->identity()->AddWatcher(m_Waiting);
        // Spawning and adding watchers may send packets of their own. They are dropped so that the
        // tests count just the animator's messages.
        RecordingTransport::sent.clear();
        return component;
    }

    // Both stay null until SpawnedOnServer has run, so a test that uses them must call it first.
    Net::PeerConnection* m_Ready = nullptr;
    Net::PeerConnection* m_Waiting = nullptr;
};
} // namespace

namespace
{
TEST_F(NetworkAnimatorTest, TheBlockHoldsAFloatAPackedNumberAndABoolAndTriggersWriteNothing)
{
    Net::NetworkAnimator* sender = NewAnimated("sender");
    AnimatorOf(sender)->SetFloat(ParamHash("Speed"), 1.5f);
    AnimatorOf(sender)->SetInteger(ParamHash("Count"), 300);
    AnimatorOf(sender)->SetBool(ParamHash("Grounded"), true);
    Net::MessageWriter* writer = Net::MessageWriter::New();
    // False asks for all parameters whatever their auto-send bits; none are set here.
    sender->WriteParameterValues(writer, false);
    Net::ByteArray* block = writer->CopyBytes();
    // The fields follow the parameter order without names, count or gap for Jump. The block is 7
    // bytes: four for the float, two for the packed 300 and one for the bool.
    EXPECT_EQ(ArrayBytes(block), BlockOf([](Net::MessageWriter* w) {
                  w->WriteFloat(1.5f);
                  w->WriteVarUInt32(300);
                  w->WriteBool(true);
              }));
    EXPECT_NE(sender->ParameterTrace(0), nullptr);
    // The trigger has no trace since it is not written, yet it keeps its index, so Grounded is
    // still found at 3.
    EXPECT_EQ(sender->ParameterTrace(1), nullptr);
    EXPECT_NE(sender->ParameterTrace(3), nullptr);

    Net::NetworkAnimator* receiver = NewAnimated("receiver");
    // Since the block does not describe itself, reading it works only on an animator with the same
    // parameters in the same order.
    receiver->ReadParameterValues(Net::MessageReader::New(block), false);
    EXPECT_FLOAT_EQ(AnimatorOf(receiver)->GetFloat(ParamHash("Speed")), 1.5f);
    EXPECT_EQ(AnimatorOf(receiver)->GetInteger(ParamHash("Count")), 300);
    EXPECT_TRUE(AnimatorOf(receiver)->GetBool(ParamHash("Grounded")));
}

TEST_F(NetworkAnimatorTest, AutoSendBitsPickTheParametersOfThePeriodicBlock)
{
    Net::NetworkAnimator* sender =
        NewAnimated("sender", {{"Speed", kAnimatorParameterFloat}, {"Count", kAnimatorParameterInt}, {"Grounded", kAnimatorParameterBool}});
    AnimatorOf(sender)->SetFloat(ParamHash("Speed"), 2.0f);
    AnimatorOf(sender)->SetInteger(ParamHash("Count"), 7);
    AnimatorOf(sender)->SetBool(ParamHash("Grounded"), true);
    sender->SetAutoSend(0, true);
    // The index wraps at the 32 bits of the mask: 34 - 32 = 2, so this selects Grounded.
    sender->SetAutoSend(34, true); // bit 2
    EXPECT_EQ(sender->m_AutoSendMask, 0b101u);
    EXPECT_TRUE(sender->IsAutoSend(2));
    Net::MessageWriter* writer = Net::MessageWriter::New();
    sender->WriteParameterValues(writer, true);
    // Bits 0 and 2 are set, so Count with its value of 7 is left out and nothing marks the gap.
    EXPECT_EQ(ArrayBytes(writer->CopyBytes()), BlockOf([](Net::MessageWriter* w) {
                  w->WriteFloat(2.0f);
                  w->WriteBool(true);
              }));
    sender->SetAutoSend(0, false);
    EXPECT_EQ(sender->m_AutoSendMask, 0b100u);
    // Assigning a target clears the mask even when it is the animator already in use, because the
    // bits belong to one animator's parameter list.
    sender->set_targetAnimator(AnimatorOf(sender));
    EXPECT_EQ(sender->m_AutoSendMask, 0u);
}

TEST_F(NetworkAnimatorTest, TheFirstStateGoesWithHashZeroAndALaterChangeWithItsHash)
{
    Net::NetworkAnimator* component = SpawnedOnServer(false);
    // The first step sends both a state (type 40) and a parameter message (type 41), with no wait
    // for the interval.
    component->SyncStep();
    ASSERT_EQ(SentBodies(40).size(), 1u);
    // Just connection 1 receives it; connection 2 also watches the object but is not ready.
    EXPECT_EQ(SentBodies(40)[0].first, 1);
    EXPECT_EQ(Decoded<Net::AnimatorStateBody>(SentBodies(40)[0].second)->stateHash, 0);
    EXPECT_EQ(SentBodies(41).size(), 1u);

    RecordingTransport::sent.clear();
    component->SyncStep(); // same state, parameters not yet due
    EXPECT_TRUE(RecordingTransport::sent.empty());

    // A step sends a state when the current hash differs from the last one. Changing the stored
    // value makes Idle look like a new state without running a transition.
    component->m_LastStateHash = 1; // as if another state had been sent
    component->SyncStep();
    ASSERT_EQ(SentBodies(40).size(), 1u);
    // With a state already on record, the message now carries the real hash of the current state
    // instead of 0.
    EXPECT_EQ(Decoded<Net::AnimatorStateBody>(SentBodies(40)[0].second)->stateHash, ParamHash("Base.Idle"));
}

TEST_F(NetworkAnimatorTest, ParametersGoOncePerIntervalAndNeverWhenItIsZero)
{
    Net::NetworkAnimator* component = SpawnedOnServer(false);
    component->SyncStep();
    EXPECT_EQ(SentBodies(41).size(), 1u);
    // 0.05 seconds is half the interval, so nothing is due. The next 0.1 brings the total to 0.15
    // and one more message goes out.
    m_Time += 0.05f;
    component->SyncStep();
    EXPECT_EQ(SentBodies(41).size(), 1u);
    m_Time += 0.1f;
    component->SyncStep();
    EXPECT_EQ(SentBodies(41).size(), 2u);

    // An interval of 0 switches the periodic parameters off and does not mean a send at every
    // step: even ten seconds later none is sent.
    gSendInterval = 0;
    RecordingTransport::sent.clear();
    m_Time += 10;
    component->SyncStep();
    EXPECT_TRUE(SentBodies(41).empty());
}

TEST_F(NetworkAnimatorTest, AServerOwnedTriggerReachesTheReadyObserversOnly)
{
    Net::NetworkAnimator* component = SpawnedOnServer(false);
    // The trigger is given by name here, while the message carries its hash.
    component->FireTrigger(KavexStringNew("Jump"));
    ASSERT_EQ(SentBodies(42).size(), 1u);
    EXPECT_EQ(SentBodies(42)[0].first, 1);
    EXPECT_EQ(Decoded<Net::AnimatorTriggerBody>(SentBodies(42)[0].second)->triggerHash, ParamHash("Jump"));
}

TEST_F(NetworkAnimatorTest, AnOwningClientsTriggerIsAppliedAndRelayedToEveryReadyObserverSenderIncluded)
{
    Net::NetworkAnimator* component = SpawnedOnServer(true);
    Net::PeerConnection* owner = StoredConnection(3, true);
    component->identity()->SetAuthorityOwner(owner);
    component->identity()->AddWatcher(owner);
    // Changing the owner and adding a watcher may send messages, so the record is emptied before
    // the trigger arrives.
    RecordingTransport::sent.clear();
    auto* trigger = Net::NewBody<Net::AnimatorTriggerBody>();
    trigger->objectId = component->get_objectId();
    trigger->triggerHash = ParamHash("Jump");
    // The message comes from the connection that owns the object. The server sets the trigger on
    // its own copy and then relays it.
    Net::NetworkAnimator::OnServerTriggerMessage(AnimatorMessage(trigger, owner));
    EXPECT_TRUE(TriggerSet(component, "Jump"));
    std::vector<int32_t> receivers;
    for (const auto& [connection, body] : SentBodies(42))
        receivers.push_back(connection);
    // The order of the relay is not part of the check, so the connection ids are sorted. 1 and the
    // sender 3 are ready; 2 is not.
    std::sort(receivers.begin(), receivers.end());
    EXPECT_EQ(receivers, (std::vector<int32_t>{1, 3}));
}

TEST_F(NetworkAnimatorTest, ServerHandlersApplyAndRelayParametersAndDropUnknownObjectsSilently)
{
    Net::NetworkAnimator* component = SpawnedOnServer(true);
    component->identity()->SetAuthorityOwner(m_Ready);
    Net::NetworkAnimator* source = NewAnimated("source");
    AnimatorOf(source)->SetInteger(ParamHash("Count"), 9);
    // The same bit is set on both components because the block does not say which parameters it
    // holds. With different masks the receiver would read the wrong fields.
    source->SetAutoSend(2, true);
    component->SetAutoSend(2, true);
    Net::MessageWriter* writer = Net::MessageWriter::New();
    source->WriteParameterValues(writer, true);
    auto* parameters = Net::NewBody<Net::AnimatorParametersBody>();
    parameters->objectId = component->get_objectId();
    KavexGCWriteBarrier(&parameters->parameters, writer->CopyBytes());
    Net::NetworkAnimator::OnServerParametersMessage(AnimatorMessage(parameters, m_Ready));
    EXPECT_EQ(AnimatorOf(component)->GetInteger(ParamHash("Count")), 9);
    // One relay goes out, to connection 1, which is both the sender and the one ready watcher.
    EXPECT_EQ(SentBodies(41).size(), 1u);

    RecordingTransport::sent.clear();
    ScopedLogCapture capture;
    // No object has the id 999. The same body is sent again with it, so the id is the one thing
    // that changes.
    parameters->objectId = Net::NetworkObjectId{999};
    Net::NetworkAnimator::OnServerParametersMessage(AnimatorMessage(parameters, m_Ready));
    auto* state = Net::NewBody<Net::AnimatorStateBody>();
    state->objectId = Net::NetworkObjectId{999};
    // The state body gets an empty block instead of a null reference.
    KavexGCWriteBarrier(&state->parameters, Net::MessageWriter::New()->CopyBytes());
    Net::NetworkAnimator::OnServerStateMessage(AnimatorMessage(state, m_Ready));
    EXPECT_TRUE(RecordingTransport::sent.empty());
    // An unknown object is no logged error on the server: the message is dropped with neither a
    // relay nor a log entry.
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(NetworkAnimatorTest, AClientAppliesAStateWithHashZeroAsParametersAndTriggersWhateverItsAuthority)
{
    Net::NetworkAnimator* sender = NewAnimated("sender");
    AnimatorOf(sender)->SetFloat(ParamHash("Speed"), 4.0f);
    Net::NetworkAnimator* copy = NewAnimated("copy");
    // The client handlers look the object up by id, so the copy must be registered under 12 before
    // a message for it arrives.
    Scene::RegisterLocalObject(Net::NetworkObjectId{12}, ObjectOf(copy));
    Net::MessageWriter* writer = Net::MessageWriter::New();
    sender->WriteParameterValues(writer, false);
    auto* state = Net::NewBody<Net::AnimatorStateBody>();
    state->objectId = Net::NetworkObjectId{12};
    state->stateHash = 0;
    KavexGCWriteBarrier(&state->parameters, writer->CopyBytes());
    ScopedLogCapture capture;
    Net::NetworkAnimator::OnClientStateMessage(AnimatorMessage(state, nullptr));
    EXPECT_FLOAT_EQ(AnimatorOf(copy)->GetFloat(ParamHash("Speed")), 4.0f);
    // Hash 0 names no state to play: Speed is applied and the animator stays in Idle.
    EXPECT_EQ(AnimatorOf(copy)->GetCurrentAnimatorStateInfo(0).m_FullPath, ParamHash("Base.Idle"));

    auto* trigger = Net::NewBody<Net::AnimatorTriggerBody>();
    trigger->objectId = Net::NetworkObjectId{12};
    trigger->triggerHash = ParamHash("Jump");
    Net::NetworkAnimator::OnClientTriggerMessage(AnimatorMessage(trigger, nullptr));
    EXPECT_TRUE(TriggerSet(copy, "Jump"));
    // No object is registered under 13, so the client ignores the trigger without logging.
    trigger->objectId = Net::NetworkObjectId{13};
    Net::NetworkAnimator::OnClientTriggerMessage(AnimatorMessage(trigger, nullptr));
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(NetworkAnimatorTest, AnOwningClientSendsItsTriggerAndStateToTheServerOnceAClientExists)
{
    Net::NetworkAnimator* component = NewAnimated("hero");
    // Both flags are needed for the client to act as owner: the object allows owner authority, and
    // this client holds it.
    component->identity()->m_OwnerAuthority = true;
    component->identity()->m_HasControl = true;
    Net::PeerConnection* server = ReadyConnection(5);
    Scene::SetReadyConnection(server);
    component->FireTrigger(ParamHash("Jump"));
    // A ready connection is not enough. Until a client exists, the trigger is not sent and not
    // kept for later, as the single message below shows.
    EXPECT_TRUE(SentBodies(42).empty());

    Net::NetworkClientCore::New();
    component->FireTrigger(ParamHash("Jump"));
    ASSERT_EQ(SentBodies(42).size(), 1u);
    EXPECT_EQ(SentBodies(42)[0].first, 5);
    EXPECT_FALSE(TriggerSet(component, "Jump")); // applied when the server relays it

    component->SyncStep();
    // For an object it owns, the client sends the state and the parameters itself, as the server
    // does for its own objects.
    EXPECT_EQ(SentBodies(40).size(), 1u);
    EXPECT_EQ(SentBodies(41).size(), 1u);
}

TEST_F(NetworkAnimatorTest, TheInitialStateCarriesTheStateAndEveryParameterAndLaterStatesNothing)
{
    Net::NetworkAnimator* sender = NewAnimated("sender");
    AnimatorOf(sender)->SetInteger(ParamHash("Count"), 5);
    Net::MessageWriter* writer = Net::MessageWriter::New();
    // A call that is not the initial one returns false and leaves the writer empty, so the next
    // call starts at offset 0.
    EXPECT_FALSE(sender->WriteInitialState(writer, false));
    EXPECT_TRUE(ArrayBytes(writer->CopyBytes()).empty());
    ASSERT_TRUE(sender->WriteInitialState(writer, true));
    Net::ByteArray* bytes = writer->CopyBytes();
    Net::MessageReader* reader = Net::MessageReader::New(bytes);
    // The state hash comes first, then the parameters. It is the real hash here, not the 0 of the
    // first state message sent by SyncStep.
    EXPECT_EQ(reader->ReadI32(), ParamHash("Base.Idle"));

    Net::NetworkAnimator* receiver = NewAnimated("receiver");
    // The bytes hold a full state, but the flag says this is not the initial one, so they are
    // ignored and Count stays 0.
    receiver->ReadInitialState(Net::MessageReader::New(bytes), false);
    EXPECT_EQ(AnimatorOf(receiver)->GetInteger(ParamHash("Count")), 0);
    // A new reader over the same bytes starts at the beginning again, so the same data is now
    // applied.
    receiver->ReadInitialState(Net::MessageReader::New(bytes), true);
    EXPECT_EQ(AnimatorOf(receiver)->GetInteger(ParamHash("Count")), 5);
}
} // namespace
