// QuarnEngine.Networking.NetworkedBehaviour: dirty state, remote-call sends
// and the call table.
#include <map>
#include <string>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/PeerConnection.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;

// ---- engine objects

KavexObject* QuarnEngine::Networking::NetworkGameObjectOf(KavexObject* component)
{
    // The call site is a function-local static, so it is set up on the first call and reused
    // afterwards. It names the class through its slot, not through a class pointer taken here.
    static const KavexInternalCallSite<GameObject*(Component*)> site(&gKavexClassSlot<Component>, "get_gameObject", 0);
    return site(static_cast<Component*>(component));
}

std::string QuarnEngine::Networking::NetworkObjectName(KavexObject* object)
{
    // A null or destroyed object gets the text "null" instead of a call into the engine, so log
    // lines can name any reference without checking it first.
    if (!NetworkObjectAlive(object))
        return "null";
    static const KavexInternalCallSite<KavexString*(Object*)> site(&gKavexClassSlot<Object>, "GetName", 1);
    return CorlibStringToUTF8(site(static_cast<Object*>(object)));
}

bool QuarnEngine::Networking::NetworkObjectAlive(KavexObject* object)
{
    // A managed object can outlast its native half, so a non-null reference is not enough: the
    // cached native pointer must be set too. The null test has to come first because the second
    // half reads through the pointer. The cast means callers may pass only engine objects.
    return object && static_cast<Object*>(object)->m_CachedPtr;
}

// ---- the virtual operations

namespace
{
// One row per virtual operation: the managed method name and its parameter count, which together
// are the key for the method lookup.
struct Operation
{
    const char* name;
    int32_t parameters;
};
// Rows are indexed by the value of BehaviourOperation, so they must stand in the enum's order, and
// each name and count must match a method registered for the class at the end of the file. For
// example GetSendChannel has the value 16 and is row 16, with no parameters.
constexpr Operation kOperations[] = {
    {"RunCommandCall", 2}, {"RunClientCall", 2}, {"RunEventCall", 2}, {"RunListUpdate", 2},
    {"WriteState", 2}, {"ReadState", 2}, {"BeforeClientStart", 0}, {"OnDestroyedOnNetwork", 0},
    {"OnServerSideStart", 0}, {"OnClientSideStart", 0}, {"OnBecameLocalPlayer", 0}, {"OnAuthorityGained", 0},
    {"OnAuthorityLost", 0}, {"OnObserversRebuild", 2}, {"OnLocalVisibilityChanged", 1}, {"AcceptsObserver", 1},
    {"GetSendChannel", 0}, {"GetSendInterval", 0},
};
// This catches a row or enum value added on one side only. It can't catch two rows swapped, which
// would make one operation run another's method.
static_assert(std::size(kOperations) == size_t(BehaviourOperation::Count));

// Gives the method as NetworkedBehaviour itself declares it. CallBehaviour uses it as the starting
// point for finding the override of a given object.
KavexMethod* DeclaredOperation(BehaviourOperation operation)
{
    static KavexClass* declaring = nullptr;
    static KavexMethod* methods[std::size(kOperations)];
    // A domain set-up replaces the class: its methods are looked up again.
    if (declaring != gKavexClassSlot<NetworkedBehaviour>)
    {
        declaring = gKavexClassSlot<NetworkedBehaviour>;
        // All operations are looked up in one pass when the class changes, so other calls cost one
        // comparison and an array read.
        for (size_t i = 0; i < std::size(kOperations); ++i)
            methods[i] = QuarnEngine::CoreFindDeclaredMethod(declaring, kOperations[i].name, kOperations[i].parameters);
    }
    return methods[size_t(operation)];
}

// Copies the value out of a boxed result; a null answer gives the zero value, so false, 0 or 0.0.
// T must be the exact type the managed method returns, because the boxed bytes are read as T
// without a conversion.
template <class T>
T Unboxed(KavexObject* answer)
{
    return answer ? *static_cast<T*>(KavexObjectUnbox(answer)) : T{};
}
} // namespace

