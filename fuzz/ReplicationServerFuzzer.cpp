// The replication server's receive path over a transport that plays events
// from the input, as the listening host's target does: each event is four
// bytes (event, connection id, error, data length) and then that many data
// bytes. Data events reach the server's table through DataReceived: its own
// handlers (ready, command, the transform and child transform updates,
// remove player, fragments), the list change handler a host's server shares
// with its own client, and a migration manager's peer list, peer authority
// and reconnect handlers, with players parked for old connections 1 to 3;
// nothing may read past what the transport delivered.
#include "fuzz/Support/PlayedNetworkTransport.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/NetworkMigrationManager.h"
#include "managed/networking/ReplicationServer.h"

namespace
{
namespace Net = QuarnEngine::Networking;
namespace Played = PlayedNetworkTransport;

KavexMethod* gUpdate = nullptr;
// Kept by the server's handlers; a global, so the collector sees it.
Net::NetworkMigrationManager* gMigration = nullptr;

Net::MessageHandler* HandlerOf(KavexClass* klass, KavexObject* target, const char* name)
{
    KavexMethod* method = QuarnEngine::CoreFindDeclaredMethod(klass, name, 1);
    return static_cast<Net::MessageHandler*>(CorlibDelegateCreate(gKavexClassSlot<Net::MessageHandler>, target, method));
}

void AddMigrationHandlers()
{
    gMigration = static_cast<Net::NetworkMigrationManager*>(KavexObjectNew(gKavexClassSlot<Net::NetworkMigrationManager>));
    gMigration->ctor();
    for (int32_t oldConnection = 1; oldConnection <= 3; ++oldConnection)
        gMigration->ParkPlayer(nullptr, oldConnection, Net::NetworkObjectId{uint32_t(oldConnection + 6)}, 0);
    KavexClass* manager = gKavexClassSlot<Net::NetworkMigrationManager>;
    // The package's own types: the host's table takes them without the
    // public path's check.
    Net::ReplicationServerHost* host = Net::ReplicationServer::Instance()->m_Host;
    host->AddHandlerIfAbsent(Net::NetworkMigrationManager::kPeerListType, HandlerOf(manager, gMigration, "HandlePeerList"));
    host->AddHandlerIfAbsent(Net::NetworkMigrationManager::kPeerAuthorityType, HandlerOf(manager, gMigration, "HandlePeerAuthority"));
    host->AddHandlerIfAbsent(Net::NetworkMigrationManager::kReconnectType, HandlerOf(manager, gMigration, "HandleReconnectRequest"));
    host->AddHandlerIfAbsent(9, HandlerOf(gKavexClassSlot<Net::ClientObjectScene>, nullptr, "OnListUpdate"));
}

bool Start()
{
    if (!Played::Start())
        return false;
    if (!Net::ReplicationServer::Listen(0))
        return false;
    Played::gHost = Net::ReplicationServer::Instance()->m_Host;
    gUpdate = FindKavexMethod(gKavexClassSlot<Net::ReplicationServer>, "Update");
    AddMigrationHandlers();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    if (!started || size > 65536)
        return 0;
    // Each input starts without a peer list.
    KavexGCWriteBarrier(&gMigration->m_Peers, static_cast<Net::PeerRecords*>(nullptr));
    gMigration->m_FormerConnectionId = -1;
    Played::Play(data, size, gUpdate, nullptr);
    return 0;
}
