// The player connection as scripts and the engine's entry points call it,
// over a recording backend.
#include <vector>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "managed/CoreModule/CorePlayerConnection.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibText.h"
#include "tests/Runtime/Export/ExportTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace ExportTests
{
using QuarnEngine::Networking::PlayerConnection::PlayerMessage;

// Both logs are globals because the managed runtime calls the recording methods on objects the
// test doesn't otherwise inspect. SetUp empties them, and the Take helpers empty them again
// between steps.
std::vector<std::string> gConnectionBackendCalls;
std::vector<std::string> gConnectionCallbackCalls;

// A backend of a test's own: every call is written down.
struct RecordingConnectionBackend : KavexObject
{
    void Initialize() { gConnectionBackendCalls.push_back("Initialize"); }
    void DisconnectAll() { gConnectionBackendCalls.push_back("DisconnectAll"); }
    // A null array is written as length 0, so it reads the same as an empty one. Three bytes sent
    // to player 0 become "SendMessage 3 to 0".
    void SendMessage(System::Guid, KavexArrayOf<uint8_t>* data, int32_t playerId)
    {
        gConnectionBackendCalls.push_back("SendMessage " + std::to_string(data ? data->Length() : 0) + " to " + std::to_string(playerId));
    }
    void Poll() { gConnectionBackendCalls.push_back("Poll"); }
    void Register(System::Guid) { gConnectionBackendCalls.push_back("Register"); }
    void Unregister(System::Guid) { gConnectionBackendCalls.push_back("Unregister"); }
    // Answers without writing anything down, so asking for the connection state doesn't disturb
    // the expected call lists.
    bool IsConnected() { return true; }
};

// Callback targets: what each received.
struct ConnectionListener : KavexObject
{
    // Set by Callback right after creation. It leads each recorded line, so a test with several
    // listeners can tell which one ran and in what order.
    int32_t m_Tag;
    void OnMessage(PlayerMessage* message)
    {
        // Null data and an array are told apart: a message without a payload must arrive as "no
        // data", not as "0 bytes".
        gConnectionCallbackCalls.push_back("message " + std::to_string(m_Tag) + " from " + std::to_string(message->m_PlayerId) + " " +
                                           (message->m_Data ? std::to_string(message->m_Data->Length()) + " bytes" : "no data"));
    }
    void OnPlayer(int32_t playerId) { gConnectionCallbackCalls.push_back("player " + std::to_string(m_Tag) + ":" + std::to_string(playerId)); }
};
} // namespace ExportTests

// Registration lets the runtime create the type by name and find its methods. The interface has to
// be declared here too, since the managed code reaches the backend through
// IPlayerConnectionBackend.
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "RecordingConnectionBackend", ExportTests::RecordingConnectionBackend, KavexObject)
    kx.Implements<QuarnEngine::IPlayerConnectionBackend>();
    KX_METHOD(Initialize)
    KX_METHOD(DisconnectAll)
    KX_METHOD(SendMessage)
    KX_METHOD(Poll)
    KX_METHOD(Register)
    KX_METHOD(Unregister)
    KX_METHOD(IsConnected)
KX_END()

KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "ConnectionListener", ExportTests::ConnectionListener, KavexObject)
    KX_METHOD(OnMessage)
    KX_METHOD(OnPlayer)
KX_END()

