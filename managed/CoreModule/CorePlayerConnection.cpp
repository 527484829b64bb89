// The player connection of scripts: subscriptions by message id kept in
// managed code, the connected players, and the one instance. The native side
// is reached only through the backend interface.
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include "managed/CoreModule/CorePlayerConnection.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibText.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine;
using namespace QuarnEngine::Networking::PlayerConnection;

namespace
{
// Lets scripts exchange messages with connected players, keeping subscriptions and listeners in
// managed objects and passing requests to a backend by method name. PlayerConnection is the entry
// point; it owns the list of connected player ids and a PlayerConnectionSubscriptions record with
// one counted subscription per message id. Outgoing requests go through CallBackend. Incoming ones
// arrive at three static callbacks, which fetch the instance and raise the matching events. The
// backend is told of an id when its first subscription is made and again when none is left.
IPlayerConnectionBackend* gBackend = nullptr; // nothing in the player sets it
// May still point to an object whose native side is gone, so it is read through get_instance,
// which checks for that.
PlayerConnection* gInstance = nullptr;

const char kNoSubscriberText[] = "No actions found for messageId: ";

// Allocates and does not run a constructor, so a type that needs setup has its ctor() called by
// the caller, as NewEvent and NewSubscription do. A failed allocation raises, which spares callers
// a null check.
template <class T>
T* NewManaged()
{
    auto* object = static_cast<T*>(KavexObjectNew(gKavexClassSlot<T>));
    if (!object)
        CorlibRaise("InvalidOperationException", "Out of memory making a player connection record");
    return object;
}

bool IsEmptyId(const System::Guid& id)
{
    static const System::Guid kEmpty{};
    return memcmp(&id, &kEmpty, sizeof(id)) == 0;
}

bool SameId(const System::Guid& a, const System::Guid& b)
{
    return memcmp(&a, &b, sizeof(a)) == 0;
}

// ---- The backend: the installed one, else a fresh inert one per use ----
KavexObject* CallBackend(const char* name, int32_t parameterCount, void** arguments)
{
    IPlayerConnectionBackend* backend = gBackend;
    if (!backend)
    {
        KavexObject* made = NewManaged<PlayerConnectionInternal>();
        KavexObject* exception = nullptr;
        // The constructor's exception comes back through the pointer instead of being raised, so
        // it has to be raised again here; otherwise the call would go on with a half-built
        // backend.
        KavexRuntimeObjectInit(made, &exception);
        if (exception)
            KavexRaiseException(exception);
        backend = static_cast<IPlayerConnectionBackend*>(made);
    }
    // The method is found on the interface and then resolved for the backend's own class, so any
    // implementation can be installed as long as it has the interface's method names and parameter
    // counts.
    KavexMethod* declared = CoreFindDeclaredMethod(gKavexClassSlot<IPlayerConnectionBackend>, name, parameterCount);
    KavexMethod* method = KavexObjectGetVirtualMethod(backend, declared);
    if (!method)
        CorlibRaise("MissingMethodException", name);
    return CoreInvokeOrRaise(method, backend, arguments);
}

void BackendWithId(const char* name, System::Guid id)
{
    // The id is a by-value parameter of this function, so its address stays good for the whole
    // call.
    void* arguments[] = {&id};
    CallBackend(name, 1, arguments);
}

// ---- Events ----
// The two event classes have nothing of their own: their constructor is the
// generic class's.
template <class Event>
struct ClosedEventMembers : Event
{
    void ctor()
    {
        // Being in a template, this static exists once per event class, each with its own generic
        // parent. The search must start at the parent: the event's own .ctor is registered to this
        // very body, and calling it would recurse without end.
        static KavexMethod* const base = CoreFindDeclaredMethod(KavexClassGetParent(gKavexClassSlot<Event>), ".ctor", 0);
        CoreInvokeOrRaise(base, this, nullptr);
    }
};

template <class Event>
Event* NewEvent()
{
    auto* event = static_cast<ClosedEventMembers<Event>*>(NewManaged<Event>());
    event->ctor();
    return event;
}

// ---- Records ----
struct PlayerMessageMembers : PlayerMessage
{
    void ctor() {}
};

// The id is kept as text and parsed at every read. NewSubscription runs the constructor and then
// set_messageId, so a record it puts out has both an event and an id.
struct MessageSubscriptionMembers : MessageSubscription
{
    void ctor() { KavexGCWriteBarrier(&m_MessageEvent, NewEvent<PlayerMessageEvent>()); }
    System::Guid get_messageId() { return CorlibGuidParse(m_MessageIdText); }
    void set_messageId(System::Guid id) { KavexGCWriteBarrier(&m_MessageIdText, CorlibGuidToString(id)); }
};

MessageSubscription* NewSubscription(const System::Guid& id)
{
    auto* subscription = static_cast<MessageSubscriptionMembers*>(NewManaged<MessageSubscription>());
    subscription->ctor();
    subscription->set_messageId(id);
    return subscription;
}

// Compares parsed ids and not their texts, so the spelling of the stored text, such as its letter
// case, does not matter.
bool Matches(KavexObject* item, const System::Guid& id)
{
    return SameId(static_cast<MessageSubscriptionMembers*>(item)->get_messageId(), id);
}

struct PlayerConnectionSubscriptionsMembers : PlayerConnectionSubscriptions
{
    // The other methods use these three objects without a null check, so this has to run before
    // them.
    void ctor()
    {
        KavexGCWriteBarrier(&m_Subscriptions, NewManaged<ObjectList>());
        KavexGCWriteBarrier(&m_Connected, NewEvent<PlayerIdEvent>());
        KavexGCWriteBarrier(&m_Disconnected, NewEvent<PlayerIdEvent>());
    }