KavexObject* QuarnEngine::Networking::CallBehaviour(NetworkedBehaviour* behaviour, BehaviourOperation operation, void** arguments,
                                                    KavexObject** exception)
{
    // The declared method is resolved against the object's own class here, so a script subclass
    // that overrides the operation gets its own body run, and otherwise the default body
    // registered below runs.
    KavexMethod* body = KavexObjectGetVirtualMethod(behaviour, DeclaredOperation(operation));
    // The two paths differ only in where an exception goes: into the caller's slot, or raised out
    // of this call. A caller that passes a slot has to look at it, since the returned object alone
    // does not tell it that the body threw.
    if (exception)
        return KavexRuntimeInvoke(body, behaviour, arguments, exception);
    return QuarnEngine::CoreInvokeOrRaise(body, behaviour, arguments);
}

namespace
{
// Shorthand for the methods below, which all want exceptions raised. Operations without parameters
// leave the argument array null.
KavexObject* Call(NetworkedBehaviour* behaviour, BehaviourOperation operation, void** arguments = nullptr)
{
    return CallBehaviour(behaviour, operation, arguments, nullptr);
}

bool CallInvoke(NetworkedBehaviour* behaviour, BehaviourOperation operation, int32_t hash, MessageReader* reader)
{
    // Runtime invoke takes value types by address and reference types as the object pointer
    // itself, hence &hash beside plain reader. The argument arrays below follow the same pattern;
    // mixing the two forms up would make the callee read a pointer as a value or the reverse.
    void* arguments[] = {&hash, reader};
    return Unboxed<bool>(Call(behaviour, operation, arguments));
}
} // namespace

// From here to GetSendInterval, native callers get typed methods that go through managed dispatch.
// They hold no behaviour of their own; the defaults are in NetworkedBehaviourMembers.
bool NetworkedBehaviour::RunCommandCall(int32_t hash, MessageReader* reader)
{
    return CallInvoke(this, BehaviourOperation::RunCommandCall, hash, reader);
}
bool NetworkedBehaviour::RunClientCall(int32_t hash, MessageReader* reader)
{
    return CallInvoke(this, BehaviourOperation::RunClientCall, hash, reader);
}
bool NetworkedBehaviour::RunEventCall(int32_t hash, MessageReader* reader)
{
    return CallInvoke(this, BehaviourOperation::RunEventCall, hash, reader);
}
bool NetworkedBehaviour::RunListUpdate(int32_t hash, MessageReader* reader)
{
    return CallInvoke(this, BehaviourOperation::RunListUpdate, hash, reader);
}
bool NetworkedBehaviour::WriteState(MessageWriter* writer, bool initialState)
{
    // The address of the bool parameter stays valid because the call finishes before this method
    // returns.
    void* arguments[] = {writer, &initialState};
    return Unboxed<bool>(Call(this, BehaviourOperation::WriteState, arguments));
}
void NetworkedBehaviour::ReadState(MessageReader* reader, bool initialState)
{
    void* arguments[] = {reader, &initialState};
    Call(this, BehaviourOperation::ReadState, arguments);
}
void NetworkedBehaviour::BeforeClientStart()
{
    Call(this, BehaviourOperation::BeforeClientStart);
}
void NetworkedBehaviour::OnDestroyedOnNetwork()
{
    Call(this, BehaviourOperation::OnDestroyedOnNetwork);
}
void NetworkedBehaviour::OnServerSideStart()
{
    Call(this, BehaviourOperation::OnServerSideStart);
}
void NetworkedBehaviour::OnClientSideStart()
{
    Call(this, BehaviourOperation::OnClientSideStart);
}
void NetworkedBehaviour::OnBecameLocalPlayer()
{
    Call(this, BehaviourOperation::OnBecameLocalPlayer);
}
void NetworkedBehaviour::OnAuthorityGained()
{
    Call(this, BehaviourOperation::OnAuthorityGained);
}
void NetworkedBehaviour::OnAuthorityLost()
{
    Call(this, BehaviourOperation::OnAuthorityLost);
}
bool NetworkedBehaviour::OnObserversRebuild(ConnectionSet* observers, bool initialize)
{
    void* arguments[] = {observers, &initialize};
    return Unboxed<bool>(Call(this, BehaviourOperation::OnObserversRebuild, arguments));
}
void NetworkedBehaviour::OnLocalVisibilityChanged(bool visible)
{
    void* arguments[] = {&visible};
    Call(this, BehaviourOperation::OnLocalVisibilityChanged, arguments);
}
bool NetworkedBehaviour::AcceptsObserver(PeerConnection* connection)
{
    void* arguments[] = {connection};
    return Unboxed<bool>(Call(this, BehaviourOperation::AcceptsObserver, arguments));
}
int32_t NetworkedBehaviour::GetSendChannel()
{
    return Unboxed<int32_t>(Call(this, BehaviourOperation::GetSendChannel));
}
float NetworkedBehaviour::GetSendInterval()
{
    return Unboxed<float>(Call(this, BehaviourOperation::GetSendInterval));
}

