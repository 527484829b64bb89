// QuarnEngine.Networking.NetworkClientCore: the per-frame pump of the
// client's transport events, its error reports and closing.
#include <vector>
#include "Modules/PYLN/PYLNNetworkError.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/HostNameLookup.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/TransportLayer.h"
#include "Platform/Kavex/KavexApi.h"

using namespace QuarnEngine::Networking;

namespace
{
// Pumps one client's transport host each frame: takes a finished name lookup, reads events up to a
// limit, passes data and connection changes to the connection's handlers, then flushes what is to
// be sent. The client state decides how far a poll gets, and a host id of -1 ends it at once.
// Closing a client does not remove its host: the host moves to a list shared by all clients, which
// PollClosingHosts drains until the disconnect has gone out or the time is up. That list belongs
// to one transport object and is dropped when another takes its place.
constexpr int32_t kDataEvent = int32_t(::NetworkEventType::DataEvent);
constexpr int32_t kConnectEvent = int32_t(::NetworkEventType::ConnectEvent);
constexpr int32_t kDisconnectEvent = int32_t(::NetworkEventType::DisconnectEvent);
constexpr int32_t kNothingEvent = int32_t(::NetworkEventType::NoEvent);
constexpr int32_t kClientErrorRecordSize = 200;

int32_t ClientWholeSecond()
{
    return int32_t(NetworkTime());
}

// How long the transport has to send a closed connection's disconnect.
constexpr float kClosingHostSeconds = 1.0f;

// A host whose client has let go of it. removeAt is a NetworkTime value: closed at 12.5, the host
// is due at 13.5 even if no disconnect was reported.
struct ClosingHost
{
    int32_t hostId;
    float removeAt;
};
// Has entries only while gClosingLayer is set: the layer is stored before a host is added, and the
// list is cleared before the layer is nulled. The helpers below use the layer unchecked because of
// this.
std::vector<ClosingHost> gClosingHosts;
// The transport the closing hosts belong to: a transport put in its place
// knows none of them.
TransportLayer* gClosingLayer = nullptr;
// Their events are read into this buffer and dropped.
ByteArray* gClosingBuffer = nullptr;

void RemoveTransportHost(int32_t hostId)
{
    gClosingLayer->Operations().RemoveHost(gClosingLayer, hostId);
}

bool ClosingLayerReplaced()
{
    if (gClosingLayer == NetworkManager::transport())
        return false;
    // The ids mean nothing to another transport, which may use the same numbers for its own hosts,
    // so they are dropped without RemoveHost.
    gClosingHosts.clear();
    KavexGCWriteBarrier(&gClosingLayer, static_cast<TransportLayer*>(nullptr));
    return true;
}

void KeepClosingHost(int32_t hostId)
{
    // Called for its clearing: entries of a former transport must go before the new layer is
    // stored, or their ids would be used on it.
    ClosingLayerReplaced();
    if (!NetworkManager::transport())
        return;
    KavexGCWriteBarrier(&gClosingLayer, NetworkManager::transport());
    gClosingHosts.push_back({hostId, NetworkTime() + kClosingHostSeconds});
}

// Reads the host's events; true once the transport reports the connection
// gone, which it does after sending the disconnect.
bool DisconnectWentOut(int32_t hostId, ByteArray* buffer)
{
    TransportLayer* layer = gClosingLayer;
    // The limit keeps a busy host from holding up the frame. Reaching it returns false, so the
    // host stays listed and is read again until its deadline.
    for (int32_t handled = 0; handled < NetworkClientCore::kMaxEventsPerPoll; ++handled)
    {
        int32_t connectionId = 0;
        int32_t channelId = 0;
        int32_t received = 0;
        uint8_t error = 0;
        const int32_t event = layer->Operations().ReceiveFromHost(layer, hostId, connectionId, channelId, buffer,
                                                                  NetworkClientCore::kReceiveBufferSize, received, error);
        if (event == kDisconnectEvent)
            return true;
        if (event == kNothingEvent)
            return false;
    }
    return false;
}
} // namespace