    // Stops at the first hit and so does not notice duplicates; SingleMatching goes through the
    // whole list to find them.
    bool AnyMatching(const System::Guid& id)
    {
        for (int32_t i = 0; i < m_Subscriptions->get_Count(); ++i)
            if (Matches(m_Subscriptions->get_Item(i), id))
                return true;
        return false;
    }

    // The one subscription of the id, or -1; two or more are a broken list.
    int32_t SingleMatching(const System::Guid& id)
    {
        int32_t found = -1;
        for (int32_t i = 0; i < m_Subscriptions->get_Count(); ++i)
        {
            if (!Matches(m_Subscriptions->get_Item(i), id))
                continue;
            // Two records for one id would split its subscriber count and its listeners, so
            // neither could be chosen correctly.
            if (found >= 0)
                CorlibRaise("InvalidOperationException", "Sequence contains more than one matching element");
            found = i;
        }
        return found;
    }

    // Counts the subscriber and hands back the event, leaving the caller to add the listener, as
    // Register does. The first call for an id makes a record with count 1; a second call finds
    // that record and raises the count to 2.
    PlayerMessageEvent* AddSubscription(System::Guid id)
    {
        const int32_t index = SingleMatching(id);
        MessageSubscription* subscription;
        if (index >= 0)
            subscription = static_cast<MessageSubscription*>(m_Subscriptions->get_Item(index));
        else
        {
            subscription = NewSubscription(id);
            m_Subscriptions->Add(subscription);
        }
        ++subscription->m_SubscriberCount;
        return subscription->m_MessageEvent;
    }

    // Undoes one AddSubscription and its listener. With two callbacks on an id, the first removal
    // leaves the count at 1 and keeps the record; the second brings it to 0 and drops the record.
    // An id without a record is ignored.
    void RemoveCallback(System::Guid id, PlayerMessageCallback* callback)
    {
        const int32_t index = SingleMatching(id);
        if (index < 0)
            return;
        auto* subscription = static_cast<MessageSubscription*>(m_Subscriptions->get_Item(index));
        --subscription->m_SubscriberCount;
        subscription->m_MessageEvent->RemoveListener(callback);
        if (subscription->m_SubscriberCount <= 0)
            m_Subscriptions->RemoveAt(index);
    }