// ---- identity views

NetworkIdentity* NetworkedBehaviour::identity()
{
    // The lookup runs on first use and its result is cached in the object. A failed lookup leaves
    // the field null, so each later call searches again and logs the error again, and an identity
    // added afterwards is still found. The store goes through the write barrier because the field
    // is a managed reference held by a managed object.
    if (!m_Identity)
        KavexGCWriteBarrier(&m_Identity, QuarnEngine::GetComponent<NetworkIdentity>(static_cast<GameObject*>(NetworkGameObjectOf(this))));
    if (!m_Identity)
        NetworkLogError("There is no NetworkIdentity on this object. Please add one.");
    return m_Identity;
}

namespace
{
// Turns a missing identity into the managed null reference exception, so the getters below can
// read through the result without a check. The error from identity() is logged before the raise.
NetworkIdentity* IdentityOrRaise(NetworkedBehaviour* behaviour)
{
    NetworkIdentity* found = behaviour->identity();
    if (!found)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    return found;
}
} // namespace

// These getters keep no copies: each call reads the identity's present state. Without a
// NetworkIdentity on the object they raise rather than answer false or null.
bool NetworkedBehaviour::get_ownerAuthority() { return IdentityOrRaise(this)->m_OwnerAuthority; }
bool NetworkedBehaviour::get_onServer() { return IdentityOrRaise(this)->get_onServer(); }
bool NetworkedBehaviour::get_onClient() { return IdentityOrRaise(this)->m_OnClient; }
bool NetworkedBehaviour::get_isLocalPlayerObject() { return IdentityOrRaise(this)->m_IsLocalPlayerObject; }
bool NetworkedBehaviour::get_hasControl() { return IdentityOrRaise(this)->m_HasControl; }
NetworkObjectId NetworkedBehaviour::get_objectId() { return IdentityOrRaise(this)->m_ObjectId; }
PeerConnection* NetworkedBehaviour::get_serverConnection() { return IdentityOrRaise(this)->m_ServerConnection; }
PeerConnection* NetworkedBehaviour::get_ownerConnection() { return IdentityOrRaise(this)->m_OwnerConnection; }
int16_t NetworkedBehaviour::get_playerSlotId() { return IdentityOrRaise(this)->m_PlayerId; }

// ---- dirty state

void NetworkedBehaviour::ClearDirty()
{
    // Restarting the interval together with clearing the bits means a change made right after a
    // send waits a full interval before DirtySendChannel reports it.
    m_LastSendTime = NetworkTime();
    m_DirtyBits = 0;
}

int32_t NetworkedBehaviour::DirtySendChannel()
{
    // The interval must be exceeded, not just reached. With a last send at 10.0 and the default
    // interval of 0.1, a dirty behaviour gets -1 at 10.05 and its channel at 10.2. The interval is
    // asked first, so an override of GetSendInterval can run even when no bits are set. Nothing is
    // reset here; that is left to ClearDirty.
    if (NetworkTime() - m_LastSendTime > GetSendInterval() && m_DirtyBits != 0)
        return GetSendChannel();
    return -1;
}