namespace ExportTests
{
namespace
{
namespace Connection = QuarnEngine::Networking::PlayerConnection;

const char kConnectionNamespace[] = "QuarnEngine.Networking.PlayerConnection";

// Fills the sixteen bytes with consecutive values: seed 1 gives 1 to 16, seed 40 gives 40 to 55.
// Consecutive bytes can't all be zero, so the result is never the empty id that Register and Send
// refuse. Seeds 1, 3, 40 and 90 give different ids.
System::Guid ConnectionMessageId(uint8_t seed)
{
    System::Guid id{};
    for (uint8_t i = 0; i < 16; ++i)
        id.m_Bytes[i] = uint8_t(seed + i);
    return id;
}

// Every test starts with a recording backend and no instance. Call and CallEntry drive the managed
// class, and what follows is read from the two logs or directly from the instance's lists.
class PlayerConnectionApiTest : public ExportTest
{
protected:
    // The backend is in place before anything asks for the instance, so the Initialize call made
    // while creating it is recorded too. Clearing s_Instance makes each test build its own
    // instance instead of finding one from an earlier test.
    void SetUp() override
    {
        ExportTest::SetUp();
        gConnectionBackendCalls.clear();
        gConnectionCallbackCalls.clear();
        m_Recording = KavexObjectNew(ExportTestClass("RecordingConnectionBackend"));
        SetStatic("backend", m_Recording);
        SetStatic("s_Instance", nullptr);
    }
    // Static fields outlive a test. They are cleared while the runtime set up by the base class is
    // still there, so no later test finds this backend or instance.
    void TearDown() override
    {
        SetStatic("backend", nullptr);
        SetStatic("s_Instance", nullptr);
        ExportTest::TearDown();
    }

    static KavexClass* ConnectionClass() { return CoreModuleClass("PlayerConnection", kConnectionNamespace); }
    // Finds the static field by name and writes straight to its storage, so no managed accessor
    // runs. Null is a valid value: it empties the field.
    static void SetStatic(const char* name, KavexObject* value)
    {
        *static_cast<KavexObject**>(KavexFieldGetStaticAddress(KavexClassGetFieldFromName(ConnectionClass(), name))) = value;
    }
    // Goes through the managed getter, which makes the instance when there is none. The first call
    // in a test can therefore add "Initialize" to the backend log.
    static Connection::PlayerConnection* Instance()
    {
        return static_cast<Connection::PlayerConnection*>(CallManaged(ManagedMethod(ConnectionClass(), "get_instance", 0), nullptr).value);
    }
    // Calls an instance method, choosing the overload by the number of arguments. Instance() is
    // evaluated for each call, so a missing instance is created before the method runs.
    static ManagedCallResult Call(const char* method, std::initializer_list<void*> arguments)
    {
        return CallManaged(ManagedMethod(ConnectionClass(), method, int32_t(arguments.size())), Instance(), arguments);
    }
    // The same lookup with a null target, for the static methods through which the engine enters
    // the class. Unlike Call, it does not create the instance itself.
    static ManagedCallResult CallEntry(const char* method, std::initializer_list<void*> arguments)
    {
        return CallManaged(ManagedMethod(ConnectionClass(), method, int32_t(arguments.size())), nullptr, arguments);
    }

    // Makes a new listener and binds a delegate to its one-parameter method. Two calls with the
    // same tag still give different targets, so a test that wants to unregister a callback has to
    // keep the delegate it registered.
    static System::Delegate* Callback(KavexClass* delegateClass, const char* method, int32_t tag)
    {
        KavexClass* listenerClass = ExportTestClass("ConnectionListener");
        auto* listener = static_cast<ConnectionListener*>(KavexObjectNew(listenerClass));
        listener->m_Tag = tag;
        return CorlibDelegateCreate(delegateClass, listener, ManagedMethod(listenerClass, method, 1));
    }
    static System::Delegate* MessageCallback(int32_t tag)
    {
        return Callback(gKavexClassSlot<Connection::PlayerMessageCallback>, "OnMessage", tag);
    }
    static System::Delegate* PlayerCallback(int32_t tag) { return Callback(gKavexClassSlot<Connection::PlayerIdCallback>, "OnPlayer", tag); }