    // The subscriptions matching when the message arrives get it, even when a
    // callback changes the list.
    void DeliverMessage(System::Guid id, ByteArray* data, int32_t playerId)
    {
        // Sized for the whole list because the number of matches is not known yet. The tail may
        // stay empty, so the delivery loop is bounded by the match count and not by the array's
        // length.
        const int32_t count = m_Subscriptions->get_Count();
        auto* matching = static_cast<KavexArrayOf<KavexObject*>*>(KavexArrayNew(gKavexClassSlot<KavexObject>, uintptr_t(count)));
        if (!matching)
            CorlibRaise("InvalidOperationException", "Out of memory delivering a player connection message");
        int32_t matches = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            KavexObject* item = m_Subscriptions->get_Item(i);
            if (Matches(item, id))
                KavexGCWriteBarrier(&(*matching)[matches++], item);
        }
        // A message nobody subscribed to is logged as an error and dropped; nothing is raised to
        // the caller.
        if (matches == 0)
        {
            const KavexString* idText = CorlibGuidToString(id);
            // The - 1 leaves out the literal's terminating zero, which would otherwise end up in
            // the middle of the text, before the id.
            std::u16string text(std::begin(kNoSubscriberText), std::end(kNoSubscriberText) - 1);
            text.append(idText->m_Chars, size_t(idText->m_Length));
            DebugLogError(KavexStringNewUTF16(text.data(), int32_t(text.size())));
            return;
        }
        // One message object goes to all recipients, so a change that one listener makes to it is
        // seen by the next.
        PlayerMessage* message = NewManaged<PlayerMessage>();
        message->m_PlayerId = playerId;
        KavexGCWriteBarrier(&message->m_Data, data);
        for (int32_t i = 0; i < matches; ++i)
            static_cast<MessageSubscription*>((*matching)[i])->m_MessageEvent->Invoke(message);
    }
};

// WaitForMessage's callback target: it only notes that a message came.
struct MessageReceivedFlag : KavexObject
{
    bool m_Received;
};
struct MessageReceivedFlagMembers : MessageReceivedFlag
{
    void OnMessage(PlayerMessage*) { m_Received = true; }
};

struct PlayerConnectionMembers : PlayerConnection
{
    void ctor()
    {
        // The managed records are in place before the native object is requested, so whatever that
        // step calls back into finds them ready.
        auto* subscriptions = static_cast<PlayerConnectionSubscriptionsMembers*>(NewManaged<PlayerConnectionSubscriptions>());
        subscriptions->ctor();
        KavexGCWriteBarrier(&m_Subscriptions, static_cast<PlayerConnectionSubscriptions*>(subscriptions));
        KavexGCWriteBarrier(&m_ConnectedPlayers, NewManaged<IntList>());
        static const KavexInternalCallSite<void(ScriptableObject*)> site(&gKavexClassSlot<ScriptableObject>, "CreateScriptableObject", 1);
        site(this);
    }

    // The methods live in the Members type, which adds no fields, so the stored record can be
    // viewed as one.
    PlayerConnectionSubscriptionsMembers& Subscriptions() { return *static_cast<PlayerConnectionSubscriptionsMembers*>(m_Subscriptions); }

    static PlayerConnection* get_instance()
    {
        // A destroyed instance still has its managed object but no native pointer. It counts as
        // absent and is replaced by a new one, which starts without the old one's subscriptions
        // and player list.
        if (gInstance && gInstance->m_CachedPtr)
            return gInstance;
        void* arguments[] = {KavexClassGetSystemType(gKavexClassSlot<PlayerConnection>)};
        // CreateInstance is static, hence the null target; the class to make is passed as its
        // System.Type argument.
        KavexMethod* createInstance = CoreFindDeclaredMethod(gKavexClassSlot<ScriptableObject>, "CreateInstance", 1);
        auto* made = static_cast<PlayerConnection*>(CoreInvokeOrRaise(createInstance, nullptr, arguments));
        KavexGCWriteBarrier(&gInstance, made);
        if (!made)
            CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object.");
        // Set once, right after creation, so a replacement instance gets the same flags as the
        // first.
        static const KavexInternalCallSite<void(Object*, int32_t)> setHideFlags(&gKavexClassSlot<Object>, "set_hideFlags", 1);
        setHideFlags(made, kPlayerConnectionHideFlags);
        return made;
    }
    static PlayerConnectionMembers& Instance() { return *static_cast<PlayerConnectionMembers*>(get_instance()); }