void NetworkedBehaviour::SetObjectReference(KavexObject* newObject, KavexObject** field, uint32_t dirtyBit, NetworkObjectId* idField)
{
    // While the guard is set the whole assignment is dropped: the field, the id and the dirty bits
    // all stay as they were.
    if (m_HookGuard)
        return;
    // Zero stands for "no networked object" and is kept when the new object is null, destroyed or
    // has no identity.
    NetworkObjectId newId = NetworkObjectId::Zero;
    if (NetworkObjectAlive(newObject))
    {
        if (NetworkIdentity* other = QuarnEngine::GetComponent<NetworkIdentity>(static_cast<GameObject*>(newObject)))
        {
            newId = other->m_ObjectId;
            // An identity without an id yet only causes a warning; the assignment goes on with the
            // empty id.
            if (newId.IsEmpty())
                NetworkLogWarning("SetObjectReference: " + NetworkObjectName(newObject) + " has no network id yet");
        }
    }
    NetworkObjectId oldId = NetworkObjectId::Zero;
    // The old id is read from the object the field holds now, not from idField, so a referenced
    // object that has since been destroyed counts as Zero.
    if (NetworkObjectAlive(*field))
    {
        if (NetworkIdentity* old = QuarnEngine::GetComponent<NetworkIdentity>(static_cast<GameObject*>(*field)))
            oldId = old->m_ObjectId;
    }
    // Ids are compared, not pointers. Equal ids leave the method before anything is stored or
    // marked, so setting the same object again causes no send.
    if (newId == oldId)
        return;
    NetworkLogDeveloper("SetObjectReference " + std::string(KavexClassGetName(KavexObjectGetClass(this))) + " bit " +
                        std::to_string(dirtyBit) + " " + oldId.Text() + " -> " + newId.Text());
    // The bit is added to those already waiting, so several changed references go out together.
    // For example bits 1 and then 4 leave a mask of 5.
    m_DirtyBits |= dirtyBit;
    KavexGCWriteBarrier(field, newObject);
    *idField = newId;
}

// ---- sending remote calls

void NetworkedBehaviour::SendCommandMessage(MessageWriter* writer, int32_t channelId)
{
    // Either being the local player object or having control is enough. Both getters raise when
    // the object has no identity, so the warning is only for objects that have one.
    if (!get_isLocalPlayerObject() && !get_hasControl())
    {
        NetworkLogWarning("Trying to send a command for an object without authority.");
        return;
    }
    // The command goes out on the client's ready connection; the identity's server connection is
    // used only to describe the failure in the log.
    PeerConnection* ready = ClientSide().readyConnection();
    if (!ready)
    {
        NetworkLogError("Send command attempted with no client running [client=" +
                        (get_serverConnection() ? get_serverConnection()->Describe() : std::string("null")) + "].");
        return;
    }
    // The message must be ended before it is sent, and this happens only after the checks, so a
    // refused send leaves the writer as the caller passed it.
    writer->EndMessage();
    ready->SendWriterContent(writer, channelId);
}

void NetworkedBehaviour::SendClientCallMessage(MessageWriter* writer, int32_t channelId)
{
    if (!get_onServer())
    {
        NetworkLogWarning("Client call can only be sent from the server side of an object.");
        return;
    }
    writer->EndMessage();
    // The game object is handed over with the message, in contrast to the targeted form below,
    // which writes to one given connection.
    ServerCore().sendWriterToReadyPeers(NetworkGameObjectOf(this), writer, channelId);
}

void NetworkedBehaviour::SendTargetCallMessage(PeerConnection* connection, MessageWriter* writer, int32_t channelId)
{
    if (!get_onServer())
    {
        NetworkLogWarning("Targeted client call can only be sent from the server side of an object.");
        return;
    }
    writer->EndMessage();
    // The connection is used directly, so the caller must pass a real one; only the server side is
    // checked above.
    connection->SendWriterContent(writer, channelId);
}

void NetworkedBehaviour::SendEventMessage(MessageWriter* writer, int32_t channelId)
{
    // Events depend on the server being active rather than on this object's identity, so unlike
    // the other sends this check does not raise when the object has no NetworkIdentity.
    if (!ServerCore().active())
    {
        NetworkLogWarning("Events can only be sent while the server is active.");
        return;
    }
    writer->EndMessage();
    ServerCore().sendWriterToReadyPeers(NetworkGameObjectOf(this), writer, channelId);
}

