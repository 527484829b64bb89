// A connection's state machine on its worker: the user and system packets
// it receives, the connect handshake with its attempts (straight or through
// a relay), acceptance and refusal, pings with the round-trip time,
// timeouts, orderly and refused disconnects, the user side's requests and
// the connection's timers, and the system packets it sends.
#include "Modules/PYLN/PYLNHost.h"
#include <cstring>
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNEvent.h"
#include "Modules/PYLN/PYLNHostInternal.h"
#include "Modules/PYLN/PYLNMessageBus.h"
#include "Modules/PYLN/PYLNNetLibraryManager.h"
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "Modules/PYLN/PYLNTime.h"
#include "Modules/PYLN/PYLNVirtualUserHost.h"
#include "Modules/PYLN/PYLNWorker.h"
#include "Runtime/Utilities/LogAssert.h"

using namespace PYLNPacketFormat;
using namespace PYLNHostInternal;

namespace
{
// Returns the text by value, so a caller that takes c_str() from it must use the pointer within
// the same statement, as the log calls below do.
core::string PeerText(const sockaddr_storage& peer, uint32_t length)
{
    return AddressToText(reinterpret_cast<const sockaddr*>(&peer), length);
}
} // namespace

// ---- State machine

namespace
{
// The parser's view of the connection's received window: every block id
// read makes the next packets carry the acknowledgement field.
class OwingWindow : public IPYLNReliableIdWindow
{
public:
    // Without acknowledgements (AcksType 0) nothing is ever owed: a reliable
    // block a peer sends anyway must not arm the acknowledgement timer.
    OwingWindow(PYLNReceivedReliableWindow& window, PYLNSendPass& send, bool acknowledges) : m_Window(window), m_Send(send), m_Acknowledges(acknowledges) {}
    bool ReceiveBlockId(uint16_t reliableId) override
    {
        // Noted before the window gives its verdict, so a repeated block also makes an
        // acknowledgement go out. A peer that sends a block again may have missed the previous
        // acknowledgement.
        if (m_Acknowledges)
            m_Send.NoteAcknowledgementOwed();
        return m_Window.ReceiveBlockId(reliableId);
    }

private:
    // Both references are borrowed. The object lives on the stack for the handling of one packet
    // and must not outlive the connection.
    PYLNReceivedReliableWindow& m_Window;
    PYLNSendPass& m_Send;
    bool m_Acknowledges;
};
} // namespace

// Enters a packet id into the received window and tells the caller whether to go on. Both texts
// are printf formats that take the connection id as their single argument. After false the caller
// must stop: a duplicate leaves the connection as it was, while an enormous loss has already
// recorded the error and begun the close.
bool PYLNConnection::RecordPacketId(uint16_t packetId, const char* duplicateText, const char* lossText)
{
    switch (m_PacketWindow.Receive(packetId))
    {
        case PYLNReceivedPacketWindow::Result::kDuplicate:
            ConsolePrintf(duplicateText, m_Id);
            return false;
        case PYLNReceivedPacketWindow::Result::kEnormousLoss:
            ConsolePrintf(lossText, m_Id);
            Fail(NetworkError::BadMessage);
            CloseReported();
            return false;
        case PYLNReceivedPacketWindow::Result::kAccepted:
            break;
    }
    return true;
}