void NetworkClientCore::PollClosingHosts()
{
    if (gClosingHosts.empty() || ClosingLayerReplaced())
        return;
    if (!gClosingBuffer)
        KavexGCWriteBarrier(&gClosingBuffer, static_cast<ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, kReceiveBufferSize)));
    // The index moves on only past a host that stays. With hosts 4, 7, 9, erasing 7 at index 1
    // brings 9 to index 1.
    for (size_t i = 0; i < gClosingHosts.size();)
    {
        ClosingHost& closing = gClosingHosts[i];
        // Events are read before the clock is checked, so an overdue host still gets a last read.
        // With removeAt 13.5, a poll at 13.4 keeps the host and one at 13.5 removes it.
        if (!DisconnectWentOut(closing.hostId, gClosingBuffer) && NetworkTime() < closing.removeAt)
        {
            ++i;
            continue;
        }
        RemoveTransportHost(closing.hostId);
        // The reference closing points into the vector and must not be used after this.
        gClosingHosts.erase(gClosingHosts.begin() + std::ptrdiff_t(i));
    }
}

// Makes no RemoveHost call, unlike RemoveClosingHosts, so it fits a transport that no longer holds
// these hosts.
void NetworkClientCore::ForgetClosingHosts()
{
    gClosingHosts.clear();
    KavexGCWriteBarrier(&gClosingLayer, static_cast<TransportLayer*>(nullptr));
}

void NetworkClientCore::RemoveClosingHosts()
{
    if (ClosingLayerReplaced())
        return;
    for (const ClosingHost& closing : gClosingHosts)
        RemoveTransportHost(closing.hostId);
    gClosingHosts.clear();
}

int32_t NetworkClientCore::ClosingHostCount()
{
    return int32_t(gClosingHosts.size());
}

void NetworkClientCore::OwnPollNetwork()
{
    if (m_HostId == -1)
        return;
    // The switch below acts on whatever state the lookup leaves, within the same poll.
    if (m_State == int32_t(ClientState::ResolvingName))
        TakeNameLookup();
    switch (ClientState(m_State))
    {
    case ClientState::Idle:
    case ClientState::ResolvingName:
    case ClientState::Disconnected:
        return;
    case ClientState::NameResolved:
        // Set before FinishConnect, so that a state set in there is not overwritten.
        m_State = int32_t(ClientState::Connecting);
        FinishConnect();
        return;
    case ClientState::Failed:
        // The error handler still sees the state Failed. Disconnected then makes later polls
        // return above, so the failure is reported once.
        ReportConnectError(kNameOrEndPointError);
        m_State = int32_t(ClientState::Disconnected);
        return;
    case ClientState::Connecting:
    case ClientState::Connected:
        break;
    }
    if (m_Connection && ClientWholeSecond() != m_StatSecond)
        m_StatSecond = ClientWholeSecond();

    TransportLayer* layer = NetworkManager::transport();
    // Counting from 1 and comparing after the event allows at most kMaxEventsPerPoll receive
    // calls.
    for (int32_t handled = 1;; ++handled)
    {
        int32_t connectionId = 0;
        int32_t channelId = 0;
        int32_t received = 0;
        uint8_t error = 0;
        const int32_t event =
            layer->Operations().ReceiveFromHost(layer, m_HostId, connectionId, channelId, m_ReceiveBuffer, kReceiveBufferSize, received, error);
        // Tested again at each use, because a handler run by this loop can close the client, which
        // nulls m_Connection.
        if (m_Connection)
            m_Connection->m_LastError = error;
        if (event != kNothingEvent)
            NetworkLogDeveloper("Client host " + std::to_string(m_HostId) + " event " + std::to_string(event) + " error " + std::to_string(error));
        switch (event)
        {
        case kDataEvent:
            if (error != 0)
            {
                // Leaves the whole poll: no further event is read and the flush at the end is
                // skipped in this frame.
                ReportDataError(error);
                return;
            }
            m_ReceiveReader->ResetTo(m_ReceiveBuffer);
            if (m_Connection)
                m_Connection->TransportReceive(m_ReceiveBuffer, received, channelId);
            break;
        case kConnectEvent:
            NetworkLogDebug("Client connected");
            if (error != 0)
            {
                ReportConnectError(error);
                return;
            }
            // Set before the handler runs, so that it already finds the client connected. A
            // connect event with an error leaves the state as it was.
            m_State = int32_t(ClientState::Connected);
            if (m_Connection)
                m_Connection->InvokeHandlerWithoutBody(kConnectType);
            break;
        case kDisconnectEvent:
            NetworkLogDebug("Client disconnected");
            // The host id stays; later polls stop at this state, and OwnCloseConnection or
            // StopRunning gives up the host.
            m_State = int32_t(ClientState::Disconnected);
            // A timeout makes no error report; of the handlers, just the disconnect handler hears
            // of it.
            if (error != 0 && error != kTimeoutError)
                ReportDisconnectError(error);
            ClientObjectScene::ForgetReadyConnection(m_Connection);
            if (m_Connection)
                m_Connection->InvokeHandlerWithoutBody(kDisconnectType);
            break;
        case kNothingEvent:
            break;
        default:
            NetworkLogError("Client received the unknown transport event " + std::to_string(event));
            break;
        }
        if (handled >= kMaxEventsPerPoll)
        {
            NetworkLogDebug("Client handled the limit of " + std::to_string(kMaxEventsPerPoll) + " events this frame");
            break;
        }
        if (event == kNothingEvent || m_HostId == -1)
            break;
    }
    if (m_Connection && m_State == int32_t(ClientState::Connected))
        m_Connection->FlushAllChannels();
}

