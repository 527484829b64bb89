// The migration manager's overridable reactions: a subclass's own override
// runs through the object's class; the manager itself runs its default
// without the look-up.
#include "managed/networking/NetworkMigrationManager.h"
#include "managed/networking/VirtualDispatch.h"
#include "Platform/Kavex/KavexApi.h"

using namespace QuarnEngine::Networking;

namespace
{
// An exact class match, not a test for descent. An instance of a subclass fails it even if that
// class overrides nothing, and then goes through the look-up.
bool IsPlainManager(NetworkMigrationManager* manager)
{
    return KavexObjectGetClass(manager) == gKavexClassSlot<NetworkMigrationManager>;
}

// The method is found by name and parameter count, so the count must match the override's
// signature. It is what tells the two PlayerReturning forms apart, with 4 and 5 parameters.
KavexObject* Override(NetworkMigrationManager* manager, const char* name, int32_t parameterCount, void** arguments)
{
    return CallOverride(manager, gKavexClassSlot<NetworkMigrationManager>, name, parameterCount, arguments);
}
} // namespace

void NetworkMigrationManager::HostLost(PeerConnection* connection, int32_t& choice)
{
    if (IsPlainManager(this))
        return OwnHostLost(connection, choice);
    // Object references go into the array as they are and plain values by address. As choice is
    // the caller's own variable, a value the override writes to it reaches the caller.
    void* arguments[] = {connection, &choice};
    Override(this, "HostLost", 2, arguments);
}

void NetworkMigrationManager::HostShutDown()
{
    if (IsPlainManager(this))
        return OwnHostShutDown();
    Override(this, "HostShutDown", 0, nullptr);
}

void NetworkMigrationManager::PlayerReturning(PeerConnection* connection, GameObject* player, int32_t oldConnectionId, int16_t playerControllerId)
{
    if (IsPlainManager(this))
        return OwnPlayerReturning(connection, player, oldConnectionId, playerControllerId);
    // The addresses are those of this call's own parameters, so they hold only until the call
    // returns, and changes an override makes there do not reach the caller.
    void* arguments[] = {connection, player, &oldConnectionId, &playerControllerId};
    Override(this, "PlayerReturning", 4, arguments);
}

void NetworkMigrationManager::PlayerReturning(PeerConnection* connection, GameObject* player, int32_t oldConnectionId, int16_t playerControllerId,
                                              MessageReader* extra)
{
    if (IsPlainManager(this))
        return OwnPlayerReturningWithExtra(connection, player, oldConnectionId, playerControllerId, extra);
    // The reader is an object reference, so it is passed directly, after the two values passed by
    // address.
    void* arguments[] = {connection, player, &oldConnectionId, &playerControllerId, extra};
    Override(this, "PlayerReturning", 5, arguments);
}

void NetworkMigrationManager::ObjectReturning(PeerConnection* connection, GameObject* gameObject, int32_t oldConnectionId)
{
    if (IsPlainManager(this))
        return OwnObjectReturning(connection, gameObject, oldConnectionId);
    void* arguments[] = {connection, gameObject, &oldConnectionId};
    Override(this, "ObjectReturning", 3, arguments);
}

void NetworkMigrationManager::PeersChanged(PeerListBody* peers)
{
    if (IsPlainManager(this))
        return OwnPeersChanged(peers);
    void* arguments[] = {peers};
    Override(this, "PeersChanged", 1, arguments);
}

void NetworkMigrationManager::AuthorityChanged(GameObject* gameObject, int32_t connectionId, bool authority)
{
    if (IsPlainManager(this))
        return OwnAuthorityChanged(gameObject, connectionId, authority);
    void* arguments[] = {gameObject, &connectionId, &authority};
    // The flag goes by address like the id, although it is a single bool.
    Override(this, "AuthorityChanged", 3, arguments);
}

// PickNewHost relies on this answer. The default runs for the plain manager; otherwise the
// override's returned object is turned into a bool by OverrideAnswer.
bool NetworkMigrationManager::ChooseNewHost(PeerRecordBody*& record, bool& thisPeer)
{
    if (IsPlainManager(this))
        return OwnChooseNewHost(record, thisPeer);
    // The record is itself a reference, and its address is passed so that the override can replace
    // it. Passing the record's value would leave the caller with its null.
    void* arguments[] = {&record, &thisPeer};
    return OverrideAnswer(Override(this, "ChooseNewHost", 2, arguments));
}