// ---- the call table

namespace
{
// What the table keeps for one hash. The delegate is held through a GC handle and fetched from it
// on each use, so no raw pointer to a managed object is stored in native memory.
struct InvokerEntry
{
    InvokeKind kind;
    KavexClass* invokeClass;
    // Keeps the function alive for the process.
    uint32_t functionHandle;

    InvokeFunction* function() const { return static_cast<InvokeFunction*>(KavexGCHandleGetTarget(functionHandle)); }
    std::string MethodName() const
    {
        const KavexMethod* method = CorlibDelegateGetMethod(function());
        return method ? KavexMethodGetName(method) : "";
    }
};

const char* KindName(InvokeKind kind)
{
    switch (kind)
    {
    case InvokeKind::ServerCommand:
        return "[Command]";
    case InvokeKind::ClientCall:
        return "[ClientCall]";
    case InvokeKind::EventCall:
        return "[Event]";
    case InvokeKind::ListUpdate:
        return "[ListUpdate]";
    }
    return "";
}

constexpr const char* kSeparator = ":";

// The table is created on first use, so registration does not depend on static initialisation
// order. One table serves all kinds, so a hash must be unique across commands, client calls,
// events and lists. Entries are not removed in this code.
std::map<int32_t, InvokerEntry>& Invokers()
{
    static std::map<int32_t, InvokerEntry> invokers;
    return invokers;
}

const InvokerEntry* FindInvoker(int32_t hash)
{
    const auto found = Invokers().find(hash);
    // An entry whose delegate can no longer be reached counts as absent. The returned pointer
    // stays valid while others are registered, because inserting into a std::map does not move its
    // existing elements.
    return found != Invokers().end() && found->second.function() ? &found->second : nullptr;
}

void Register(InvokeKind kind, KavexClass* invokeClass, int32_t hash, InvokeFunction* function)
{
    // The first registration of a hash wins, and a later one is ignored silently even if its kind
    // or class differs. A null function is ignored too. Testing before the handle is made means no
    // handle is created for a refused registration.
    if (Invokers().count(hash) || !function)
        return;
    Invokers()[hash] = InvokerEntry{kind, invokeClass, KavexGCHandleNew(function, false)};
    NetworkLogDeveloper("RegisterInvoker hash:" + std::to_string(hash) + " " + Invokers()[hash].MethodName());
}
} // namespace

void NetworkedBehaviour::RegisterCommandFunction(KavexClass* invokeClass, int32_t hash, InvokeFunction* function)
{
    Register(InvokeKind::ServerCommand, invokeClass, hash, function);
}
void NetworkedBehaviour::RegisterClientCallFunction(KavexClass* invokeClass, int32_t hash, InvokeFunction* function)
{
    Register(InvokeKind::ClientCall, invokeClass, hash, function);
}
void NetworkedBehaviour::RegisterEventFunction(KavexClass* invokeClass, int32_t hash, InvokeFunction* function)
{
    Register(InvokeKind::EventCall, invokeClass, hash, function);
}
void NetworkedBehaviour::RegisterListFunction(KavexClass* invokeClass, int32_t hash, InvokeFunction* function)
{
    Register(InvokeKind::ListUpdate, invokeClass, hash, function);
}

bool NetworkedBehaviour::GetInvoker(InvokeKind kind, int32_t hash, KavexClass*& invokeClass, InvokeFunction*& function)
{
    // Both outputs are cleared first, so a caller that gets false also gets null in each of them.
    invokeClass = nullptr;
    function = nullptr;
    const InvokerEntry* entry = FindInvoker(hash);
    if (!entry)
    {
        NetworkLogDeveloper("GetInvoker hash:" + std::to_string(hash) + " not found");
        return false;
    }
    // A kind mismatch is logged as an error, while an unknown hash gets only a developer message.
    // If hash 42 is registered as a client call and asked for as a command, the error names both
    // kinds and the answer is false.
    if (entry->kind != kind)
    {
        NetworkLogError("GetInvoker hash:" + std::to_string(hash) + " is registered as " + KindName(entry->kind) + ", not " +
                        KindName(kind));
        return false;
    }
    invokeClass = entry->invokeClass;
    function = entry->function();
    return true;
}

