// The host's registration with a relay server: the server's address with
// its IPv6 alternate, the connect requests with their attempts, the pings
// while registered, the leave, the server's answers and disconnects, and
// the event the user side takes; and the reset of a relay endpoint record.
#include "Modules/PYLN/PYLNHost.h"
#include <cstring>
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNLog.h"
#include "Modules/PYLN/PYLNMessageBus.h"
#include "Modules/PYLN/PYLNNetLibraryManager.h"
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "Modules/PYLN/PYLNTime.h"
#include "Runtime/Utilities/LogAssert.h"

using namespace PYLNPacketFormat;

namespace
{
const char kSourceFile[] = "Modules/PYLN/PYLNHostRelay";
} // namespace

// ---- Relay server: the host's registration

void PYLNRelayEndpoint::Reset(uint32_t attempts, uint32_t newState)
{
    // All bits set marks the network and source as not assigned, and an alternate length of -1
    // marks that there is no alternate address. The state is stored last, so a thread that reads
    // the new state also sees the cleared fields.
    networkId = sourceId = ~0ull;
    nodeId = 0;
    attemptsLeft = attempts;
    firstRelayId = secondRelayId = 0;
    alternateUsed = false;
    alternateLength = -1;
    state.store(newState, std::memory_order_seq_cst);
}

// Turns a numeric address into the server's address and prepares the alternate. A null or empty
// address counts as a failure, like one that cannot be resolved: the length becomes 0 and the
// caller must not use the address.
bool PYLNHost::ResolveRelay(const char* address, uint16_t port, sockaddr_storage& out, uint32_t& length, PYLNRelayEndpoint& endpoint) const
{
    const int32_t resolved = address && *address ? ResolveNumericAddress(address, port, &out, sizeof(out), m_Family) : -1;
    if (resolved <= 0)
    {
        length = 0;
        return false;
    }
    length = uint32_t(resolved);
    // An IPv4 socket cannot send to the mapped form; only an IPv6 one has an alternate.
    endpoint.alternateLength = m_Family == AF_INET6 && out.ss_family == AF_INET6
                                   ? Ipv4TextToIpv6Address(address, port, &endpoint.alternate, sizeof(endpoint.alternate))
                                   : -1;
    return true;
}

// Prepares the registration and sends nothing itself: RelayStep does the sending once the state
// says registering. A host holds one registration at a time, and an ended one must first be taken
// through TakeRelayEvent before a new one can start.
NetworkError PYLNHost::ConnectAsNetworkHost(const char* address, uint16_t port, uint64_t networkId, uint64_t sourceId, uint16_t nodeId)
{
    const uint32_t state = m_Relay.state.load(std::memory_order_acquire);
    if (state != kRelayHostNone)
    {
        PYLNLog(kPYLNLogWarning, kSourceFile, __LINE__, "Network host has been already existed state={%d}", state);
        return NetworkError::NoResources;
    }
    const RuntimeConnectionConfig& defaults = m_Topology.GetDefaultConfig();
    const uint32_t attempts = defaults.m_ProtocolOptional.m_MaxConnectionAttempt;
    m_Relay.Reset(attempts, kRelayHostNone);
    // On failure the state stays at none, so the caller may try again with another address.
    if (!ResolveRelay(address, port, m_RelayAddress, m_RelayAddressLength, m_Relay))
        return NetworkError::WrongOperation;
    m_Relay.networkId = networkId;
    m_Relay.sourceId = sourceId;
    m_Relay.nodeId = nodeId;
    // Sets the last send just over one interval back, so the first request is already due. With an
    // interval of 500 the difference is 501, which passes the test in RelayStep.
    m_RelayLastSend = PYLNGetTime() - defaults.m_ProtocolRequired.m_RelayConnectInterval - 1;
    m_Relay.attemptsLeft = attempts;
    m_RelayFirstPending = true; // the first request goes out on the next pass
    // Stored last, because RelayStep acts on the other fields as soon as it sees this state.
    m_Relay.state.store(kRelayHostRegistering, std::memory_order_seq_cst);
    return NetworkError::Ok;
}

// Reports each change once. Registered becomes reported with the connect event, and ended becomes
// none with the disconnect event, which makes the host free for a new registration.
NetworkEventType PYLNHost::TakeRelayEvent()
{
    uint32_t expected = kRelayHostRegistered;
    if (m_Relay.state.compare_exchange_strong(expected, kRelayHostReported, std::memory_order_seq_cst))
        return NetworkEventType::ConnectEvent;
    // The failed exchange has put the actual state into expected, so this tests the state found by
    // the exchange and needs no second load.
    if (expected == kRelayHostEnded)
    {
        m_Relay.Reset(m_Topology.GetDefaultConfig().m_ProtocolOptional.m_MaxConnectionAttempt, kRelayHostNone);
        return NetworkEventType::DisconnectEvent;
    }
    return NetworkEventType::NoEvent;
}

