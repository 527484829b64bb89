// QuarnEngine.Networking.ReplicationServer: sending to all, ready or
// observing connections, to a player's owners or one connection id, and the
// connections' traffic totals.
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/ReplicationServer.h"
#include "Platform/Kavex/KavexApi.h"

using namespace QuarnEngine::Networking;
using QuarnEngine::GameObject;

namespace
{
// Selects which send method of the connection SendBy calls. The public broadcasts choose a value
// and hand it down through ToAll or ToReady, so one loop over the connections serves all three
// ways of sending.
enum class Route
{
    Reliable,
    Unreliable,
    Channel,
};

bool SendBy(PeerConnection* connection, Route route, int16_t type, NetworkMessageBase* body, int32_t channelId)
{
    switch (route)
    {
    case Route::Reliable:
        return connection->Send(type, body);
    case Route::Unreliable:
        return connection->SendRecordUnreliable(type, body);
    // Leaves the switch for the channel send after it, which also gives the function a return on
    // every path. The channel id matters only on this route; the other two pass 0 and ignore it.
    case Route::Channel:
        break;
    }
    return connection->SendRecordOnChannel(type, body, channelId);
}

ConnectionList* Table()
{
    // Callers use the result without a null check, whereas ToAll asks for ExistingConnections and
    // has to allow for null.
    return ReplicationServer::get_Connections();
}

void LogBroadcast(const char* operation, int16_t type)
{
    // The level is tested before the text is put together, so a broadcast does no string work when
    // developer logging is off.
    if (LogFilter::get_IsDeveloperEnabled())
        NetworkLogDeveloper(std::string("ReplicationServer::") + operation + " message type " + std::to_string(type));
}

bool ToAll(Route route, int16_t type, NetworkMessageBase* body, int32_t channelId)
{
    ConnectionList* connections = ReplicationServer::ExistingConnections();
    bool result = true;
    // A missing list counts as empty and yields true. The table can have null entries, which are
    // skipped.
    for (int32_t i = 0; connections && i < connections->get_Count(); ++i)
        if (PeerConnection* connection = connections->get_Item(i))
            result &= SendBy(connection, route, type, body, channelId);
    return result;
}

// The object's observers; null without an identity or before it was started
// on the server.
ConnectionList* ObserversOf(GameObject* gameObject)
{
    NetworkIdentity* identity = nullptr;
    // TryGetIdentity logs an error when a non-null object has no identity, so callers that get
    // null back need not report that case themselves.
    if (!gameObject || !ReplicationServer::TryGetIdentity(gameObject, identity))
        return nullptr;
    return identity->m_Observers;
}

bool ToReady(GameObject* gameObject, Route route, int16_t type, NetworkMessageBase* body, int32_t channelId)
{
    // Without an object the message goes to every ready connection of the table, and the result is
    // true whatever the single sends returned. With an object it goes to the ready observers and a
    // failed send makes the result false.
    if (!gameObject)
    {
        ConnectionList* connections = Table();
        for (int32_t i = 0; i < connections->get_Count(); ++i)
        {
            PeerConnection* connection = connections->get_Item(i);
            if (connection && connection->m_IsReady)
                SendBy(connection, route, type, body, channelId);
        }
        return true;
    }
    ConnectionList* observers = ObserversOf(gameObject);
    // False here means there was no observer list at all; an existing but empty list falls through
    // the loop and returns true.
    if (!observers)
        return false;
    bool result = true;
    for (int32_t i = 0; i < observers->get_Count(); ++i)
    {
        PeerConnection* connection = observers->get_Item(i);
        if (connection && connection->m_IsReady)
            result &= SendBy(connection, route, type, body, channelId);
    }
    return result;
}

bool BytesToReady(ConnectionList* connections, ByteArray* bytes, int32_t count, int32_t channelId)
{
    // Starts true, so a list without ready connections counts as success and draws no warning from
    // BroadcastBytesToReady.
    bool result = true;
    for (int32_t i = 0; i < connections->get_Count(); ++i)
    {
        PeerConnection* connection = connections->get_Item(i);
        if (connection && connection->m_IsReady)
            result &= connection->SendRawBytes(bytes, count, channelId);
    }
    return result;
}

// The first connection, from `start`, with a valid slot holding the player.
int32_t NextOwnerOf(GameObject* player, int32_t start)
{
    ConnectionList* connections = Table();
    // Callers resume the search by passing the last hit plus one. If connections 2 and 5 hold the
    // player, a start of 0 gives 2, a start of 3 gives 5 and a start of 6 gives -1.
    for (int32_t i = start; i < connections->get_Count(); ++i)
    {
        PeerConnection* connection = connections->get_Item(i);
        if (!connection || !connection->m_PlayerHandles)
            continue;
        for (int32_t s = 0; s < connection->m_PlayerHandles->get_Count(); ++s)
        {
            PlayerSlot* slot = connection->m_PlayerHandles->get_Item(s);
            // Returns on the first matching slot, so a connection that holds the player in two
            // slots is still found only once.
            if (slot && slot->IsValid() && slot->m_GameObject == player)
                return i;
        }
    }
    return -1;
}
} // namespace