void NetworkClientCore::ReportConnectError(int32_t error)
{
    NetworkLogError("Client connect error " + std::to_string(error));
    ReportError(error);
}

void NetworkClientCore::ReportDataError(int32_t error)
{
    NetworkLogError("Client data error " + std::to_string(error));
    ReportError(error);
}

void NetworkClientCore::ReportDisconnectError(int32_t error)
{
    NetworkLogError("Client disconnect error " + std::to_string(error));
    ReportError(error);
}

// Presents the error to the handler like a received message: the record is written into a byte
// array and a reader is set on the same array. Without a handler for kErrorType, the caller's log
// line is all that remains.
void NetworkClientCore::ReportError(int32_t error)
{
    MessageHandler* handler = m_Handlers->FindHandler(kErrorType);
    if (!handler)
        return;
    auto* record = NewBody<ErrorCodeBody>();
    record->errorCode = error;
    auto* bytes = static_cast<ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, kClientErrorRecordSize));
    MessageWriter* writer = MessageWriter::New(bytes);
    record->WriteTo(writer);
    auto* message = static_cast<ReceivedMessage*>(KavexObjectNew(gKavexClassSlot<ReceivedMessage>));
    message->msgType = kErrorType;
    KavexGCWriteBarrier(&message->conn, m_Connection);
    KavexGCWriteBarrier(&message->reader, MessageReader::New(bytes));
    message->channelId = 0;
    handler->InvokeLogged(message);
}

void NetworkClientCore::OwnCloseConnection()
{
    m_State = int32_t(ClientState::Disconnected);
    AbandonNameLookup(m_NameLookup);
    ClientObjectScene::ForgetReadyConnection(m_Connection);
    // A repeated call ends here, since the first one nulled the connection.
    if (!m_Connection)
        return;
    m_Connection->Disconnect();
    m_Connection->Dispose();
    KavexGCWriteBarrier(&m_Connection, static_cast<PeerConnection*>(nullptr));
    if (m_HostId != -1)
    {
        // Removing the host now would drop the disconnect before the
        // transport's thread sends it: the server would notice only by timeout.
        KeepClosingHost(m_HostId);
        // Ends the loop in OwnPollNetwork if a handler made this call, and keeps StopRunning from
        // removing the host before its disconnect is sent.
        m_HostId = -1;
    }
}

void NetworkClientCore::StopRunning()
{
    NetworkLogDebug("Stopping client " + std::to_string(m_HostId));
    AbandonNameLookup(m_NameLookup);
    // Removes the host at once, without waiting for a disconnect. After OwnCloseConnection the id
    // is -1 and the host is left to the closing list.
    if (m_HostId != -1)
    {
        TransportLayer* layer = NetworkManager::transport();
        layer->Operations().RemoveHost(layer, m_HostId);
        m_HostId = -1;
    }
    RemoveFromClientList(this);
    if (clientList()->get_Count() == 0)
        s_ClientsActive = false;
}