    bool get_isConnected()
    {
        // The bool comes back boxed; an empty answer counts as not connected.
        KavexObject* connected = CallBackend("IsConnected", 0, nullptr);
        return connected && *static_cast<const bool*>(KavexObjectUnbox(connected));
    }

    void OnEnable()
    {
        if (m_Initialized)
            return;
        // Set before the call, so an OnEnable that happens while Initialize is still running
        // returns at once and does not initialize twice.
        m_Initialized = true;
        CallBackend("Initialize", 0, nullptr);
    }

    void Register(System::Guid messageId, PlayerMessageCallback* callback)
    {
        if (IsEmptyId(messageId))
            RaiseEmptyId("messageId");
        // The question must come before AddSubscription, which makes the id match; asked
        // afterwards, the answer would be yes every time and the backend would not hear of the id.
        // A second callback for the same id therefore causes no second backend call.
        if (!Subscriptions().AnyMatching(messageId))
            BackendWithId("Register", messageId);
        Subscriptions().AddSubscription(messageId)->AddListener(callback);
    }

    void Unregister(System::Guid messageId, PlayerMessageCallback* callback)
    {
        // The removal comes first so that the check sees what is left. While another callback
        // still holds the id, the backend stays registered; when the last one goes, it is told.
        Subscriptions().RemoveCallback(messageId, callback);
        if (!Subscriptions().AnyMatching(messageId))
            BackendWithId("Unregister", messageId);
    }

    void AddConnectedListener(PlayerIdCallback* callback)
    {
        // Players already connected are reported to the new callback straight away: with 3 and 7
        // in the list it is called with 3, then with 7, and is then added for later arrivals. The
        // count is read anew on each turn because the callback may change the list.
        for (int32_t i = 0; i < m_ConnectedPlayers->get_Count(); ++i)
        {
            if (!callback)
                CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object.");
            int32_t playerId = m_ConnectedPlayers->get_Item(i);
            void* arguments[] = {&playerId};
            CorlibDelegateInvoke(callback, arguments);
        }
        m_Subscriptions->m_Connected->AddListener(callback);
    }

    void AddDisconnectedListener(PlayerIdCallback* callback) { m_Subscriptions->m_Disconnected->AddListener(callback); }

    void Send(System::Guid messageId, ByteArray* data)
    {
        if (IsEmptyId(messageId))
            RaiseEmptyId("messageId");
        // The caller chooses just the id and the data; the third argument of SendMessage is fixed
        // at 0. It needs a variable because value types are passed by address.
        int32_t playerId = 0;
        void* arguments[] = {&messageId, data, &playerId};
        CallBackend("SendMessage", 3, arguments);
    }

    // Polls without sleeping until a message of the id came or the time is up.
    bool WaitForMessage(System::Guid messageId, int32_t timeout)
    {
        // The delegate needs a managed target, so the result lives in a small object which both
        // the callback and the loop below can reach.
        auto* flag = static_cast<MessageReceivedFlag*>(NewManaged<MessageReceivedFlag>());
        KavexMethod* onMessage = CoreFindDeclaredMethod(gKavexClassSlot<MessageReceivedFlag>, "OnMessage", 1);
        auto* callback =
            static_cast<PlayerMessageCallback*>(CorlibDelegateCreate(gKavexClassSlot<PlayerMessageCallback>, flag, onMessage));
        // A DateTime keeps its ticks in the low 62 bits and its kind in the top two, so the kind
        // is masked off before subtracting.
        const uint64_t kTicksMask = (uint64_t(1) << 62) - 1;
        // Taken before Register, so the time spent registering counts towards the timeout.
        const uint64_t start = CorlibDateTimeNow().m_DateData & kTicksMask;
        Register(messageId, callback);
        const auto elapsedMilliseconds = [&] {
            const uint64_t now = CorlibDateTimeNow().m_DateData & kTicksMask;
            // A tick is 100 nanoseconds, so 10000 of them make a millisecond: a difference of
            // 25000 ticks is 2.5. The difference is read as signed, so a clock that was set back
            // gives a negative number and not a huge one.
            return double(int64_t(now - start)) / 10000.0;
        };
        // The time is tested first, so a timeout of 0 or less returns without a single poll.
        // Messages for other ids that arrive during the polling still go to their own subscribers.
        while (elapsedMilliseconds() < double(timeout) && !flag->m_Received)
            CallBackend("Poll", 0, nullptr);
        // Takes back the registration made above, so the id's count is as it was and the temporary
        // callback is not called again.
        Unregister(messageId, callback);
        return flag->m_Received;
    }