bool ReplicationServer::BroadcastAll(int16_t type, NetworkMessageBase* body)
{
    LogBroadcast("BroadcastAll", type);
    return ToAll(Route::Reliable, type, body, 0);
}

bool ReplicationServer::BroadcastAllUnreliable(int16_t type, NetworkMessageBase* body)
{
    LogBroadcast("BroadcastAllUnreliable", type);
    return ToAll(Route::Unreliable, type, body, 0);
}

bool ReplicationServer::BroadcastAllOnChannel(int16_t type, NetworkMessageBase* body, int32_t channelId)
{
    LogBroadcast("BroadcastAllOnChannel", type);
    return ToAll(Route::Channel, type, body, channelId);
}

bool ReplicationServer::BroadcastObservers(GameObject* gameObject, int16_t type, NetworkMessageBase* body)
{
    LogBroadcast("BroadcastObservers", type);
    // Readiness is not tested here, unlike in BroadcastReady. DestroyIdentity relies on this call
    // to reach every observer while the list is still filled.
    ConnectionList* observers = ObserversOf(gameObject);
    if (!observers)
        return false;
    bool result = true;
    for (int32_t i = 0; i < observers->get_Count(); ++i)
        if (PeerConnection* connection = observers->get_Item(i))
            result &= connection->Send(type, body);
    return result;
}

bool ReplicationServer::BroadcastReady(GameObject* gameObject, int16_t type, NetworkMessageBase* body)
{
    LogBroadcast("BroadcastReady", type);
    // A null object is allowed and widens the broadcast to all ready connections, as for the two
    // variants below.
    return ToReady(gameObject, Route::Reliable, type, body, 0);
}

bool ReplicationServer::BroadcastReadyUnreliable(GameObject* gameObject, int16_t type, NetworkMessageBase* body)
{
    LogBroadcast("BroadcastReadyUnreliable", type);
    return ToReady(gameObject, Route::Unreliable, type, body, 0);
}

bool ReplicationServer::BroadcastReadyOnChannel(GameObject* gameObject, int16_t type, NetworkMessageBase* body, int32_t channelId)
{
    LogBroadcast("BroadcastReadyOnChannel", type);
    return ToReady(gameObject, Route::Channel, type, body, channelId);
}

void ReplicationServer::BroadcastWriterToReady(GameObject* gameObject, MessageWriter* writer, int32_t channelId)
{
    // Only the used part of the writer's buffer is sent; its count, not the array's length, is
    // what is checked and passed on. A count equal to kMaxWriterBytes is still accepted.
    const ByteSegment used = writer->Segment();
    if (used.count > kMaxWriterBytes)
        QuarnEngine::CoreRaise("QuarnException", ("ReplicationServer: the writer's buffer is too big (" + std::to_string(used.count) +
                                                  " bytes, at most " + std::to_string(kMaxWriterBytes) + ")")
                                                     .c_str());
    BroadcastBytesToReady(gameObject, used.array, used.count, channelId);
}

void ReplicationServer::BroadcastBytesToReady(GameObject* gameObject, ByteArray* bytes, int32_t count, int32_t channelId)
{
    if (!gameObject)
    {
        // The method returns nothing, so a log line is the only trace of a failed send, and it
        // does not say which connection failed.
        if (!BytesToReady(Table(), bytes, count, channelId))
            NetworkLogWarning("ReplicationServer::BroadcastBytesToReady: a send failed");
        return;
    }
    ConnectionList* observers = ObserversOf(gameObject);
    // A null list means the object has no identity or was not started on the server yet, so there
    // is nobody to send to.
    if (!observers)
    {
        NetworkLogWarning("ReplicationServer::BroadcastBytesToReady: object " + NetworkObjectName(gameObject) + " has not been spawned");
        return;
    }
    if (!BytesToReady(observers, bytes, count, channelId))
        NetworkLogWarning("ReplicationServer::BroadcastBytesToReady: a send for object " + NetworkObjectName(gameObject) + " failed");
}

void ReplicationServer::SendBytesToPlayerObject(GameObject* player, ByteArray* bytes, int32_t count, int32_t channelId)
{
    // Sends to each connection that holds the player, resuming after the last hit until the search
    // gives -1. A player held by no connection is passed over silently.
    for (int32_t i = NextOwnerOf(player, 0); i >= 0; i = NextOwnerOf(player, i + 1))
        Table()->get_Item(i)->SendRawBytes(bytes, count, channelId);
}

