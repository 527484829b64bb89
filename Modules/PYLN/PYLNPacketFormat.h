#pragma once
// The bytes of the transport on the wire, in one place: every system packet
// (connect, disconnect, ping, the relay server's packets, broadcast
// discovery) with its builder and reader, the user packet header with its
// acknowledgement field, the relay prefix, and the framing of user messages
// with the parser that walks them.
//
// Builders write at the given position and return the bytes written (0 when
// the capacity is too small). Readers check every size before they read and
// print the transport's warning for a malformed packet, which the caller then
// drops (or, for a connection's user packet, closes the connection on).
#include <cstddef>
#include <cstdint>

namespace PYLNPacketFormat
{
constexpr uint32_t kProtocolVersion = 0x00030001;
// Datagrams of this size or less carry no packet.
constexpr uint32_t kMaxDroppedPacketSize = 5;
constexpr uint32_t kRelayPrefixSize = 4;
constexpr uint32_t kUserHeaderSize = 6;
constexpr uint32_t kMaxMessageLength = 0x7FFF;
constexpr uint8_t kCombinedMessageMarker = 0xFE;
constexpr uint8_t kReliableBlockMarker = 0xFF;

enum SystemPacketType : uint8_t
{
    kConnectRequest = 1,
    kRelayConnectRequest = 2,
    kDisconnect = 3,
    kPing = 4,
    kRelayConnect = 5,
    kRelayDisconnect = 6,
    kRelayPing = 7,
    kBroadcastDiscovery = 9,
};

// Sizes without a relay prefix.
constexpr uint32_t kConnectRequestSize = 19;
constexpr uint32_t kRelayConnectRequestSize = 31;
constexpr uint32_t kDisconnectSize = 16;
constexpr uint32_t kPingSize = 27;
constexpr uint32_t kRelayConnectSize = 27;
constexpr uint32_t kRelayConnectAnswerSize = 10;
constexpr uint32_t kRelayNodePacketSize = 5; // relay disconnect and relay ping, as sent
constexpr uint32_t kRelayDisconnectReceivedSize = 11;
constexpr uint32_t kBroadcastHeaderSize = 49;
// The fields every peer-to-peer system packet (types 1 to 4) carries.
constexpr uint32_t kPeerSystemHeaderSize = 11;

enum DisconnectReason : uint8_t
{
    kDisconnectOrderly = 0,
    kDisconnectNoResources = 4,
    kDisconnectVersionRefused = 9,
    kDisconnectCrcRefused = 10,
};

inline uint16_t ReadU16BE(const uint8_t* at)
{
    return uint16_t((uint32_t(at[0]) << 8) | at[1]);
}
inline uint32_t ReadU32BE(const uint8_t* at)
{
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}
inline void WriteU16BE(uint8_t* at, uint16_t value)
{
    at[0] = uint8_t(value >> 8);
    at[1] = uint8_t(value);
}
inline void WriteU32BE(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

// A protocol version field is accepted in either byte order.
bool IsAcceptedProtocolVersion(uint32_t field);
// So is a configuration checksum that equals the receiver's own.
bool IsAcceptedConfigCrc(uint32_t field, uint32_t own);

// ---- Message lengths: one byte below 128, else two, big-endian with the top bit set.
// 1 or 2; 0 for a length above 0x7FFF.
uint32_t MessageLengthFieldSize(uint32_t length);
// The field's bytes, 0 when the length cannot be encoded or does not fit.
uint32_t WriteMessageLength(uint8_t* out, size_t capacity, uint32_t length);
// The length and the field's size; false when the field runs past the bytes available.
bool ReadMessageLength(const uint8_t* data, size_t available, uint32_t* length, uint32_t* fieldSize);

// The sub-messages of a combined message's data: [length][payload] after
// another. From *position, the next one's payload (at *position after the
// call, minus its length) and length; false when none is left or its length
// is missing or runs past the end, which ends the message.
bool ReadSubMessage(const uint8_t* data, uint32_t size, uint32_t* position, uint32_t* payloadPosition, uint32_t* payloadLength);

// ---- System packets. Session ids and the relay network and source ids are
// opaque tokens: their bytes travel as they lie in memory.
// The first two bytes, big-endian: 0 for a system packet, else the
// receiver's connection id.
inline bool IsSystemPacket(const uint8_t* data)
{
    return ReadU16BE(data) == 0;
}

// The fields at offsets 2 to 10 of a peer-to-peer system packet.
struct PeerSystemHeader
{
    uint8_t type;
    uint16_t packetId;
    uint16_t senderSessionId;
    uint16_t senderConnectionId;
    uint16_t receiverConnectionId;
};
bool ReadPeerSystemHeader(const uint8_t* data, size_t size, PeerSystemHeader& header);

struct ConnectRequestPacket
{
    uint16_t packetId = 0;
    uint16_t senderSessionId = 0;
    uint16_t senderConnectionId = 0;
    uint16_t receiverConnectionId = 0; // 0 until the sender has learnt it
    uint32_t protocolVersion = kProtocolVersion; // 0 without a negotiated revision
    uint32_t configCrc = 0;
    bool relayed = false; // type 2 and its relay fields
    uint16_t senderFirstRelayId = 0;
    uint16_t senderSecondRelayId = 0;
    uint64_t relayNetworkId = 0;
};
uint32_t WriteConnectRequest(uint8_t* out, size_t capacity, const ConnectRequestPacket& packet);
bool ReadConnectRequest(const uint8_t* data, size_t size, ConnectRequestPacket& packet);

struct DisconnectPacket
{
    uint16_t senderSessionId = 0; // 0 when refusing a request without a connection
    uint16_t senderConnectionId = 0;
    uint16_t receiverConnectionId = 0;
    uint32_t protocolVersion = kProtocolVersion;
    uint8_t reason = kDisconnectOrderly;
};
uint32_t WriteDisconnect(uint8_t* out, size_t capacity, const DisconnectPacket& packet);
bool ReadDisconnect(const uint8_t* data, size_t size, DisconnectPacket& packet);

struct PingPacket
{
    uint16_t packetId = 0;
    uint16_t senderSessionId = 0;
    uint16_t senderConnectionId = 0;
    uint16_t receiverConnectionId = 0;
    uint32_t clock = 0; // the sender's clock when built, ms
    uint32_t echo = 0; // the clock of the last ping from the peer, 0 if none
    uint32_t holdTime = 0; // ms between that ping's arrival and this one
    uint8_t overflowDropRate = 0; // per cent
    uint8_t lossRate = 0; // per cent
    uint16_t receiverSessionId = 0; // as the sender knows it, 0 before
};
uint32_t WritePing(uint8_t* out, size_t capacity, const PingPacket& packet);
// Exactly 27 bytes.
bool ReadPing(const uint8_t* data, size_t size, PingPacket& packet);

// A host's registration with a relay server, or a connection's request for a path.
struct RelayConnectPacket
{
    uint64_t networkId = 0;
    uint64_t sourceId = 0;
    uint16_t nodeId = 0;
    uint16_t connectionId = 0; // 0 for the host's own registration
};
uint32_t WriteRelayConnect(uint8_t* out, size_t capacity, const RelayConnectPacket& packet);

struct RelayConnectAnswerPacket
{
    uint8_t errorCode = 0;
    uint16_t connectionId = 0; // 0 answers the host's registration
    uint16_t valueAt6 = 0; // host: the assigned node id; connection: the second relay id
    uint16_t valueAt8 = 0; // host: equal to valueAt6; connection: the first relay id
};
// Exactly 10 bytes.
bool ReadRelayConnectAnswer(const uint8_t* data, size_t size, RelayConnectAnswerPacket& packet);

// A relay disconnect (6) or relay ping (7) from a host to its relay server.
uint32_t WriteRelayNodePacket(uint8_t* out, size_t capacity, SystemPacketType type, uint16_t nodeId);
// The relay server's disconnect, 11 bytes; the network id it names.
bool ReadRelayDisconnect(const uint8_t* data, size_t size, uint64_t* networkId);

struct BroadcastCredentials
{
    uint32_t key = 0;
    uint32_t version = 0;
    uint32_t subversion = 0;
};
// port: the one the sending host's own socket is bound to.
uint32_t WriteBroadcastDiscovery(uint8_t* out, size_t capacity, uint16_t port, const BroadcastCredentials& credentials,
                                 const uint8_t* data, uint32_t dataSize);
enum class BroadcastCheck
{
    kAccepted,
    kTooShort, // ignored without a word
    kWrongCredentials,
};
// Whether a broadcast packet carries these credentials; wrong ones are
// reported on the console.
BroadcastCheck CheckBroadcastCredentials(const uint8_t* data, size_t size, const BroadcastCredentials& credentials);
// The sender's port and where its user data lies (offset 49, size - 49).
uint16_t ReadBroadcastPort(const uint8_t* data);

// ---- User packets.
// The 4 bytes in front of every packet of a relayed connection.
uint32_t WriteRelayPrefix(uint8_t* out, size_t capacity, uint16_t firstRelayId, uint16_t secondRelayId);

// 6 bytes, or 8 + 4 x AcksType with acknowledgements.
constexpr uint32_t UserHeaderSize(uint8_t acksType)
{
    return acksType ? 8u + 4u * acksType : kUserHeaderSize;
}

struct UserPacketHeader
{
    uint16_t receiverConnectionId = 0;
    uint16_t packetId = 0;
    uint16_t senderSessionId = 0;
    // With acknowledgements: the newest reliable id the field covers, and its
    // 4 x AcksType bytes from the oldest to the newest.
    uint16_t ackBase = 0;
    const uint8_t* ackBits = nullptr;
};
uint32_t WriteUserHeader(uint8_t* out, size_t capacity, const UserPacketHeader& header, uint8_t acksType);
// False (reported) when the packet is shorter than its header; ackBits then
// points into the data.
bool ReadUserHeader(const uint8_t* data, size_t size, uint8_t acksType, UserPacketHeader& header);
// Whether the acknowledgement field marks the reliable id as received: in
// the byte k-th from the newest, bit j stands for base - 8k - j.
bool AckFieldHasMessage(const uint8_t* ackBits, uint8_t acksType, uint16_t ackBase, uint16_t reliableId);

// ---- Messages after the user header.
// [0xFE] channel id, length: the framing in front of a plain or combined
// message's length bytes (channel header, payload, sub-messages).
uint32_t WriteMessageHeader(uint8_t* out, size_t capacity, uint8_t channelId, uint32_t length, bool combined);
// 0xFF, length, id: in front of a reliable block's inner messages.
uint32_t WriteReliableBlockHeader(uint8_t* out, size_t capacity, uint16_t reliableId, uint32_t innerLength);
} // namespace PYLNPacketFormat

// What a connection's received reliable window says of a reliable block's
// id; the window belongs to the channel layer.
class IPYLNReliableIdWindow
{
public:
    // Records the id; true when it was not received before.
    virtual bool ReceiveBlockId(uint16_t reliableId) = 0;

protected:
    ~IPYLNReliableIdWindow() = default;
};

// One message handed to its channel: the channel id, where the bytes after
// the length field start (from the start of the messages) and their length,
// and whether it is a combined message.
struct PYLNMessageItem
{
    uint32_t position = 0;
    uint32_t length = 0;
    uint8_t channelId = 0;
    bool combined = false;
};

// Walks the messages of a user packet: plain and combined messages, reliable
// blocks (whose inner messages come out one by one, or which are skipped
// whole when their id was received before) and individually acknowledged
// messages (as plain ones: their channel reads the id). Any malformed item
// ends the walk with its warning printed.
class PYLNMessageParser
{
public:
    // channelCount: the connection's channels; ids from it on name none.
    // window: null takes every reliable block as new.
    PYLNMessageParser(const uint8_t* messages, size_t size, uint32_t channelCount, IPYLNReliableIdWindow* window)
        : m_Data(messages), m_End(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size)), m_ChannelCount(channelCount), m_Window(window)
    {
    }