    void DisconnectAll() { CallBackend("DisconnectAll", 0, nullptr); }

    // The id is listed before the event is raised, so a listener that looks at the connection
    // already finds the player there. An AddConnectedListener call made from such a listener
    // reports this player too.
    static void ConnectedCallbackInternal(int32_t playerId)
    {
        PlayerConnectionMembers& connection = Instance();
        connection.m_ConnectedPlayers->Add(playerId);
        connection.m_Subscriptions->m_Connected->Invoke(playerId);
    }

    // Removes the first entry with the id, and leaves the loop because RemoveAt shifts the later
    // ones. The event is raised even when the id was not in the list.
    static void DisconnectedCallback(int32_t playerId)
    {
        PlayerConnectionMembers& connection = Instance();
        IntList* players = connection.m_ConnectedPlayers;
        for (int32_t i = 0; i < players->get_Count(); ++i)
        {
            if (players->get_Item(i) == playerId)
            {
                players->RemoveAt(i);
                break;
            }
        }
        connection.m_Subscriptions->m_Disconnected->Invoke(playerId);
    }

    // Turns the native buffer into a managed message. The bytes are copied, so subscribers may
    // keep the array after the native side has released or reused its memory.
    static void MessageCallbackInternal(void* data, uint64_t size, uint64_t playerId, KavexString* messageId)
    {
        ByteArray* bytes = nullptr;
        // An empty message delivers a null array and not one of length zero, so subscribers have
        // to expect null data. It also means that the native pointer is not read when the size is
        // 0.
        if (size > 0)
        {
            // The length is limited to the signed 64-bit range before it is used as an array size;
            // anything above raises an OverflowException.
            if (size > uint64_t(std::numeric_limits<int64_t>::max()))
                CorlibRaise("OverflowException", "Arithmetic operation resulted in an overflow.");
            bytes = static_cast<ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, uintptr_t(size)));
            if (!bytes)
                CorlibRaise("InvalidOperationException", "Out of memory receiving a player connection message");
            memcpy(&(*bytes)[0], data, size_t(size));
        }
        const System::Guid id = CorlibGuidParse(messageId);
        Instance().Subscriptions().DeliverMessage(id, bytes, static_cast<int32_t>(playerId));
    }

private:
    // The exception is built by hand because the helper takes just a message, while
    // ArgumentException also carries the name of the parameter, which is stored separately before
    // raising.
    [[noreturn]] static void RaiseEmptyId(const char* parameter)
    {
        auto* exception = static_cast<System::ArgumentException*>(
            KavexExceptionFromNameMessage(KavexFindImage(kCorlibImage), "System", "ArgumentException", "Cannot use an empty message id"));
        KavexGCWriteBarrier(&exception->m_ParamName, KavexStringNew(parameter));
        KavexRaiseException(exception);
    }
};
} // namespace