bool NetworkedBehaviour::GetCommandInvoker(int32_t hash, KavexClass*& invokeClass, InvokeFunction*& function)
{
    return GetInvoker(InvokeKind::ServerCommand, hash, invokeClass, function);
}
bool NetworkedBehaviour::GetClientCallInvoker(int32_t hash, KavexClass*& invokeClass, InvokeFunction*& function)
{
    return GetInvoker(InvokeKind::ClientCall, hash, invokeClass, function);
}
bool NetworkedBehaviour::GetEventInvoker(int32_t hash, KavexClass*& invokeClass, InvokeFunction*& function)
{
    return GetInvoker(InvokeKind::EventCall, hash, invokeClass, function);
}
bool NetworkedBehaviour::GetListInvoker(int32_t hash, KavexClass*& invokeClass, InvokeFunction*& function)
{
    return GetInvoker(InvokeKind::ListUpdate, hash, invokeClass, function);
}

// The default bodies of the four Run operations end here. An unknown hash, another kind, a null
// target or an unsuitable class gives false without a log line; true means that the function was
// invoked.
bool NetworkedBehaviour::InvokeByKind(InvokeKind kind, NetworkedBehaviour* target, int32_t hash, MessageReader* reader)
{
    const InvokerEntry* entry = FindInvoker(hash);
    if (!entry || entry->kind != kind || !target)
        return false;
    KavexClass* targetClass = KavexObjectGetClass(target);
    // How strict the class check is depends on the kind. Say the entry was registered by class A
    // and the target is of class B derived from A: commands and client calls run, a list update is
    // refused because it needs exactly A, and an event runs because its class is not compared at
    // all.
    if (kind == InvokeKind::ServerCommand || kind == InvokeKind::ClientCall)
    {
        if (targetClass != entry->invokeClass && !KavexClassIsSubclassOf(targetClass, entry->invokeClass, false))
            return false;
    }
    else if (kind == InvokeKind::ListUpdate && targetClass != entry->invokeClass)
        return false;
    entry->function()->Invoke(target, reader);
    return true;
}

bool NetworkedBehaviour::HasInvoker(int32_t hash)
{
    // Tests only that the hash is in the table and, unlike FindInvoker, does not look at the
    // delegate.
    return Invokers().count(hash) != 0;
}

std::string NetworkedBehaviour::GetInvokerText(int32_t hash)
{
    const InvokerEntry* entry = FindInvoker(hash);
    if (!entry)
        return "";
    // A command method InvokeCommandFire registered by a class Player reads
    // "[Command]:Player:InvokeCommandFire".
    return std::string(KindName(entry->kind)) + kSeparator + KavexClassGetName(entry->invokeClass) + kSeparator + entry->MethodName();
}

std::string NetworkedBehaviour::GetInvokerLabel(int32_t hash)
{
    const InvokerEntry* entry = FindInvoker(hash);
    // The label and name forms fall back to the hash in decimal, so they still give something to
    // show for an unknown call, where GetInvokerText gives an empty string.
    if (!entry)
        return std::to_string(hash);
    return std::string(KindName(entry->kind)) + kSeparator + entry->MethodName();
}

std::string NetworkedBehaviour::GetInvokerName(int32_t hash, const std::string& prefix)
{
    const InvokerEntry* entry = FindInvoker(hash);
    if (!entry)
        return std::to_string(hash);
    const std::string name = entry->MethodName();
    // The prefix is expected at the start; a name that holds it elsewhere
    // still loses as many leading characters.
    if (name.find(prefix) != std::string::npos)
        return name.substr(prefix.size());
    return name;
}