    // The next item; false at the end or on an error (then Failed()).
    [[gnu::always_inline]] bool Next(PYLNMessageItem& item);
    bool Failed() const { return m_Failed; }

private:
    bool Fail(const char* text);
    bool FailShort();
    bool FailMalformed();
    bool FailUnknownChannel(uint8_t channelId);

    const uint8_t* m_Data;
    uint32_t m_Position = 0;
    uint32_t m_End;
    uint32_t m_BlockEnd = 0;
    uint32_t m_ChannelCount;
    IPYLNReliableIdWindow* m_Window;
    bool m_InBlock = false;
    bool m_Failed = false;
};

// Always inline: it runs once per message of every received packet, and in
// the caller's loop the item stays in registers instead of passing through
// memory on every call.
inline bool PYLNMessageParser::Next(PYLNMessageItem& item)
{
    if (m_Failed)
        return false;
    const uint8_t* const data = m_Data;
    uint32_t position = m_Position;
    for (;;)
    {
        if (m_InBlock && position == m_BlockEnd)
            m_InBlock = false;
        // Inside a reliable block its items must stay within it.
        const uint32_t limit = m_InBlock ? m_BlockEnd : m_End;
        uint32_t remaining = limit - position;
        if (remaining < 2)
        {
            m_Position = position;
            return remaining == 0 ? false : FailShort();
        }
        uint8_t first = data[position];
        const bool combined = first == PYLNPacketFormat::kCombinedMessageMarker;
        if (first == PYLNPacketFormat::kReliableBlockMarker)
        {
            // A block holds plain and combined messages only.
            m_Position = position;
            if (m_InBlock)
                return FailMalformed();
            uint32_t length = data[position + 1];
            uint32_t fieldSize = 1;
            if (length & 0x80)
            {
                if (remaining < 3)
                    return FailShort();
                length = ((length & 0x7F) << 8) | data[position + 2];
                fieldSize = 2;
            }
            position += 1 + fieldSize;
            remaining -= 1 + fieldSize;
            // The length counts the two id bytes and must stay within the packet.
            if (length < 2 || length > remaining)
                return FailMalformed();
            const uint16_t reliableId = uint16_t((data[position] << 8) | data[position + 1]);
            if (m_Window && !m_Window->ReceiveBlockId(reliableId))
            {
                position += length;
                continue;
            }
            m_BlockEnd = position + length;
            position += 2;
            m_InBlock = true;
            continue;
        }
        if (combined)
        {
            ++position;
            --remaining;
            if (remaining < 2)
            {
                m_Position = position;
                return FailMalformed();
            }
            first = data[position];
        }
        if (first >= m_ChannelCount)
        {
            m_Position = position;
            return FailUnknownChannel(first);
        }
        uint32_t length = data[position + 1];
        uint32_t fieldSize = 1;
        if (length & 0x80)
        {
            if (remaining < 3)
            {
                m_Position = position;
                return FailShort();
            }
            length = ((length & 0x7F) << 8) | data[position + 2];
            fieldSize = 2;
        }
        if (length > remaining - 1 - fieldSize)
        {
            m_Position = position;
            return FailMalformed();
        }
        item.position = position + 1 + fieldSize;
        item.length = length;
        item.channelId = first;
        item.combined = combined;
        m_Position = item.position + length;
        return true;
    }
}
