#pragma once
// The base of every script component that takes part in networking: views of
// its object's identity, dirty bits with a send interval, the send paths of
// remote calls and the process-wide table of call functions by hash.
#include <cstdint>
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/networking/NetworkingTypes.h"

namespace QuarnEngine::Networking
{
struct NetworkIdentity;
struct NetworkedBehaviour;
struct PeerConnection;
// A set of connections (the values are unused).
using ConnectionSet = System::Collections::Generic::Dictionary<KavexObject*, int32_t>;

enum class InvokeKind : int32_t
{
    ServerCommand = 0,
    ClientCall = 1,
    EventCall = 2,
    ListUpdate = 3,
};

// The function that runs one remote call on its target.
struct InvokeFunction : System::MulticastDelegate
{
    void Invoke(NetworkedBehaviour* target, MessageReader* reader)
    {
        void* values[] = {target, reader};
        CorlibDelegateInvoke(this, values);
    }
};

// The delegate type of a subclass's generated event code.
struct EventFunction : System::MulticastDelegate {};

struct NetworkedBehaviour : KavexBehaviour
{
    uint32_t m_DirtyBits;
    float m_LastSendTime;
    bool m_HookGuard;
    NetworkIdentity* m_Identity;

    // ---- the virtual operations, run through the object's own class
    bool RunCommandCall(int32_t hash, MessageReader* reader);
    bool RunClientCall(int32_t hash, MessageReader* reader);
    bool RunEventCall(int32_t hash, MessageReader* reader);
    bool RunListUpdate(int32_t hash, MessageReader* reader);
    bool WriteState(MessageWriter* writer, bool initialState);
    void ReadState(MessageReader* reader, bool initialState);
    void BeforeClientStart();
    void OnDestroyedOnNetwork();
    void OnServerSideStart();
    void OnClientSideStart();
    void OnBecameLocalPlayer();
    void OnAuthorityGained();
    void OnAuthorityLost();
    bool OnObserversRebuild(ConnectionSet* observers, bool initialize);
    void OnLocalVisibilityChanged(bool visible);
    bool AcceptsObserver(PeerConnection* connection);
    int32_t GetSendChannel();
    float GetSendInterval();

    // ---- the identity's state
    // The cached identity of the same game object; an error and null when
    // the object has none.
    NetworkIdentity* identity();
    bool get_ownerAuthority();
    bool get_onServer();
    bool get_onClient();
    bool get_isLocalPlayerObject();
    bool get_hasControl();
    NetworkObjectId get_objectId();
    PeerConnection* get_serverConnection();
    PeerConnection* get_ownerConnection();
    int16_t get_playerSlotId();

    // ---- dirty state
    uint32_t get_dirtyBits() const { return m_DirtyBits; }
    bool get_hookGuard() const { return m_HookGuard; }
    void set_hookGuard(bool guard) { m_HookGuard = guard; }
    void MarkDirty(uint32_t mask) { m_DirtyBits |= mask; }
    void ClearDirty();
    // The send channel once the interval has passed with bits set, else -1.
    int32_t DirtySendChannel();
    void SetObjectReference(KavexObject* newObject, KavexObject** field, uint32_t dirtyBit, NetworkObjectId* idField);

    // ---- sending remote calls (the writer holds a whole message)
    void SendCommandMessage(MessageWriter* writer, int32_t channelId);
    void SendClientCallMessage(MessageWriter* writer, int32_t channelId);
    void SendTargetCallMessage(PeerConnection* connection, MessageWriter* writer, int32_t channelId);
    void SendEventMessage(MessageWriter* writer, int32_t channelId);

    // ---- the call table
    static void RegisterCommandFunction(KavexClass* invokeClass, int32_t hash, InvokeFunction* function);
    static void RegisterClientCallFunction(KavexClass* invokeClass, int32_t hash, InvokeFunction* function);
    static void RegisterEventFunction(KavexClass* invokeClass, int32_t hash, InvokeFunction* function);
    static void RegisterListFunction(KavexClass* invokeClass, int32_t hash, InvokeFunction* function);
    static bool GetInvoker(InvokeKind kind, int32_t hash, KavexClass*& invokeClass, InvokeFunction*& function);
    static bool GetCommandInvoker(int32_t hash, KavexClass*& invokeClass, InvokeFunction*& function);
    static bool GetClientCallInvoker(int32_t hash, KavexClass*& invokeClass, InvokeFunction*& function);
    static bool GetEventInvoker(int32_t hash, KavexClass*& invokeClass, InvokeFunction*& function);
    static bool GetListInvoker(int32_t hash, KavexClass*& invokeClass, InvokeFunction*& function);
    static bool InvokeByKind(InvokeKind kind, NetworkedBehaviour* target, int32_t hash, MessageReader* reader);
    static bool HasInvoker(int32_t hash);
    // The entry as text ("" when absent: the managed form answers null).
    static std::string GetInvokerText(int32_t hash);
    static std::string GetInvokerLabel(int32_t hash);
    static std::string GetInvokerName(int32_t hash, const std::string& prefix);
    static std::string GetCommandName(int32_t hash);
    static std::string GetClientCallName(int32_t hash);
    static std::string GetEventName(int32_t hash);
    static std::string GetListName(int32_t hash);
    static void LogAllInvokers();

    // The name prefixes of the generated invoke functions, by kind.
    static constexpr const char* kCommandPrefix = "InvokeCommand";
    static constexpr const char* kClientCallPrefix = "InvokeClientCall";
    static constexpr const char* kEventPrefix = "InvokeEvent";
    static constexpr const char* kListPrefix = "InvokeListUpdate";
};

// The behaviour's virtual operations in slot order.
enum class BehaviourOperation : int32_t
{
    RunCommandCall, RunClientCall, RunEventCall, RunListUpdate, WriteState, ReadState, BeforeClientStart,
    OnDestroyedOnNetwork, OnServerSideStart, OnClientSideStart, OnBecameLocalPlayer, OnAuthorityGained,
    OnAuthorityLost, OnObserversRebuild, OnLocalVisibilityChanged, AcceptsObserver, GetSendChannel, GetSendInterval,
    Count
};
// Runs the behaviour's own body of the operation. With an exception slot, what
// it throws lands there; without, it is raised in the caller.
KavexObject* CallBehaviour(NetworkedBehaviour* behaviour, BehaviourOperation operation, void** arguments, KavexObject** exception);

// The game object of a component, and an object's name, through the engine.
KavexObject* NetworkGameObjectOf(KavexObject* component);
std::string NetworkObjectName(KavexObject* object);
// A live engine object (its native object exists).
bool NetworkObjectAlive(KavexObject* object);
} // namespace QuarnEngine::Networking