    // The subscriber counts by message id, in list order.
    static std::vector<int32_t> SubscriberCounts()
    {
        // Walks m_Size entries instead of the length of m_Items, because a list's backing array
        // can be longer than its used part.
        std::vector<int32_t> counts;
        Connection::ObjectList* list = Instance()->m_Subscriptions->m_Subscriptions;
        for (int32_t i = 0; i < list->m_Size; ++i)
            counts.push_back(static_cast<Connection::MessageSubscription*>((*list->m_Items)[i])->m_SubscriberCount);
        return counts;
    }
    // Hands over the log and leaves it empty, so each expectation sees only the calls made since
    // the previous take.
    static std::vector<std::string> TakeBackendCalls() { return std::exchange(gConnectionBackendCalls, {}); }
    static std::vector<std::string> TakeCallbackCalls() { return std::exchange(gConnectionCallbackCalls, {}); }

    // The object placed in the static backend field for the length of the test.
    KavexObject* m_Recording = nullptr;
};

using Calls = std::vector<std::string>;

// Follows one id through its life: the backend is told on the step from no subscribers to one and
// on the step back to none, and not in between.
TEST_F(PlayerConnectionApiTest, TheBackendHearsOfAnIdWithItsFirstCallbackAndAfterItsLast)
{
    System::Guid id = ConnectionMessageId(1);
    System::Delegate* first = MessageCallback(1);
    System::Delegate* second = MessageCallback(2);
    Instance();
    TakeBackendCalls(); // what making the instance caused
    // An empty exception name means that nothing was raised. The first Register creates the
    // subscription with count 1 and tells the backend; the second only raises the count to 2.
    EXPECT_EQ(Call("Register", {&id, first}).exception, "");
    EXPECT_EQ(Call("Register", {&id, second}).exception, "");
    EXPECT_EQ(TakeBackendCalls(), Calls{"Register"});
    EXPECT_EQ(SubscriberCounts(), std::vector<int32_t>{2});

    // The count drops from 2 to 1, which the backend must not hear about: the other callback still
    // needs the id.
    Call("Unregister", {&id, first});
    EXPECT_EQ(TakeBackendCalls(), Calls{});
    EXPECT_EQ(SubscriberCounts(), std::vector<int32_t>{1});
    // The count drops from 1 to 0, so the entry leaves the list and the backend is told once.
    Call("Unregister", {&id, second});
    EXPECT_EQ(TakeBackendCalls(), Calls{"Unregister"});
    EXPECT_TRUE(SubscriberCounts().empty());

    // An id nobody subscribed still reaches the backend.
    Call("Unregister", {&id, first});
    EXPECT_EQ(TakeBackendCalls(), Calls{"Unregister"});

    // A callback never registered still counts down, and takes the subscription with it.
    Call("Register", {&id, first});
    // The count goes from 1 to 0 although a different delegate was registered: counting does not
    // check that the callback was known.
    Call("Unregister", {&id, second});
    EXPECT_EQ(TakeBackendCalls(), (Calls{"Register", "Unregister"}));
    EXPECT_TRUE(SubscriberCounts().empty());

    // The empty id: refused before anything changes.
    System::Guid empty{};
    // The list is empty at this point, so a refused Register that had already added an entry would
    // show up in SubscriberCounts below.
    EXPECT_EQ(Call("Register", {&empty, first}).exception, "ArgumentException");
    EXPECT_EQ(Call("Send", {&empty, nullptr}).exception, "ArgumentException");
    int32_t timeout = 10;
    EXPECT_EQ(Call("WaitForMessage", {&empty, &timeout}).exception, "ArgumentException");
    EXPECT_EQ(TakeBackendCalls(), Calls{});
    EXPECT_TRUE(SubscriberCounts().empty());

    auto* bytes = static_cast<KavexArrayOf<uint8_t>*>(KavexArrayNew(gKavexClassSlot<uint8_t>, 3));
    // Send takes no player, and the backend receives player id 0 with the three bytes.
    EXPECT_EQ(Call("Send", {&id, bytes}).exception, "");
    Call("DisconnectAll", {});
    EXPECT_EQ(TakeBackendCalls(), (Calls{"SendMessage 3 to 0", "DisconnectAll"}));
    EXPECT_TRUE(Unboxed<bool>(Call("get_isConnected", {})));
}

TEST_F(PlayerConnectionApiTest, ConnectedPlayersAreReplayedToNewListeners)
{
    // The players connect before any listener exists, so these calls only fill the connected list
    // and nothing is recorded.
    for (int32_t player : {1, 2})
        EXPECT_EQ(CallEntry("ConnectedCallbackInternal", {&player}).exception, "");
    EXPECT_EQ(Call("AddConnectedListener", {PlayerCallback(7)}).exception, "");
    // The new listener is called at once for each known player, in the order they connected.
    EXPECT_EQ(TakeCallbackCalls(), (Calls{"player 7:1", "player 7:2"}));
    int32_t third = 3;
    // With the listener in place the callback comes from the connection itself, and players 1 and
    // 2 are not replayed a second time.
    CallEntry("ConnectedCallbackInternal", {&third});
    EXPECT_EQ(TakeCallbackCalls(), Calls{"player 7:3"});

    // Disconnects reach their listeners whether or not the player was connected.
    Call("AddDisconnectedListener", {PlayerCallback(8)});
    // Player 5 never connected. Its disconnect is still reported, but there is nothing to take out
    // of the list.
    int32_t stranger = 5;
    int32_t first = 1;
    CallEntry("DisconnectedCallback", {&stranger});
    CallEntry("DisconnectedCallback", {&first});
    EXPECT_EQ(TakeCallbackCalls(), (Calls{"player 8:5", "player 8:1"}));
    // Players 1, 2 and 3 had connected; removing 1 leaves 2 and 3 with their order kept.
    Connection::IntList* players = Instance()->m_ConnectedPlayers;
    ASSERT_EQ(players->m_Size, 2);
    EXPECT_EQ((*players->m_Items)[0], 2);
    EXPECT_EQ((*players->m_Items)[1], 3);

    EXPECT_EQ(Call("AddConnectedListener", {nullptr}).exception, "NullReferenceException");
}

TEST_F(PlayerConnectionApiTest, DeliveredMessagesReachEverySubscriberOrLogOnce)
{
    System::Guid id = ConnectionMessageId(40);
    Call("Register", {&id, MessageCallback(1)});
    Call("Register", {&id, MessageCallback(2)});
    // The engine's entry point takes the message id as text, so the Guid is converted before the
    // call.
    KavexString* idText = CorlibGuidToString(id);
    const uint8_t payload[] = {9, 8, 7, 6};
    // The pointer is the same in both cases and only the size differs: size 0 gives null data even
    // though the pointer is valid, and size 4 gives a four-byte array.
    const struct
    {
        const void* data;
        uint64_t size;
        Calls expected;
    } cases[] = {
        {payload, 0, {"message 1 from 4 no data", "message 2 from 4 no data"}},
        {payload, 4, {"message 1 from 4 4 bytes", "message 2 from 4 4 bytes"}},
    };
    for (const auto& c : cases)
    {
        // Arguments are passed by address, so each needs a writable local of its exact type. For
        // the data pointer that means the address of a pointer, not the address of the bytes.
        void* data = const_cast<void*>(c.data);
        uint64_t size = c.size;
        uint64_t player = 4;
        EXPECT_EQ(CallEntry("MessageCallbackInternal", {&data, &size, &player, idText}).exception, "");
        EXPECT_EQ(TakeCallbackCalls(), c.expected);
    }

    ScopedLogCapture capture;
    System::Guid other = ConnectionMessageId(90);
    void* data = const_cast<uint8_t*>(payload);
    uint64_t size = 1;
    uint64_t player = 2;
    // Nobody subscribed to this id, so no callback runs and exactly one log entry names the id.
    EXPECT_EQ(CallEntry("MessageCallbackInternal", {&data, &size, &player, CorlibGuidToString(other)}).exception, "");
    EXPECT_TRUE(TakeCallbackCalls().empty());
    ASSERT_EQ(capture.Count(), 1u);
    // TextOfManaged reads a call result, so the id's string is wrapped in one to get its text.
    const std::string otherText = TextOfManaged(ManagedCallResult{CorlibGuidToString(other), "", ""});
    EXPECT_NE(capture.Entry(0).message.find(otherText), std::string::npos) << capture.Entry(0).message;

    EXPECT_EQ(CallEntry("MessageCallbackInternal", {&data, &size, &player, KavexStringNew("not a guid")}).exception, "FormatException");
    // The largest 64-bit size can't become an array length. It raises before any subscriber runs,
    // even though idText does have two.
    uint64_t huge = ~uint64_t(0);
    EXPECT_EQ(CallEntry("MessageCallbackInternal", {&data, &huge, &player, idText}).exception, "OverflowException");
    EXPECT_TRUE(TakeCallbackCalls().empty());
}

TEST_F(PlayerConnectionApiTest, OneHiddenInstanceMadeAgainAfterItIsDestroyed)
{
    ScopedLogCapture quiet;
    Connection::PlayerConnection* first = Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(quiet.Count(), 0u) << "made by CreateInstance, so no warning about new";
    EXPECT_EQ(Instance(), first);
    // The managed object wraps a native one. The hide flags live on the native side, so they are
    // checked there.
    Object* native = Scripting::GetCachedPtrFromScriptingWrapper(first);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetHideFlags(), uint32_t(Connection::kPlayerConnectionHideFlags));
    EXPECT_TRUE(first->m_Initialized);
    // The instance was asked for twice and Initialize was recorded once. Nothing had to be taken
    // out first, since SetUp cleared the log.
    EXPECT_EQ(TakeBackendCalls(), Calls{"Initialize"});
    // Enabling again does not initialise again.
    CallManaged(ManagedMethod(ConnectionClass(), "OnEnable", 0), first);
    EXPECT_EQ(TakeBackendCalls(), Calls{});

