#pragma once
// "QuarnEngine.Networking.PlayerConnection.PlayerMessage": what a player
// connection's message subscribers receive. Apart from the rest of the player
// connection so that the event classes can be closed over it.
#include <cstdint>
#include "Platform/Kavex/KavexTypes.h"

namespace QuarnEngine::Networking::PlayerConnection
{
struct PlayerMessage : KavexObject
{
    int32_t m_PlayerId;
    KavexArrayOf<uint8_t>* m_Data; // null for a message without bytes
};
} // namespace QuarnEngine::Networking::PlayerConnection