KX_CLASS(kCoreModuleImage, "QuarnEngine.Networking.PlayerConnection", "PlayerMessage", PlayerMessage, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    // The string is the name on the managed side and the member pointer gives the place, so the
    // native member can be renamed without changing what scripts see.
    kx.Field("playerId", &Self::m_PlayerId);
    kx.Field("data", &Self::m_Data);
    kx.Method<&PlayerMessageMembers::ctor>(".ctor");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Networking.PlayerConnection", "PlayerMessageEvent", PlayerMessageEvent,
         QuarnEngine::Events::QuarnEventOf<PlayerMessage*>)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    // This registration is the reason that ClosedEventMembers looks for its base constructor on
    // the parent class.
    kx.Method<&ClosedEventMembers<PlayerMessageEvent>::ctor>(".ctor");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Networking.PlayerConnection", "PlayerIdEvent", PlayerIdEvent,
         QuarnEngine::Events::QuarnEventOf<int32_t>)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Method<&ClosedEventMembers<PlayerIdEvent>::ctor>(".ctor");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Networking.PlayerConnection", "MessageSubscription", MessageSubscription, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    // The id's text is what the record stores; get_messageId and set_messageId convert it, so
    // there is no separate Guid field to keep in step.
    kx.Field("messageIdText", &Self::m_MessageIdText);
    kx.Field("subscriberCount", &Self::m_SubscriberCount);
    kx.Field("messageEvent", &Self::m_MessageEvent);
    kx.Method<&MessageSubscriptionMembers::ctor>(".ctor");
    kx.Method<&MessageSubscriptionMembers::get_messageId>("get_messageId");
    kx.Method<&MessageSubscriptionMembers::set_messageId>("set_messageId");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Networking.PlayerConnection", "PlayerConnectionSubscriptions", PlayerConnectionSubscriptions,
         KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Field("subscriptions", &Self::m_Subscriptions);
    kx.Field("connected", &Self::m_Connected);
    kx.Field("disconnected", &Self::m_Disconnected);
    kx.Method<&PlayerConnectionSubscriptionsMembers::ctor>(".ctor");
    kx.Method<&PlayerConnectionSubscriptionsMembers::AddSubscription>("AddSubscription");
    kx.Method<&PlayerConnectionSubscriptionsMembers::RemoveCallback>("RemoveCallback");
    kx.Method<&PlayerConnectionSubscriptionsMembers::DeliverMessage>("DeliverMessage");
KX_END()

KX_CLASS(kCoreModuleImage, "", "MessageReceivedFlag", MessageReceivedFlag, KavexObject)
    kx.Flags(kKavexClassSealed);
    kx.NestedIn<PlayerConnection>();
    kx.Field("m_Received", &Self::m_Received);
    // WaitForMessage looks this method up by name and with one parameter to build its delegate, so
    // the string has to match the one used there.
    kx.Method<&MessageReceivedFlagMembers::OnMessage>("OnMessage");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Networking.PlayerConnection", "PlayerConnection", PlayerConnection, ScriptableObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Field("subscriptions", &Self::m_Subscriptions, kKavexFieldPrivate);
    kx.Field("connectedPlayers", &Self::m_ConnectedPlayers, kKavexFieldPrivate);
    kx.Field("initialized", &Self::m_Initialized, kKavexFieldPrivate);
    // Bound to the native variable that CallBackend reads, so a backend stored in this field is
    // used from the next call on.
    kx.StaticField("backend", &gBackend, kKavexFieldPrivate);
    kx.StaticField("s_Instance", &gInstance, kKavexFieldPrivate);
    kx.Method<&PlayerConnectionMembers::ctor>(".ctor");
    kx.StaticMethod<&PlayerConnectionMembers::get_instance>("get_instance");
    kx.Method<&PlayerConnectionMembers::get_isConnected>("get_isConnected");
    kx.Method<&PlayerConnectionMembers::OnEnable>("OnEnable");
    kx.Method<&PlayerConnectionMembers::Register>("Register");
    kx.Method<&PlayerConnectionMembers::Unregister>("Unregister");
    kx.Method<&PlayerConnectionMembers::AddConnectedListener>("AddConnectedListener");
    kx.Method<&PlayerConnectionMembers::AddDisconnectedListener>("AddDisconnectedListener");
    kx.Method<&PlayerConnectionMembers::Send>("Send");
    kx.Method<&PlayerConnectionMembers::WaitForMessage>("WaitForMessage");
    kx.Method<&PlayerConnectionMembers::DisconnectAll>("DisconnectAll");
    // The three incoming callbacks are static because their caller holds no instance; they get it
    // through Instance(), which creates the connection if there is none yet.
    kx.StaticMethod<&PlayerConnectionMembers::ConnectedCallbackInternal>("ConnectedCallbackInternal");
    kx.StaticMethod<&PlayerConnectionMembers::DisconnectedCallback>("DisconnectedCallback");
    kx.StaticMethod<&PlayerConnectionMembers::MessageCallbackInternal>("MessageCallbackInternal");
KX_END()