// Checks a packet step by step before its messages reach the channel receivers. The order matters:
// the session is compared before the packet id is recorded, so a packet of another session cannot
// disturb the window or renew the receive time.
void PYLNConnection::HandleUserPacket(PYLNPacket* packet, uint32_t now)
{
    m_Now = now;
    const uint32_t state = m_State.load(std::memory_order_acquire);
    if (!PYLNSlotIn(state, kSlotReceivesUserPackets))
        return;
    const uint8_t acks = AcksTypeOf(m_Config);
    UserPacketHeader header;
    if (!ReadUserHeader(packet->Data(), packet->m_Length, acks, header))
        return;
    if (header.senderSessionId != m_RemoteSession)
    {
        ConsolePrintf("Warning: received user packet belongs to wrong session\n");
        return;
    }
    // User data in the accepted state shows that the peer already counts itself connected, so the
    // handshake completes here without waiting for its ping. This comes before RecordPacketId
    // because EnterConnected starts the window at this very id.
    if (state == kSlotAccepted)
    {
        EnterConnected(header.packetId);
    }
    if (!RecordPacketId(header.packetId, "Log: Packet has been already received, connection {%d}\n",
                        "Warning: lost enormous amount of packet, connection {%d} will be closed\n"))
        return;
    // Renewed before the checks for a full bus and for size, so a peer whose packets are dropped
    // for lack of room still counts as alive and does not run into the timeout.
    m_LastReceive = now;
    PYLNNetLibraryManager& manager = m_Host.GetManager();
    // The drop happens before acknowledgements are applied and before any message block is read.
    // None of the packet's reliable ids is noted as received, so none of them is acknowledged.
    if (manager.GetReceivedMessagesBus().IsFull())
    {
        manager.GetReceiveStatistics().m_Dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (packet->m_Length - kUserHeaderSize > m_Host.GetTopology().m_MaxPacketSize)
    {
        ConsolePrintf("Warning: received not well-formed packet, connection {%d} will be closed\n", m_Id);
        Fail(NetworkError::BadMessage);
        CloseReported();
        return;
    }
    if (acks && !m_Send->ApplyAcknowledgements(header.ackBase, header.ackBits))
    {
        Fail(NetworkError::BadMessage);
        CloseReported();
        return;
    }
    // The revision is set when a handshake starts, in Accept or HandleRequest, and cleared by
    // Finish. Without it the message area is not parsed.
    if (m_Revision != kRevisionCurrent)
        return;
    const uint8_t* messages = packet->Data() + m_HeaderSize;
    // The parser reports the ids of reliable blocks to this wrapper, which passes them to the real
    // window and marks the acknowledgement as owed.
    OwingWindow window(*m_Received, *m_Send, acks != 0);
    PYLNMessageParser parser(messages, packet->m_Length - m_HeaderSize, m_Config.m_ChannelCount, &window);
    PYLNMessageItem item;
    while (parser.Next(item))
    {
        PYLNEvent* event = m_Host.GetOwner().NewReceivedEvent();
        if (!event)
            break;
        // The events point into the packet's buffer instead of holding copies, so the packet takes
        // one more reference for each message. A packet with three messages gains three
        // references, and its data must stay until the last of them is given up.
        packet->m_Bus->AddReference(packet);
        event->m_Buffer = packet;
        event->m_DataPosition = uint16_t(item.position);
        event->m_DataLength = uint16_t(item.length);
        event->m_ConnectionId = m_Id;
        event->m_SessionId = m_SessionId.load(std::memory_order_relaxed);
        m_NoticeChannel = item.channelId;
        // A reliable id that the channel receiver itself reports as new also has to be
        // acknowledged, besides the block ids that the parser passes to the window.
        if (m_Receivers[item.channelId]->Receive(messages, item, event, *m_Received, *this, *this) == PYLNChannelReceiver::Result::kNewReliableId)
            m_Send->NoteAcknowledgementOwed();
    }
    if (parser.Failed())
    {
        Fail(NetworkError::BadMessage);
        Finish();
        return;
    }
    // Half of the configured delay gives outgoing data a chance to carry the acknowledgement
    // before the timer sends it. With a delay of 33 the timer is armed for 16, as the division
    // drops the remainder.
    if (acks && m_Send->GetAcknowledgementCounter() > 0)
        ArmAckTimer(m_Config.m_ProtocolOptional.m_AckDelay / 2);
}

// Sorts system packets by type once the state and the session allow it. Handlers may change the
// state, and a disconnect may finish the connection altogether, so nothing here relies on the
// state read at the start once a handler has run.
void PYLNConnection::HandleSystemPacket(PYLNPacket* packet, uint32_t now)
{
    m_Now = now;
    const uint32_t state = m_State.load(std::memory_order_acquire);
    if (PYLNSlotIn(state, kSlotIgnoresSystemPackets))
        return;
    // The relay's answer comes from the relay and not from the peer, so it is picked out by its
    // type byte before the peer header is read and the session compared. The length test keeps the
    // read of byte 2 inside the packet.
    if (packet->m_Length > 2 && packet->Data()[2] == kRelayConnect)
    {
        if (state == kSlotConnecting)
            ReceiveRelayAnswer(packet, now);
        return;
    }
    PeerSystemHeader header;
    if (!ReadPeerSystemHeader(packet->Data(), packet->m_Length, header))
        return;
    // A reserved slot takes only the request the intake reserved it for; the
    // user side may be setting up a slot it reserved for a connect call.
    if (state == kSlotReserved && header.type != kConnectRequest && header.type != kRelayConnectRequest)
        return;
    // A remote session of 0 means that the peer's session is not known yet. The first packet then
    // passes, and Accept or ReceivePing stores the session that later packets are compared with.
    if (m_RemoteSession != 0 && header.senderSessionId != m_RemoteSession)
    {
        ConsolePrintf("Warning: received system packet belongs to wrong session\n");
        return;
    }
    switch (header.type)
    {
        case kConnectRequest:
        case kRelayConnectRequest:
            Accept(packet, now);
            break;
        case kDisconnect:
            ReceiveDisconnect(packet);
            break;
        case kPing:
            ReceivePing(packet, now);
            ReadyForSendCheck();
            break;
        default:
            ConsolePrintf("Warning: received unknown type of system request\n");
            break;
    }
}

// Takes a connect request into a reserved slot, or refuses it and gives the slot back. The
// acceptance has no packet type of its own: the ping sent near the end tells the peer that it was
// accepted.
void PYLNConnection::Accept(PYLNPacket* packet, uint32_t now)
{
    m_Revision = kRevisionCurrent;
    ConnectRequestPacket request;
    uint8_t reason = 0;
    // A request that cannot be read is answered with the same reason as an unknown protocol
    // version. The configuration checksum is compared last, when both sides are known to use an
    // accepted version.
    if (!ReadConnectRequest(packet->Data(), packet->m_Length, request))
        reason = kDisconnectVersionRefused;
    else if (!IsAcceptedProtocolVersion(request.protocolVersion))
        reason = kDisconnectVersionRefused;
    else if (!IsAcceptedConfigCrc(request.configCrc, m_Config.GetConfigCrc()))
        reason = kDisconnectCrcRefused;
    if (reason)
    {
        m_Revision = kRevisionNone;
        PYLNConnection::SendRefusal(m_Host, *packet, reason);
        // The worker is given up before the slot is marked free. In the reverse order another
        // thread could reserve the slot while it still belongs to this worker.
        m_Host.ReleaseWorker(*this);
        m_State.store(kSlotFree, std::memory_order_seq_cst);
        return;
    }
    // Drops messages left in the outgoing queue and in the channels' held places, so that nothing
    // queued before this peer arrived is sent to it.
    Flush();
    m_LastReceive = now;
    SetPeer(packet->m_Address, packet->m_AddressLength);
    m_RemoteId = request.senderConnectionId;
    m_RemoteSession = request.senderSessionId;
    if (request.relayed)
    {
        // Everything goes back through the relay the request came from, with its ids swapped.
        m_RelayPath.firstRelayId = request.senderSecondRelayId;
        m_RelayPath.secondRelayId = request.senderFirstRelayId;
        m_RelayPath.networkId = request.relayNetworkId;
        m_RelayPath.state.store(kRelayPathRelayed, std::memory_order_relaxed);
    }
    // This must follow the peer address, the remote ids and the relay path. The ping carries the
    // remote session, which the peer compares with its own in ReceivePing, and a relayed ping
    // needs the relay ids for its prefix.
    SendPing(now);
    ArmTimer(m_PingTimer, kPYLNTimerPingsAndTimeouts, m_Config.m_ProtocolOptional.m_MinUpdateTimeout);
    m_State.store(kSlotAccepted, std::memory_order_seq_cst);
}

// Asks the relay for a path and arms the timer for the next try. When the attempts run out, a
// second round goes to the alternate address if there is one. With a maximum of 3 and a full first
// round, that makes three requests to the first address, three to the alternate, and a timeout
// error on the next call.
void PYLNConnection::RelayAttempt(uint32_t now)
{
    m_Now = now;
    m_PingTimer.RemoveFromList();
    const RuntimeConnectionConfig& defaults = m_Host.GetTopology().GetDefaultConfig();
    if (m_RelayPath.attemptsLeft == 0 && m_RelayPath.alternateLength > 0 && !m_RelayPath.alternateUsed)
    {
        m_RelayPath.attemptsLeft = defaults.m_ProtocolOptional.m_MaxConnectionAttempt;
        // Marks the second round as spent. Without this flag the attempts would be refilled each
        // time they reached zero and the connect would never fail.
        m_RelayPath.alternateUsed = true;
        SetPeer(&m_RelayPath.alternate, uint32_t(m_RelayPath.alternateLength));
    }
    if (m_RelayPath.attemptsLeft == 0)
    {
        ConsolePrintf("Log: cannot connect to relay server after %d attempt to address {%s}\n", m_Config.m_ProtocolOptional.m_MaxConnectionAttempt,
                      PeerText(m_Peer, m_PeerLength).c_str());
        Fail(NetworkError::Timeout);
        CloseReported();
        return;
    }
    --m_RelayPath.attemptsLeft;
    RelayConnectPacket request;
    request.networkId = m_RelayPath.networkId;
    request.sourceId = m_RelayPath.sourceId;
    request.nodeId = m_RelayPath.nodeId;
    request.connectionId = m_Id;
    uint8_t bytes[kRelayConnectSize];
    SendSystemPacket(bytes, WriteRelayConnect(bytes, sizeof(bytes), request));
    ArmTimer(m_PingTimer, kPYLNTimerConnectAttempts, defaults.m_ProtocolRequired.m_RelayConnectInterval);
}

// Ends the wait for the relay: stores the ids that the later prefixes need and goes straight on to
// the connect request for the peer.
void PYLNConnection::ReceiveRelayAnswer(PYLNPacket* packet, uint32_t now)
{
    RelayConnectAnswerPacket answer;
    if (!ReadRelayConnectAnswer(packet->Data(), packet->m_Length, answer))
        return;
    if (answer.errorCode != 0)
    {
        ConsolePrintf("Error: relay connection request for connection {%d} failed with error code {%d}\n", m_Id, answer.errorCode);
        CloseReported();
        return;
    }
    const uint32_t state = m_RelayPath.state.load(std::memory_order_relaxed);
    // An answer to a repeated request can arrive after the path is already set up. It is ignored,
    // so the relay ids stay fixed and no additional connect request goes out.
    if (state == kRelayPathRelayed)
        return;
    if (state != kRelayPathWaiting)
    {
        ConsolePrintf("Error: receive relay packet for connection {%d} which in the wrong state {%d}\n", m_Id, state);
        return;
    }
    m_RelayPath.firstRelayId = answer.valueAt8;
    // A second id that is already known is kept, and the one in the answer fills it only while it
    // is 0.
    if (m_RelayPath.secondRelayId == 0)
        m_RelayPath.secondRelayId = answer.valueAt6;
    // Must be stored before Attempt, which would otherwise see the waiting state and send another
    // request to the relay.
    m_RelayPath.state.store(kRelayPathRelayed, std::memory_order_relaxed);
    Attempt(now);
}

// Sends one connect request and arms the timer that calls this again through HandleTimer. With 3
// attempts and a connect timeout of 2000, requests leave at about 0, 2000 and 4000, and the call
// at about 6000 finds no attempts left and fails with a timeout. While the relay has not answered,
// the relay's own attempts run instead and these are not used up.
void PYLNConnection::Attempt(uint32_t now)
{
    m_Now = now;
    if (m_RelayPath.state.load(std::memory_order_relaxed) == kRelayPathWaiting)
    {
        RelayAttempt(now);
        return;
    }
    m_PingTimer.RemoveFromList();
    if (m_AttemptsLeft == 0)
    {
        ConsolePrintf("Log: cannot connect after {%d} attempt address {%s}\n", m_Config.m_ProtocolOptional.m_MaxConnectionAttempt,
                      PeerText(m_Peer, m_PeerLength).c_str());
        Fail(NetworkError::Timeout);
        CloseReported();
        return;
    }
    --m_AttemptsLeft;
    SendConnectRequest();
    ArmTimer(m_PingTimer, kPYLNTimerConnectAttempts, m_Config.m_ProtocolRequired.m_ConnectTimeout);
}

// Completes the handshake, measures the round trip and adapts the send rate. The connecting side
// learns here who accepted it; the accepting side learns here that its own ping arrived.
void PYLNConnection::ReceivePing(PYLNPacket* packet, uint32_t now)
{
    PeerSystemHeader header;
    // The result needs no check, because HandleSystemPacket has already read the same header with
    // success.
    ReadPeerSystemHeader(packet->Data(), packet->m_Length, header);
    if (!RecordPacketId(header.packetId, "Warning: Packet has been already received, connection {%d}\n",
                        "Warning: From ping lost enormous amount of packet, connection {%d} will be closed\n"))
        return;
    m_LastReceive = now;
    PingPacket ping;
    if (!ReadPing(packet->Data(), packet->m_Length, ping))
    {
        ConsolePrintf("Warning: malformed ping received\n");
        return;
    }
    // The peer must name this connection's current session. A ping meant for an earlier use of the
    // slot must not complete the handshake or change the timings.
    if (ping.receiverSessionId != m_SessionId.load(std::memory_order_relaxed))
        return;
    const uint32_t state = m_State.load(std::memory_order_acquire);
    if (state == kSlotConnecting || state == kSlotAccepted)
    {
        m_PingTimer.RemoveFromList();
        // An id of 0 marks the connecting side, which has not heard from the peer yet. The
        // accepting side took both values from the request in Accept.
        if (m_RemoteId == 0)
        {
            m_RemoteId = ping.senderConnectionId;
            m_RemoteSession = ping.senderSessionId;
        }
        // The reply follows the storing of the remote ids because it carries them, and the peer
        // drops a ping that does not name its session.
        SendPing(now);
        ArmTimer(m_PingTimer, kPYLNTimerPingsAndTimeouts, m_Config.m_ProtocolRequired.m_ReducedPingTimeout);
        EnterConnected(ping.packetId);
    }
    // Pings can overtake each other. One that is older than the newest packet received would bring
    // back an outdated clock and a wrong round trip, so it leaves the timings alone.
    if (ping.packetId == m_PacketWindow.GetNewest())
    {
        m_PeerClock = ping.clock;
        m_PeerClockArrival = now;
        // An echo of 0 means that the peer had no clock value of ours to send back, so there is no
        // round trip to measure.
        if (ping.echo != 0)
        {
            // The echo is our own clock from an earlier ping, and the hold time is how long the
            // peer kept it. Sent at 1000, held for 30 and back at 1080 gives 50. The signed type
            // turns a slightly negative result into 0 instead of a huge number.
            const int32_t rtt = int32_t(now - ping.echo - ping.holdTime);
            const uint32_t sample = rtt > 0 ? uint32_t(rtt) : 0;
            m_Rtt.store(sample, std::memory_order_relaxed);
            // The offset is taken from the quickest round trips, where the assumption that each
            // direction takes half is least in error. With now 1080, a peer clock of 5000 and a
            // sample of 50 the offset is 1080 - 5000 - 25 = -3945, so adding it to a peer time
            // gives local time. An equal sample refreshes the offset as well.
            if (sample <= m_MinRtt)
            {
                m_ClockOffset = int32_t(now - ping.clock - sample / 2);
                m_MinRtt = sample;
            }
        }
    }
    m_PeerOverflowDropRate = ping.overflowDropRate;
    m_PeerLossRate = ping.lossRate;
    // The peer's report of dropped packets steers our own send rate. A false result means that no
    // bandwidth is left, and the connection is closed as if it had timed out.
    if (!m_Bucket.Adapt(m_PeerOverflowDropRate, m_Config.m_ProtocolOptional.m_OverflowDropThreshold))
    {
        ConsolePrintf("Warning: From ping, allowed bandwidth is zero; connection {%d} will be closed\n", m_Id);
        Fail(NetworkError::Timeout);
        CloseReported();
    }
}

// Turns the peer's reason into the error that the user side will read, then ends the connection.
// An orderly disconnect leaves the last error untouched.
void PYLNConnection::ReceiveDisconnect(PYLNPacket* packet)
{
    DisconnectPacket disconnect;
    if (!ReadDisconnect(packet->Data(), packet->m_Length, disconnect))
        return;
    switch (disconnect.reason)
    {
        case kDisconnectOrderly:
            break;
        case kDisconnectNoResources:
            Fail(NetworkError::NoResources);
            break;
        case kDisconnectVersionRefused:
            // A refusal that names a version accepted here does not end the connect. The attempts
            // are refilled, and the attempt timer, which is not touched, sends the next request.
            if (IsAcceptedProtocolVersion(disconnect.protocolVersion))
            {
                m_Revision = kRevisionCurrent;
                m_AttemptsLeft = m_Config.m_ProtocolOptional.m_MaxConnectionAttempt;
                return;
            }
            ConsolePrintf("Log: Library version mismatch\n");
            Fail(NetworkError::VersionMismatch);
            break;
        case kDisconnectCrcRefused:
            Fail(NetworkError::CrcMismatch);
            break;
        default:
            Fail(NetworkError::BadMessage);
            break;
    }
    // Once the user side has been told of the connection, it must first see the disconnect, and
    // Finish follows later from HandleRequest. In other states the slot can be finished at once.
    if (m_State.load(std::memory_order_acquire) == kSlotConnectedReported)
        CloseReported();
    else
        Finish();
}

// The header size, the offset and the packet window are set before the state is stored, so a
// thread that sees the connected state finds them ready.
void PYLNConnection::EnterConnected(uint16_t packetId)
{
    if (IsRelayed())
    {
        m_HeaderOffset = kRelayPrefixSize;
        // Relayed packets carry a prefix before the header, and the send pass must leave room for
        // it, or a full packet would grow past its limit.
        m_Send->SetHeaderSize(m_HeaderSize + kRelayPrefixSize);
    }
    m_PacketWindow.Start(packetId);
    m_State.store(kSlotConnected, std::memory_order_seq_cst);
    PostNotice();
}

// Just records the error and changes no state. Callers do this before CloseReported or Finish, so
// that the error is in place when the new state becomes visible.
void PYLNConnection::Fail(NetworkError error)
{
    m_LastError.store(uint8_t(error), std::memory_order_relaxed);
}

// Moves a reported, accepted or connecting connection to disconnecting. The exchange is atomic
// because the user side may change the state at the same moment, and then its change stands. From
// other states nothing happens and no notice is posted.
void PYLNConnection::CloseReported()
{
    for (uint32_t from : {uint32_t(kSlotConnectedReported), uint32_t(kSlotAccepted), uint32_t(kSlotConnecting)})
    {
        // A fresh copy for each try, because a failed exchange overwrites it with the state it
        // found.
        uint32_t expected = from;
        if (m_State.compare_exchange_strong(expected, kSlotDisconnecting, std::memory_order_seq_cst))
        {
            PostNotice();
            return;
        }
    }
}

// Releases the messages that wait to be sent. Exchanging each held pointer for null gives this
// thread sole ownership, so a message cannot be released twice.
void PYLNConnection::Flush()
{
    while (PYLNEvent* event = PopOutgoing())
        ReleaseMessage(event);
    const uint32_t channels = m_Config.m_ChannelCount;
    for (uint32_t channel = 0; channel < channels; ++channel)
        if (PYLNEvent* held = m_LatestSent[channel].exchange(nullptr, std::memory_order_acq_rel))
            ReleaseMessage(held);
}

// Takes the connection out of its timer lists and resets the send pass, so that no timer fires for
// a connection that has ended.
void PYLNConnection::Detach()
{
    m_SendTimer.RemoveFromList();
    m_PingTimer.RemoveFromList();
    m_AckTimer.RemoveFromList();
    m_Send->Reset();
}

// Clears the connection at its end. Timers and the send pass go first, then the messages, then the
// receive side. The worker is released before the disconnected state is published, since the user
// side may act on the slot as soon as it sees that state.
void PYLNConnection::Finish()
{
    Detach();
    Flush();
    for (PYLNChannelReceiver* receiver : m_Receivers)
        receiver->Reset(*this);
    for (PYLNSharedOrderGroup* group : m_Groups)
        group->Reset(*this);
    m_Received->Reset();
    m_PacketWindow.Clear();
    m_Revision = kRevisionNone;
    m_Host.ReleaseWorker(*this);
    m_State.store(kSlotDisconnected, std::memory_order_seq_cst);
    PostNotice();
}

// Does on the worker what the user side asked for. The request itself is carried by the state: the
// same call means disconnect, connect or send, depending on what the slot holds.
void PYLNConnection::HandleRequest(uint32_t now)
{
    m_Now = now;
    const uint32_t state = m_State.load(std::memory_order_acquire);
    switch (state)
    {
        case kSlotDisconnectRequested:
            SendDisconnect(kDisconnectOrderly);
            Finish();
            break;
        case kSlotDisconnectSeen:
            Finish();
            break;
        case kSlotConnecting:
            // A timer in the list means that the attempts are already running. Starting again
            // would flush the queue and use up an additional attempt.
            if (!m_PingTimer.IsInList())
            {
                Flush();
                m_Revision = kRevisionCurrent;
                Attempt(now);
            }
            break;
        case kSlotConnectedReported:
            // A send that is already scheduled will take this message along. With a send delay the
            // first message arms the timer and later ones join it; with a delay of 0 the send pass
            // runs at once.
            if (m_SendTimer.IsInList())
                break;
            if (m_Config.m_ProtocolOptional.m_SendDelay)
                ArmSendTimer(m_Config.m_ProtocolOptional.m_SendDelay);
            else if (m_Revision == kRevisionCurrent)
                m_Send->Run(PYLNSendPass::Trigger::kUserSend, now);
            break;
        default:
            ConsolePrintf("connection in user state {%d}\n", state);
            break;
    }
}

// Tells the timers apart by their address. The ping timer has two uses: while connecting it drives
// the attempts, and afterwards it sends pings and checks for timeouts.
void PYLNConnection::HandleTimer(PYLNConnectionTimer* timer, uint32_t now)
{
    m_Now = now;
    const uint32_t state = m_State.load(std::memory_order_acquire);
    if (timer == &m_SendTimer || timer == &m_AckTimer)
    {
        if (PYLNSlotIn(state, kSlotReceivesUserPackets) && m_Revision == kRevisionCurrent)
            m_Send->Run(timer == &m_AckTimer ? PYLNSendPass::Trigger::kAckTimer : PYLNSendPass::Trigger::kSendTimer, now);
        return;
    }
    if (state == kSlotConnecting)
    {
        Attempt(now);
        return;
    }
    if (!PYLNSlotIn(state, kSlotChecksTimeouts))
        return;
    const uint32_t timeout = m_Config.m_ProtocolRequired.m_DisconnectTimeout;
    const uint32_t rtt = GetRtt();
    // Silence beyond the disconnect timeout closes the connection, and so does a measured round
    // trip longer than that timeout. The timeout is checked before the ping is sent, so a lost
    // peer gets no further ping.
    if (PYLNTimeIsLater(now, m_LastReceive + timeout) || rtt > timeout)
    {
        ConsolePrintf("Log: connection {%d} has been disconnected by timeout; address {%s} time {%d}, last rec time {%d} rtt {%d} timeout {%d}\n",
                      m_Id, PeerText(m_Peer, m_PeerLength).c_str(), now, m_LastReceive, rtt, timeout);
        Fail(NetworkError::Timeout);
        CloseReported();
        return;
    }
    SendPing(now);
    // An accepted connection that still waits for the peer's first packet pings at the reduced
    // interval, so that a lost ping delays the handshake less.
    ArmTimer(m_PingTimer, kPYLNTimerPingsAndTimeouts,
             state == kSlotAccepted ? m_Config.m_ProtocolRequired.m_ReducedPingTimeout : m_Config.m_ProtocolRequired.m_PingTimeout);
    ReadyForSendCheck();
}

void PYLNConnection::HandleResendTimer(PYLNEvent* message, uint32_t now)
{
    m_Now = now;
    if (PYLNSlotIn(m_State.load(std::memory_order_acquire), kSlotIgnoresSystemPackets))
        return;
    m_Send->Resend(message, now);
}

// Builds a ping from the connection's current timings. Its packet id comes from the counter that
// connect requests use too, so the peer can find duplicates and losses.
void PYLNConnection::SendPing(uint32_t now)
{
    PingPacket ping;
    ping.packetId = ++m_PacketIdCounter;
    ping.senderSessionId = m_SessionId.load(std::memory_order_relaxed);
    ping.senderConnectionId = m_Id;
    ping.receiverConnectionId = m_RemoteId;
    ping.clock = now;
    ping.echo = m_PeerClock;
    // The time our side kept the peer's clock, which the peer subtracts from its round trip. A
    // clock that arrived at 1080 and goes back at 1100 has a hold time of 20. Without a clock both
    // the echo and the hold time are 0.
    ping.holdTime = m_PeerClock ? now - m_PeerClockArrival : 0;
    ping.overflowDropRate = m_Host.GetManager().GetReceiveStatistics().m_OverflowDropRate.load(std::memory_order_relaxed);
    ping.lossRate = m_PacketWindow.TakeLossRate();
    ping.receiverSessionId = m_RemoteSession;
    uint8_t bytes[kPingSize];
    SendSystemPacket(bytes, WritePing(bytes, sizeof(bytes), ping));
}

void PYLNConnection::SendConnectRequest()
{
    ConnectRequestPacket request;
    request.packetId = ++m_PacketIdCounter;
    request.senderSessionId = m_SessionId.load(std::memory_order_relaxed);
    request.senderConnectionId = m_Id;
    request.receiverConnectionId = m_RemoteId;
    request.configCrc = m_Config.GetConfigCrc();
    // The request carries our own relay ids, and Accept on the other side swaps them to find the
    // way back.
    if (IsRelayed())
    {
        request.relayed = true;
        request.senderFirstRelayId = m_RelayPath.firstRelayId;
        request.senderSecondRelayId = m_RelayPath.secondRelayId;
        request.relayNetworkId = m_RelayPath.networkId;
    }
    uint8_t bytes[kRelayConnectRequestSize];
    SendSystemPacket(bytes, WriteConnectRequest(bytes, sizeof(bytes), request));
}

// Tells the peer why the connection ends. The packet takes no id from the counter, and no answer
// is awaited: HandleRequest calls Finish right after it.
void PYLNConnection::SendDisconnect(uint8_t reason)
{
    DisconnectPacket disconnect;
    disconnect.senderSessionId = m_SessionId.load(std::memory_order_relaxed);
    disconnect.senderConnectionId = m_Id;
    disconnect.receiverConnectionId = m_RemoteId;
    disconnect.reason = reason;
    uint8_t bytes[kDisconnectSize];
    SendSystemPacket(bytes, WriteDisconnect(bytes, sizeof(bytes), disconnect));
}

// Sends a finished system packet to the peer, behind the relay prefix when the path is relayed. A
// length of 0 means that nothing was written, and nothing is sent or counted.
void PYLNConnection::SendSystemPacket(const uint8_t* bytes, uint32_t length)
{
    // Room for the prefix and a relayed connect request. The length test below keeps the copy
    // within this buffer.
    uint8_t prefixed[kRelayPrefixSize + kRelayConnectRequestSize];
    if (length && IsRelayed() && length <= kRelayConnectRequestSize)
    {
        WriteRelayPrefix(prefixed, kRelayPrefixSize, m_RelayPath.firstRelayId, m_RelayPath.secondRelayId);
        memcpy(prefixed + kRelayPrefixSize, bytes, length);
        bytes = prefixed;
        length += kRelayPrefixSize;
    }
    if (length && m_Host.SendTo(bytes, length, m_Peer, m_PeerLength))
        CountPacket(length);
}

// Answers a request from the packet alone and reads no connection state, since the refused peer
// has never been stored in a slot.
void PYLNConnection::SendRefusal(PYLNHost& host, const PYLNPacket& request, uint8_t reason)
{
    PeerSystemHeader header;
    if (!ReadPeerSystemHeader(request.Data(), request.m_Length, header))
        return;
    DisconnectPacket refusal;
    refusal.receiverConnectionId = header.senderConnectionId;
    refusal.reason = reason;
    uint8_t bytes[kRelayPrefixSize + kDisconnectSize];
    uint32_t prefix = 0;
    // A relayed request is refused through the same relay with its two ids exchanged, as Accept
    // does for the way back. The length is checked before the ids are read from the packet. For a
    // direct request the prefix stays 0 and the refusal starts at the first byte.
    if (header.type == kRelayConnectRequest && request.m_Length >= kRelayConnectRequestSize)
        prefix = WriteRelayPrefix(bytes, sizeof(bytes), ReadU16BE(request.Data() + 21), ReadU16BE(request.Data() + 19));
    sockaddr_storage peer = {};
    // The address length is cut to the size of the local structure, so the copy cannot run past
    // it.
    const uint32_t length = request.m_AddressLength < sizeof(peer) ? request.m_AddressLength : uint32_t(sizeof(peer));
    memcpy(&peer, request.m_Address, length);
    host.SendTo(bytes, prefix + WriteDisconnect(bytes + prefix, sizeof(bytes) - prefix, refusal), peer, length);
}