// The kind of the entry is not checked by these four: asked for the hash of an event, this one
// would return the full "InvokeEvent..." name, since the command prefix is not in it.
std::string NetworkedBehaviour::GetCommandName(int32_t hash)
{
    return GetInvokerName(hash, kCommandPrefix);
}
std::string NetworkedBehaviour::GetClientCallName(int32_t hash)
{
    return GetInvokerName(hash, kClientCallPrefix);
}
std::string NetworkedBehaviour::GetEventName(int32_t hash)
{
    return GetInvokerName(hash, kEventPrefix);
}
std::string NetworkedBehaviour::GetListName(int32_t hash)
{
    return GetInvokerName(hash, kListPrefix);
}

void NetworkedBehaviour::LogAllInvokers()
{
    QuarnEngine::DebugLog(CorlibStringFromUTF8("Invokers: " + std::to_string(Invokers().size())));
    // The map is ordered by key, so the lines come out by ascending signed hash, not in the order
    // of registration.
    for (const auto& [hash, entry] : Invokers())
        QuarnEngine::DebugLog(CorlibStringFromUTF8(std::string("  Invoker: ") + KavexClassGetName(entry.invokeClass) + "." +
                                                   entry.MethodName() + " " + KindName(entry.kind) + " " + std::to_string(hash)));
}

// ---- registration

namespace
{
// The default bodies of the virtual operations.
struct NetworkedBehaviourMembers : NetworkedBehaviour
{
    // This struct adds methods and no fields, so its bodies work on an object laid out as a plain
    // NetworkedBehaviour.
    void ctor() {}
    // A subclass that overrides RunCommandCall replaces this table lookup for its objects; the
    // same holds for the three below.
    bool RunCommandCallBody(int32_t hash, MessageReader* reader) { return InvokeByKind(InvokeKind::ServerCommand, this, hash, reader); }
    bool RunClientCallBody(int32_t hash, MessageReader* reader) { return InvokeByKind(InvokeKind::ClientCall, this, hash, reader); }
    bool RunEventCallBody(int32_t hash, MessageReader* reader) { return InvokeByKind(InvokeKind::EventCall, this, hash, reader); }
    bool RunListUpdateBody(int32_t hash, MessageReader* reader) { return InvokeByKind(InvokeKind::ListUpdate, this, hash, reader); }
    bool WriteStateBody(MessageWriter* writer, bool initialState)
    {
        // An update that is not the initial one carries a mask of changed bits, here always 0.
        // ReadStateBody reads exactly this one value back, so the two must change together, or the
        // reader would be left at the wrong position for whatever follows.
        if (!initialState)
            writer->WriteVarUInt32(0);
        return false;
    }
    void ReadStateBody(MessageReader* reader, bool initialState)
    {
        if (!initialState)
            reader->ReadVarUInt32();
    }
    void Nothing() {}
    void NothingWith(bool) {}
    bool ObserversRebuildBody(ConnectionSet*, bool) { return false; }
    bool AcceptsObserverBody(PeerConnection*) { return true; }
    int32_t SendChannelBody() { return 0; }
    // Measured in the unit of NetworkTime, as DirtySendChannel compares it with a difference of
    // two such times.
    float SendIntervalBody() { return 0.1f; }

