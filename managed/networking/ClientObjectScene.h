#pragma once
// The client side's object scene as far as the rest of the package reaches
// it before the client is built: the connection that is ready, forgotten
// when it disconnects, and the lookup of the client's spawned objects.
#include "managed/networking/NetworkingTypes.h"

namespace QuarnEngine::Networking
{
struct PeerConnection;

struct ClientObjectScene : KavexObject
{
    static PeerConnection* s_ReadyConnection;
    // The client's object table; none until a client runs.
    static GameObject* (*s_FindLocalObject)(NetworkObjectId id);

    static PeerConnection* ReadyConnection() { return s_ReadyConnection; }
    static void SetReadyConnection(PeerConnection* connection);
    // A connection that closes is no longer the ready one.
    static void ForgetReadyConnection(PeerConnection* connection);
    static GameObject* FindLocalObject(NetworkObjectId id) { return s_FindLocalObject ? s_FindLocalObject(id) : nullptr; }
};

// The clients' per-frame work; no client runs yet, so there is none.
struct NetworkClientCore : KavexObject
{
    static void PollAllClients() {}
};
} // namespace QuarnEngine::Networking