// One pass of the registration: it sends at most one packet, and what it sends depends on the
// state. A full sent-packet bus postpones the pass without using up an attempt.
void PYLNHost::RelayStep(uint32_t now)
{
    const uint32_t state = m_Relay.state.load(std::memory_order_acquire);
    if (state == kRelayHostNone || state == kRelayHostEnded || m_Manager.GetSentPacketBus().IsFull())
        return;
    const RuntimeConnectionConfig& defaults = m_Topology.GetDefaultConfig();
    uint8_t bytes[kRelayConnectSize];
    if (state == kRelayHostRegistering)
    {
        // The signed difference stays right when the clock wraps: a last send at 0xFFFFFFF0 and a
        // now of 0x10 give 32. The pending flag lets the first request through whatever the clock
        // says.
        if (!m_RelayFirstPending && int32_t(now - m_RelayLastSend) <= int32_t(defaults.m_ProtocolRequired.m_RelayConnectInterval))
            return;
        m_RelayFirstPending = false;
        // The alternate address gets one full round of its own. With a maximum of 3 attempts,
        // three requests go to the first address and three to the alternate, and the next pass
        // that is due ends the registration.
        if (m_Relay.attemptsLeft == 0 && m_Relay.alternateLength > 0 && !m_Relay.alternateUsed)
        {
            m_Relay.attemptsLeft = defaults.m_ProtocolOptional.m_MaxConnectionAttempt;
            m_Relay.alternateUsed = true;
            // Replaces the server address for good, so later pings and the leave go to the address
            // that answered.
            memcpy(&m_RelayAddress, &m_Relay.alternate, sizeof(m_RelayAddress));
            m_RelayAddressLength = uint32_t(m_Relay.alternateLength);
        }
        if (m_Relay.attemptsLeft == 0)
        {
            m_Relay.state.store(kRelayHostEnded, std::memory_order_seq_cst);
            ConsolePrintf("Warning: Cannot connect to relay server after {%d} attempt\n", defaults.m_ProtocolOptional.m_MaxConnectionAttempt);
            return;
        }
        --m_Relay.attemptsLeft;
        m_RelayLastSend = now;
        RelayConnectPacket request;
        request.networkId = m_Relay.networkId;
        request.sourceId = m_Relay.sourceId;
        request.nodeId = m_Relay.nodeId;
        SendTo(bytes, WriteRelayConnect(bytes, sizeof(bytes), request), m_RelayAddress, m_RelayAddressLength);
        return;
    }
    if (state == kRelayHostRegistered || state == kRelayHostReported)
    {
        // Pings keep to their own interval, counted from the last packet sent, which may have been
        // a connect request.
        if (int32_t(now - m_RelayLastSend) <= int32_t(defaults.m_ProtocolRequired.m_RelayPingInterval))
            return;
        m_RelayLastSend = now;
        SendTo(bytes, WriteRelayNodePacket(bytes, sizeof(bytes), kRelayPing, m_Relay.firstRelayId), m_RelayAddress, m_RelayAddressLength);
        return;
    }
    if (state == kRelayHostLeaving)
    {
        // Without an id the relay never confirmed the registration, so there is nothing to leave.
        // The registration ends in both cases, without waiting for an answer.
        if (m_Relay.firstRelayId)
            SendTo(bytes, WriteRelayNodePacket(bytes, sizeof(bytes), kRelayDisconnect, m_Relay.firstRelayId), m_RelayAddress, m_RelayAddressLength);
        m_Relay.state.store(kRelayHostEnded, std::memory_order_seq_cst);
    }
}

// Finishes the registration on the relay's answer. Answers in other states are ignored, so a late
// or repeated one cannot change the id or bring back an ended registration.
void PYLNHost::HandleRelayAnswer(const PYLNPacket& packet)
{
    RelayConnectAnswerPacket answer;
    if (m_Relay.state.load(std::memory_order_acquire) != kRelayHostRegistering || !ReadRelayConnectAnswer(packet.Data(), packet.m_Length, answer))
        return;
    if (answer.errorCode != 0)
    {
        ConsolePrintf("Error: host connection request failed with error code {%d}\n", answer.errorCode);
        m_Relay.state.store(kRelayHostEnded, std::memory_order_seq_cst);
        return;
    }
    // For a host both ids in the answer must be the same. An answer where they differ ends the
    // registration, as an error code does.
    if (answer.valueAt6 != answer.valueAt8)
    {
        ConsolePrintf("Error: host connection request failed host nodeid assignment\n");
        m_Relay.state.store(kRelayHostEnded, std::memory_order_seq_cst);
        return;
    }
    // The id is stored before the state, because RelayStep puts it into its pings once it sees the
    // registered state.
    m_Relay.firstRelayId = answer.valueAt6;
    m_Relay.state.store(kRelayHostRegistered, std::memory_order_seq_cst);
}

// Ends the registration when the relay says so. The packet must be readable, the host must be
// registered, and the network must be the one it registered for; otherwise the packet is logged
// and ignored.
void PYLNHost::HandleRelayDisconnect(const PYLNPacket& packet)
{
    uint64_t networkId = 0;
    if (!ReadRelayDisconnect(packet.Data(), packet.m_Length, &networkId))
    {
        ConsolePrintf("Log: malformed disconnection packet from relay come in\n");
        return;
    }
    const uint32_t state = m_Relay.state.load(std::memory_order_acquire);
    if (state != kRelayHostRegistered && state != kRelayHostReported)
    {
        ConsolePrintf("Log: host has been already disconnected\n");
        return;
    }
    if (networkId != m_Relay.networkId)
    {
        ConsolePrintf("Log: disconnection packet for network {%llX} doesn't match host network {%llX}\n", (unsigned long long)networkId,
                      (unsigned long long)m_Relay.networkId);
        return;
    }
    // The fields are kept here, and TakeRelayEvent clears them when the user side takes the
    // disconnect event.
    m_Relay.state.store(kRelayHostEnded, std::memory_order_seq_cst);
}
