// QuarnEngine.Networking.NetworkManager: the player objects it makes for
// connections, at the next start point.
#include <string>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/NetworkManager.h"
#include "managed/networking/NetworkedBehaviour.h"
#include "managed/networking/PeerConnection.h"
#include "managed/networking/ReplicationServer.h"

using namespace QuarnEngine::Networking;

namespace
{
// A player is made by checking the prefab and the requested id, cloning the prefab at a start
// point and attaching the clone to the connection. Each failed check logs an error and returns
// before anything is cloned, so a refused request leaves no object behind. The same player slots
// on the connections are what the player count is taken from.
QuarnEngine::GameObject* CloneAt(QuarnEngine::GameObject* prefab, QuarnEngine::Vector3 position, QuarnEngine::Quaternion rotation)
{
    static const KavexInternalCallSite<QuarnEngine::Object*(QuarnEngine::Object*, QuarnEngine::Vector3&, QuarnEngine::Quaternion&)> site(
        &gKavexClassSlot<QuarnEngine::Object>, "Internal_InstantiateSingle_Injected", 3);
    return static_cast<QuarnEngine::GameObject*>(site(prefab, position, rotation));
}

void PlayerError(const std::string& text)
{
    if (LogFilter::get_IsErrorEnabled())
        NetworkLogError("NetworkManager::AddPlayerObject: " + text);
}

bool HasLivePlayer(PeerConnection* connection, int16_t id)
{
    // An id beyond the list is simply free: with two handles, id 2 gives false. The id must not be
    // negative, which the caller rules out first. A slot whose object has been destroyed also
    // counts as free, so that id can be used again.
    auto* handles = connection->m_PlayerHandles;
    if (!handles || id >= handles->get_Count())
        return false;
    PlayerSlot* slot = handles->get_Item(id);
    return slot && slot->IsValid() && NetworkObjectAlive(slot->m_GameObject);
}
} // namespace

void NetworkManager::AddPlayerObject(PeerConnection* connection, int16_t id)
{
    auto* prefab = static_cast<QuarnEngine::GameObject*>(m_PlayerObjectPrefab);
    if (!NetworkObjectAlive(prefab))
        return PlayerError("no player prefab is set");
    if (!QuarnEngine::GetComponent<NetworkIdentity>(prefab))
        return PlayerError("the player prefab has no NetworkIdentity");
    // The id comes from the wire: a negative one names no handle.
    if (id < 0)
        return PlayerError("player controller id " + std::to_string(id) + " is negative");
    if (HasLivePlayer(connection, id))
        return PlayerError("a player already exists for controller id " + std::to_string(id));

    // Without a start point the player appears at the origin, and the last component of 1 makes
    // the rotation the identity, meaning no turn.
    QuarnEngine::Vector3 position{0.0f, 0.0f, 0.0f};
    QuarnEngine::Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    if (QuarnEngine::Transform* start = PickStartPoint())
    {
        auto* placed = static_cast<QuarnEngine::TransformApi*>(start);
        position = placed->get_position();
        rotation = placed->get_rotation();
    }
    ReplicationServer::AttachPlayer(connection, CloneAt(prefab, position, rotation), id);
}

int32_t NetworkManager::get_playerCount()
{
    // With no server instance the count is 0.
    if (!ReplicationServer::s_Instance)
        return 0;
    auto* connections = ReplicationServer::get_Connections();
    int32_t count = 0;
    for (int32_t i = 0; connections && i < connections->get_Count(); ++i)
    {
        PeerConnection* connection = connections->get_Item(i);
        if (!connection || !connection->m_PlayerHandles)
            continue;
        for (int32_t h = 0; h < connection->m_PlayerHandles->get_Count(); ++h)
        {
            PlayerSlot* slot = connection->m_PlayerHandles->get_Item(h);
            // The condition groups as (slot and valid) ? 1 : 0, so empty and invalid slots add
            // nothing. One connection with a valid and an invalid slot and another with one valid
            // slot give 2. Players are counted, not connections, so a connection with two players
            // adds two.
            count += slot && slot->IsValid() ? 1 : 0;
        }
    }
    return count;
}
