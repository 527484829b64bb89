#pragma once
// The network manager: the active transport of the whole layer, and the one
// manager instance with the address and port its client connects to.
#include <cstdint>
#include "managed/corlib/CorlibCollections.h"
#include "managed/networking/NetworkingTypes.h"

namespace QuarnEngine::Networking
{
struct TransportLayer;
struct NetworkClientCore;
struct NetworkMigrationManager;

struct NetworkManager : KavexObject
{
    int32_t m_Port;
    KavexString* m_HostAddress;
    // The client this manager launched; null until then.
    NetworkClientCore* client;
    NetworkMigrationManager* m_MigrationManager;

    static constexpr int32_t kDefaultPort = 7777;
    static constexpr const char* kDefaultHostAddress = "localhost";

    static NetworkManager* s_Instance;

    // A manager with its defaults.
    static NetworkManager* New();
    static NetworkManager* get_singleton() { return s_Instance; }
    // Makes this the singleton when there is none; answers whether it is.
    bool InitializeSingleton();

    void SetHostMigration(NetworkMigrationManager* manager);
    // The server's message handlers of the manager; none yet.
    void RegisterServerHandlers() {}
    // Adopts a client made elsewhere (a new host's own client) as `client`.
    void AttachClient(NetworkClientCore* adopted);
    // Stops this manager's host.
    void ShutdownHost();

    // A new client connecting to m_HostAddress and m_Port, kept as `client`.
    NetworkClientCore* LaunchClient();

    // Holds the active transport; the default layer is made on first use.
    static TransportLayer* transport();
    static void set_transport(TransportLayer* layer);
    static TransportLayer* CreateDefaultTransport();
    // The places players may be spawned at, in the order they were added;
    // made on first use.
    static System::Collections::Generic::List<KavexObject*>* s_StartPositions;
    static System::Collections::Generic::List<KavexObject*>* startPositions();
    static void AddStartPoint(Transform* start);
    static void RemoveStartPoint(Transform* start);

    // Scene loads are polled here once that part of the manager exists.
    static void PollSceneLoad() {}
};
} // namespace QuarnEngine::Networking