bool ReplicationServer::SendToPlayerObject(GameObject* player, int16_t type, NetworkMessageBase* body)
{
    // Only the first owner in table order gets the message, unlike SendBytesToPlayerObject, which
    // reaches all of them.
    const int32_t owner = NextOwnerOf(player, 0);
    if (owner < 0)
    {
        NetworkLogError("ReplicationServer::SendToPlayerObject: no connection holds player " + NetworkObjectName(player));
        return false;
    }
    return Table()->get_Item(owner)->Send(type, body);
}

bool ReplicationServer::SendToConnectionId(int32_t connectionId, int16_t type, NetworkMessageBase* body)
{
    ConnectionList* connections = Table();
    // A negative id raises the table's out-of-range error.
    PeerConnection* connection = connectionId < connections->get_Count() ? connections->get_Item(connectionId) : nullptr;
    // Reached both for an id at or past the end of the table and for an id whose entry is null;
    // either way the caller gets false and an error line.
    if (!connection)
    {
        NetworkLogError("ReplicationServer::SendToConnectionId: no connection " + std::to_string(connectionId));
        return false;
    }
    return connection->Send(type, body);
}

void ReplicationServer::SumOutgoingStats(int32_t& messages, int32_t& bufferedMessages, int32_t& bytes, int32_t& lastBufferedPerSecond)
{
    // The out parameters are running totals for the loop, so they are cleared first. With an empty
    // table all four stay 0.
    messages = bufferedMessages = bytes = lastBufferedPerSecond = 0;
    ConnectionList* connections = Table();
    for (int32_t i = 0; i < connections->get_Count(); ++i)
    {
        PeerConnection* connection = connections->get_Item(i);
        if (!connection)
            continue;
        // Fresh zeroed counters for each connection, added to the totals afterwards, so the totals
        // are never handed to GetSentStats directly.
        int32_t counts[4] = {};
        connection->GetSentStats(counts[0], counts[1], counts[2], counts[3]);
        messages += counts[0];
        bufferedMessages += counts[1];
        bytes += counts[2];
        lastBufferedPerSecond += counts[3];
    }
}

void ReplicationServer::SumIncomingStats(int32_t& messages, int32_t& bytes)
{
    // Cleared for the same reason as in SumOutgoingStats: whatever the caller left in the
    // variables must not count.
    messages = bytes = 0;
    ConnectionList* connections = Table();
    for (int32_t i = 0; i < connections->get_Count(); ++i)
    {
        PeerConnection* connection = connections->get_Item(i);
        if (!connection)
            continue;
        int32_t counts[2] = {};
        connection->GetReceivedStats(counts[0], counts[1]);
        messages += counts[0];
        bytes += counts[1];
    }
}

MessageTypeStatsMap* ReplicationServer::CollectPacketStats()
{
    // The result is a new map on each call, so the merge never adds entries to a connection's own
    // map.
    auto* result = static_cast<MessageTypeStatsMap*>(KavexObjectNew(gKavexClassSlot<MessageTypeStatsMap>));
    ConnectionList* connections = Table();
    for (int32_t i = 0; i < connections->get_Count(); ++i)
    {
        PeerConnection* connection = connections->get_Item(i);
        MessageTypeStatsMap* stats = connection ? connection->m_MessageTypeStats : nullptr;
        // A null entry or a connection without statistics gives a null map, which the loop
        // condition treats as empty.
        for (int32_t e = 0; stats && e < stats->get_Count(); ++e)
        {
            const int16_t type = (*stats->m_Keys)[uintptr_t(e)];
            MessageTypeStats* entry = (*stats->m_Values)[uintptr_t(e)];
            MessageTypeStats* stored = nullptr;
            // Merges by message type: the first entry of a type goes in through
            // MessageTypeStats::New, later ones are added to it. If type 5 is stored with a count
            // of 3 and another connection has 4, the stored count becomes 7, and the bytes add up
            // likewise.
            if (result->TryGetValue(type, KavexOut<MessageTypeStats*>{&stored}))
            {
                stored->m_Count += entry->m_Count;
                stored->m_ByteCount += entry->m_ByteCount;
            }
            else
                result->set_Item(type, MessageTypeStats::New(entry));
        }
    }
    return result;
}

void ReplicationServer::ResetPacketStats()
{
    ConnectionList* connections = Table();
    // Clears the statistics connection by connection, since the server keeps no totals of its own
    // here: the sums above are worked out anew on each call.
    for (int32_t i = 0; i < connections->get_Count(); ++i)
        if (PeerConnection* connection = connections->get_Item(i))
            connection->ClearStats();
}