    // Managed callers hold a type object while the table stores the runtime class, so these four
    // wrappers convert the first argument and then pass on to the native registration.
    static void RegisterCommand(KavexTypeObject* type, int32_t hash, InvokeFunction* function)
    {
        RegisterCommandFunction(KavexClassFromSystemType(type), hash, function);
    }
    static void RegisterClientCall(KavexTypeObject* type, int32_t hash, InvokeFunction* function)
    {
        RegisterClientCallFunction(KavexClassFromSystemType(type), hash, function);
    }
    static void RegisterEvent(KavexTypeObject* type, int32_t hash, InvokeFunction* function)
    {
        RegisterEventFunction(KavexClassFromSystemType(type), hash, function);
    }
    static void RegisterList(KavexTypeObject* type, int32_t hash, InvokeFunction* function)
    {
        RegisterListFunction(KavexClassFromSystemType(type), hash, function);
    }
    static KavexString* InvokerText(int32_t hash)
    {
        // Managed callers get null for an unknown hash, where the native method gives an empty
        // string.
        return HasInvoker(hash) ? CorlibStringFromUTF8(GetInvokerText(hash)) : nullptr;
    }
};
} // namespace

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "InvokeFunction", InvokeFunction, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "EventFunction", EventFunction, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkedBehaviour", NetworkedBehaviour, QuarnEngine::KavexBehaviour)
    using M = NetworkedBehaviourMembers;
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Field("m_DirtyBits", &Self::m_DirtyBits, kKavexFieldPrivate);
    kx.Field("m_LastSendTime", &Self::m_LastSendTime, kKavexFieldPrivate);
    kx.Field("m_HookGuard", &Self::m_HookGuard, kKavexFieldPrivate);
    kx.Field("m_Identity", &Self::m_Identity, kKavexFieldPrivate);
    kx.Method<&M::ctor>(".ctor");
    // The registered functions must be the ...Body versions. The NetworkedBehaviour methods of the
    // same managed names dispatch through the virtual slot, so registering one of them here would
    // make the default call itself without end.
    kx.Method<&M::RunCommandCallBody>("RunCommandCall", kVirtual);
    kx.Method<&M::RunClientCallBody>("RunClientCall", kVirtual);
    kx.Method<&M::RunEventCallBody>("RunEventCall", kVirtual);
    kx.Method<&M::RunListUpdateBody>("RunListUpdate", kVirtual);
    kx.Method<&M::WriteStateBody>("WriteState", kVirtual);
    kx.Method<&M::ReadStateBody>("ReadState", kVirtual);
    // One empty body serves all seven notifications without parameters. The names still matter one
    // by one, as DeclaredOperation finds each method by its name and parameter count.
    kx.Method<&M::Nothing>("BeforeClientStart", kVirtual);
    kx.Method<&M::Nothing>("OnDestroyedOnNetwork", kVirtual);
    kx.Method<&M::Nothing>("OnServerSideStart", kVirtual);
    kx.Method<&M::Nothing>("OnClientSideStart", kVirtual);
    kx.Method<&M::Nothing>("OnBecameLocalPlayer", kVirtual);
    kx.Method<&M::Nothing>("OnAuthorityGained", kVirtual);
    kx.Method<&M::Nothing>("OnAuthorityLost", kVirtual);
    kx.Method<&M::ObserversRebuildBody>("OnObserversRebuild", kVirtual);
    kx.Method<&M::NothingWith>("OnLocalVisibilityChanged", kVirtual);
    kx.Method<&M::AcceptsObserverBody>("AcceptsObserver", kVirtual);
    kx.Method<&M::SendChannelBody>("GetSendChannel", kVirtual);
    kx.Method<&M::SendIntervalBody>("GetSendInterval", kVirtual);
    KX_METHOD(get_ownerAuthority)
    KX_METHOD(get_onServer)
    KX_METHOD(get_onClient)
    KX_METHOD(get_isLocalPlayerObject)
    KX_METHOD(get_hasControl)
    KX_METHOD(get_serverConnection)
    KX_METHOD(get_ownerConnection)
    KX_METHOD(get_playerSlotId)
    KX_METHOD(get_dirtyBits)
    KX_METHOD(get_hookGuard)
    KX_METHOD(set_hookGuard)
    KX_METHOD(MarkDirty)
    KX_METHOD(ClearDirty)
    KX_METHOD(DirtySendChannel)
    KX_METHOD(SendCommandMessage)
    KX_METHOD(SendClientCallMessage)
    KX_METHOD(SendTargetCallMessage)
    KX_METHOD(SendEventMessage)
    kx.StaticMethod<&M::RegisterCommand>("RegisterCommandFunction");
    kx.StaticMethod<&M::RegisterClientCall>("RegisterClientCallFunction");
    kx.StaticMethod<&M::RegisterEvent>("RegisterEventFunction");
    kx.StaticMethod<&M::RegisterList>("RegisterListFunction");
    KX_STATIC(HasInvoker)
    kx.StaticMethod<&M::InvokerText>("GetInvokerText");
    KX_STATIC(LogAllInvokers)
KX_END()
