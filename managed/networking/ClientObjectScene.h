#pragma once
// The client side's object scene as far as the rest of the package reaches
// it before the client is built: the connection that is ready, forgotten
// when it disconnects, and the lookup of the client's spawned objects.
#include "managed/networking/NetworkingTypes.h"

namespace QuarnEngine::Networking
{
struct PeerConnection;
struct ObjectRegistry;

struct ClientObjectScene : KavexObject
{
    static PeerConnection* s_ReadyConnection;
    // The client's spawned objects, made on first use.
    static ObjectRegistry* s_Objects;

    static PeerConnection* ReadyConnection() { return s_ReadyConnection; }
    static void SetReadyConnection(PeerConnection* connection);
    // A connection that closes is no longer the ready one.
    static void ForgetReadyConnection(PeerConnection* connection);
    static ObjectRegistry* Objects();
    static GameObject* FindLocalObject(NetworkObjectId id);
    // Forgets the client's objects, spawn tables and ready connection, then
    // shuts the active transport down and initialises it again.
    static void Shutdown();
};
} // namespace QuarnEngine::Networking