    // Only the native object is destroyed; the static field is not touched. The getter must notice
    // that its instance is no longer alive and make another.
    DestroySingleObject(native);
    Connection::PlayerConnection* second = Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // A set native pointer shows that the second wrapper has a live object behind it.
    EXPECT_NE(second->m_CachedPtr, nullptr);
    EXPECT_EQ(TakeBackendCalls(), Calls{"Initialize"});
}

TEST_F(PlayerConnectionApiTest, WaitingPollsUntilTheTimeoutAndTheInertBackendDoesNothing)
{
    System::Guid id = ConnectionMessageId(3);
    Instance();
    // Drops the Initialize recorded while the instance was made, so the lists below hold only what
    // waiting causes.
    TakeBackendCalls();
    // With a timeout of 0 the wait registers and unregisters its own callback but never polls.
    int32_t none = 0;
    const ManagedCallResult immediate = Call("WaitForMessage", {&id, &none});
    EXPECT_FALSE(Unboxed<bool>(immediate));
    EXPECT_EQ(TakeBackendCalls(), (Calls{"Register", "Unregister"}));

    int32_t brief = 2;
    EXPECT_FALSE(Unboxed<bool>(Call("WaitForMessage", {&id, &brief})));
    // The number of polls in two milliseconds depends on the machine. Only the first two calls and
    // the last one are fixed, so the exact list isn't compared.
    const Calls polled = TakeBackendCalls();
    // At least three entries are needed before the indexed reads below: Register, one Poll and
    // Unregister.
    ASSERT_GE(polled.size(), 3u);
    EXPECT_EQ(polled.front(), "Register");
    EXPECT_EQ(polled[1], "Poll");
    EXPECT_EQ(polled.back(), "Unregister");
    // The wait's own subscription is gone even though it ended by running out of time.
    EXPECT_TRUE(SubscriberCounts().empty());

    // The player's own backend: never connected, sends nothing, raises nothing.
    SetStatic("backend", nullptr);
    EXPECT_FALSE(Unboxed<bool>(Call("get_isConnected", {})));
    EXPECT_EQ(Call("Send", {&id, nullptr}).exception, "");
    EXPECT_EQ(Call("Register", {&id, MessageCallback(1)}).exception, "");
}
} // namespace
} // namespace ExportTests
