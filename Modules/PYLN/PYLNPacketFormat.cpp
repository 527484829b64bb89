/*
 * Turns the transport's packet structs into bytes at fixed offsets and back, and holds the failure
 * paths of the message parser. The builders test the capacity for the whole packet before the
 * first byte goes out, so a return of 0 leaves the buffer untouched; a reader that returns false
 * likewise leaves its outputs as they were. Most integers travel big-endian, while sender session
 * ids and 64-bit relay ids are copied raw. The functions keep no state between calls, so a writer
 * and its reader agree only through their matching offsets and must be changed together. The
 * parser's state is its own, and a failure recorded here stops its walk for good.
 */
#include "Modules/PYLN/PYLNPacketFormat.h"
#include <cstring>
#include "Runtime/Utilities/LogAssert.h"

namespace PYLNPacketFormat
{
namespace
{
// FailShort prints this text and FailMalformed the next; they differ only in the space before the
// newline.
const char kNotWellFormedShort[] = "Warning: this packet is not well formed. Possible hack attack, connection will be closed. \n";
const char kNotWellFormed[] = "Warning: this packet is not well formed. Possible hack attack, connection will be closed.\n";

// Goes through memcpy because packet fields lie at odd offsets such as 5, where a direct 16-bit
// load could be misaligned. No byte order is applied, so a value copied in and out on one machine
// comes back with the same bytes.
uint16_t ReadRaw16(const uint8_t* at)
{
    uint16_t value;
    memcpy(&value, at, sizeof(value));
    return value;
}

uint64_t ReadRaw64(const uint8_t* at)
{
    uint64_t value;
    memcpy(&value, at, sizeof(value));
    return value;
}

void WriteRaw16(uint8_t* at, uint16_t value)
{
    memcpy(at, &value, sizeof(value));
}

void WriteRaw64(uint8_t* at, uint64_t value)
{
    memcpy(at, &value, sizeof(value));
}

uint32_t ReadU32LE(const uint8_t* at)
{
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

void WriteU32LE(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
    at[3] = uint8_t(value >> 24);
}

// Serves the two acceptance checks below, which compare a field in both byte orders.
uint32_t ByteSwap32(uint32_t value)
{
    return __builtin_bswap32(value);
}

// The system header: two zero bytes and the type.
void WriteSystemHeader(uint8_t* out, SystemPacketType type)
{
    out[0] = 0;
    out[1] = 0;
    out[2] = type;
}

// The key big-endian followed by 32 zero bytes, then version and subversion.
void WriteCredentials(uint8_t* out, const BroadcastCredentials& credentials)
{
    // The offsets count from the start of the packet, not of the credentials: key at 5, zeros from
    // 9 to 40, version at 41, subversion at 45, which ends exactly at kBroadcastHeaderSize (49).
    WriteU32BE(out + 5, credentials.key);
    memset(out + 9, 0, 32);
    WriteU32BE(out + 41, credentials.version);
    WriteU32BE(out + 45, credentials.subversion);
}
} // namespace

// With kProtocolVersion 0x00030001 this accepts 0x00030001 and 0x01000300. The tolerance matters
// because a connect request carries its version little-endian while a disconnect carries it
// big-endian.
bool IsAcceptedProtocolVersion(uint32_t field)
{
    return field == kProtocolVersion || ByteSwap32(field) == kProtocolVersion;
}

bool IsAcceptedConfigCrc(uint32_t field, uint32_t own)
{
    return field == own || ByteSwap32(field) == own;
}

// The limit is what 15 bits can hold, since the top bit of the first byte selects the two-byte
// form: 127 takes one byte, 128 takes two.
uint32_t MessageLengthFieldSize(uint32_t length)
{
    if (length > kMaxMessageLength)
        return 0;
    return length < 128 ? 1 : 2;
}

uint32_t WriteMessageLength(uint8_t* out, size_t capacity, uint32_t length)
{
    const uint32_t size = MessageLengthFieldSize(length);
    if (size == 0 || capacity < size)
        return 0;
    if (size == 1)
    {
        out[0] = uint8_t(length);
        return 1;
    }
    // 300 is 0x012C and becomes 0x81 0x2C; ReadMessageLength masks off the top bit and gets 300
    // back.
    out[0] = uint8_t(0x80 | (length >> 8));
    out[1] = uint8_t(length);
    return 2;
}

bool ReadMessageLength(const uint8_t* data, size_t available, uint32_t* length, uint32_t* fieldSize)
{
    if (available < 1)
        return false;
    if ((data[0] & 0x80) == 0)
    {
        *length = data[0];
        *fieldSize = 1;
        return true;
    }
    // The second byte is tested separately because a field cut off after its first byte is only
    // recognisable once the top bit has been seen. A small value in the long form is accepted too:
    // 0x80 0x05 reads as 5.
    if (available < 2)
        return false;
    *length = (uint32_t(data[0] & 0x7F) << 8) | data[1];
    *fieldSize = 2;
    return true;
}

bool ReadSubMessage(const uint8_t* data, uint32_t size, uint32_t* position, uint32_t* payloadPosition, uint32_t* payloadLength)
{
    if (*position >= size)
        return false;
    uint32_t length = 0, fieldSize = 0;
    // The order matters: a successful ReadMessageLength guarantees that fieldSize fits in the
    // bytes left, so the subtraction after it cannot wrap. On failure *position does not move, so
    // a caller can tell a bad item (*position < size) from a normal end. With the bytes 03 a b c
    // 00, the calls yield length 3 at 1, then length 0 at 5, then false.
    if (!ReadMessageLength(data + *position, size - *position, &length, &fieldSize) || length > size - *position - fieldSize)
        return false;
    *payloadPosition = *position + fieldSize;
    *payloadLength = length;
    *position = *payloadPosition + length;
    return true;
}

// Checks the size alone; the type is passed on as received, whether or not it is one of the peer
// types.
bool ReadPeerSystemHeader(const uint8_t* data, size_t size, PeerSystemHeader& header)
{
    if (size < kPeerSystemHeaderSize)
    {
        ConsolePrintf("Warning: received system packet is too short\n");
        return false;
    }
    header.type = data[2];
    header.packetId = ReadU16BE(data + 3);
    header.senderSessionId = ReadRaw16(data + 5);
    header.senderConnectionId = ReadU16BE(data + 7);
    header.receiverConnectionId = ReadU16BE(data + 9);
    return true;
}

uint32_t WriteConnectRequest(uint8_t* out, size_t capacity, const ConnectRequestPacket& packet)
{
    const uint32_t size = packet.relayed ? kRelayConnectRequestSize : kConnectRequestSize;
    if (capacity < size)
        return 0;
    // The type written here is what ReadConnectRequest uses to decide whether relay fields follow,
    // so type and size must be chosen from the same flag.
    WriteSystemHeader(out, packet.relayed ? kRelayConnectRequest : kConnectRequest);
    WriteU16BE(out + 3, packet.packetId);
    WriteRaw16(out + 5, packet.senderSessionId);
    WriteU16BE(out + 7, packet.senderConnectionId);
    WriteU16BE(out + 9, packet.receiverConnectionId);
    WriteU32LE(out + 11, packet.protocolVersion);
    WriteU32BE(out + 15, packet.configCrc);
    if (packet.relayed)
    {
        WriteU16BE(out + 19, packet.senderFirstRelayId);
        WriteU16BE(out + 21, packet.senderSecondRelayId);
        WriteRaw64(out + 23, packet.relayNetworkId);
    }
    return size;
}

bool ReadConnectRequest(const uint8_t* data, size_t size, ConnectRequestPacket& packet)
{
    // The size test comes first so that data[2] is not read from a shorter datagram. A relay
    // request of 19 to 30 bytes is refused even though the plain part would fit; bytes beyond the
    // expected size are ignored.
    const bool relayed = size > 2 && data[2] == kRelayConnectRequest;
    if (size < (relayed ? kRelayConnectRequestSize : kConnectRequestSize))
    {
        ConsolePrintf("Warning: malformed connect request received\n");
        return false;
    }
    packet.relayed = relayed;
    packet.packetId = ReadU16BE(data + 3);
    packet.senderSessionId = ReadRaw16(data + 5);
    packet.senderConnectionId = ReadU16BE(data + 7);
    packet.receiverConnectionId = ReadU16BE(data + 9);
    packet.protocolVersion = ReadU32LE(data + 11);
    packet.configCrc = ReadU32BE(data + 15);
    // Cleared for a plain request, so a reused struct does not keep relay ids from an earlier
    // packet.
    packet.senderFirstRelayId = relayed ? ReadU16BE(data + 19) : 0;
    packet.senderSecondRelayId = relayed ? ReadU16BE(data + 21) : 0;
    packet.relayNetworkId = relayed ? ReadRaw64(data + 23) : 0;
    return true;
}

uint32_t WriteDisconnect(uint8_t* out, size_t capacity, const DisconnectPacket& packet)
{
    if (capacity < kDisconnectSize)
        return 0;
    WriteSystemHeader(out, kDisconnect);
    // A disconnect has no packet id of its own; the slot is filled with 0 to keep the later fields
    // at the common peer header offsets, and ReadDisconnect skips it.
    WriteU16BE(out + 3, 0);
    WriteRaw16(out + 5, packet.senderSessionId);
    WriteU16BE(out + 7, packet.senderConnectionId);
    WriteU16BE(out + 9, packet.receiverConnectionId);
    WriteU32BE(out + 11, packet.protocolVersion);
    out[15] = packet.reason;
    return kDisconnectSize;
}

bool ReadDisconnect(const uint8_t* data, size_t size, DisconnectPacket& packet)
{
    if (size < kDisconnectSize)
    {
        ConsolePrintf("Warning: malformed disconnect received\n");
        return false;
    }
    packet.senderSessionId = ReadRaw16(data + 5);
    packet.senderConnectionId = ReadU16BE(data + 7);
    packet.receiverConnectionId = ReadU16BE(data + 9);
    packet.protocolVersion = ReadU32BE(data + 11);
    packet.reason = data[15];
    return true;
}

uint32_t WritePing(uint8_t* out, size_t capacity, const PingPacket& packet)
{
    if (capacity < kPingSize)
        return 0;
    WriteSystemHeader(out, kPing);
    WriteU16BE(out + 3, packet.packetId);
    WriteRaw16(out + 5, packet.senderSessionId);
    WriteU16BE(out + 7, packet.senderConnectionId);
    WriteU16BE(out + 9, packet.receiverConnectionId);
    WriteU32BE(out + 11, packet.clock);
    WriteU32BE(out + 15, packet.echo);
    WriteU32BE(out + 19, packet.holdTime);
    out[23] = packet.overflowDropRate;
    out[24] = packet.lossRate;
    WriteU16BE(out + 25, packet.receiverSessionId);
    return kPingSize;
}

bool ReadPing(const uint8_t* data, size_t size, PingPacket& packet)
{
    // An exact match, unlike connect requests and disconnects, which may be longer than their
    // fields.
    if (size != kPingSize)
    {
        ConsolePrintf("Warning: malformed ping received\n");
        return false;
    }
    packet.packetId = ReadU16BE(data + 3);
    packet.senderSessionId = ReadRaw16(data + 5);
    packet.senderConnectionId = ReadU16BE(data + 7);
    packet.receiverConnectionId = ReadU16BE(data + 9);
    packet.clock = ReadU32BE(data + 11);
    packet.echo = ReadU32BE(data + 15);
    packet.holdTime = ReadU32BE(data + 19);
    packet.overflowDropRate = data[23];
    packet.lossRate = data[24];
    packet.receiverSessionId = ReadU16BE(data + 25);
    return true;
}

uint32_t WriteRelayConnect(uint8_t* out, size_t capacity, const RelayConnectPacket& packet)
{
    if (capacity < kRelayConnectSize)
        return 0;
    WriteSystemHeader(out, kRelayConnect);
    const uint8_t marker[4] = {0x00, 0x01, 0x01, 0x00};
    memcpy(out + 3, marker, sizeof(marker));
    WriteRaw64(out + 7, packet.networkId);
    WriteRaw64(out + 15, packet.sourceId);
    WriteU16BE(out + 23, packet.nodeId);
    WriteU16BE(out + 25, packet.connectionId);
    return kRelayConnectSize;
}

bool ReadRelayConnectAnswer(const uint8_t* data, size_t size, RelayConnectAnswerPacket& packet)
{
    if (size != kRelayConnectAnswerSize)
    {
        ConsolePrintf("Log: malformed connection packet from relay come in\n");
        return false;
    }
    // Relay answers do not carry the peer header: their own fields begin right after the type
    // byte.
    packet.errorCode = data[3];
    packet.connectionId = ReadU16BE(data + 4);
    packet.valueAt6 = ReadU16BE(data + 6);
    packet.valueAt8 = ReadU16BE(data + 8);
    return true;
}

// The type is written unchecked, so the caller must pass one whose packet consists of just a node
// id.
uint32_t WriteRelayNodePacket(uint8_t* out, size_t capacity, SystemPacketType type, uint16_t nodeId)
{
    if (capacity < kRelayNodePacketSize)
        return 0;
    WriteSystemHeader(out, type);
    WriteU16BE(out + 3, nodeId);
    return kRelayNodePacketSize;
}

bool ReadRelayDisconnect(const uint8_t* data, size_t size, uint64_t* networkId)
{
    // The relay's disconnect differs from the one sent to it: 3 header bytes and an 8-byte network
    // id here, against a 2-byte node id in WriteRelayNodePacket.
    if (size != kRelayDisconnectReceivedSize)
    {
        ConsolePrintf("Log: malformed disconnect packet from relay come in\n");
        return false;
    }
    *networkId = ReadRaw64(data + 3);
    return true;
}

uint32_t WriteBroadcastDiscovery(uint8_t* out, size_t capacity, uint16_t port, const BroadcastCredentials& credentials,
                                 const uint8_t* data, uint32_t dataSize)
{
    if (!data)
        dataSize = 0;
    // The first test keeps the subtraction from wrapping, and subtracting instead of adding keeps
    // a huge dataSize from overflowing the sum. With a capacity of 60, 11 bytes of user data fit
    // and 12 return 0.
    if (capacity < kBroadcastHeaderSize || capacity - kBroadcastHeaderSize < dataSize)
        return 0;
    WriteSystemHeader(out, kBroadcastDiscovery);
    WriteU16BE(out + 3, port);
    WriteCredentials(out, credentials);
    if (dataSize)
        memcpy(out + kBroadcastHeaderSize, data, dataSize);
    return kBroadcastHeaderSize + dataSize;
}

BroadcastCheck CheckBroadcastCredentials(const uint8_t* data, size_t size, const BroadcastCredentials& credentials)
{
    if (size < kBroadcastHeaderSize)
        return BroadcastCheck::kTooShort;
    // Builds the expected bytes with the sender's own routine and compares all 44 from offset 5,
    // the zero bytes included. The first five bytes of this buffer stay unset and must remain
    // outside the comparison; in the packet they hold the header and the port, which varies by
    // sender.
    uint8_t own[kBroadcastHeaderSize];
    WriteCredentials(own, credentials);
    if (memcmp(data + 5, own + 5, kBroadcastHeaderSize - 5) != 0)
    {
        ConsolePrintf("incoming broadcast packet has wrong credentials\n");
        return BroadcastCheck::kWrongCredentials;
    }
    return BroadcastCheck::kAccepted;
}

// Does no size check: call it only once CheckBroadcastCredentials has accepted the packet.
uint16_t ReadBroadcastPort(const uint8_t* data)
{
    return ReadU16BE(data + 3);
}

uint32_t WriteRelayPrefix(uint8_t* out, size_t capacity, uint16_t firstRelayId, uint16_t secondRelayId)
{
    if (capacity < kRelayPrefixSize)
        return 0;
    WriteU16BE(out, firstRelayId);
    WriteU16BE(out + 2, secondRelayId);
    return kRelayPrefixSize;
}

// acksType is not written anywhere in the header, so both ends must use the same value or the
// messages will be looked for at the wrong offset. With acksType 1 the header takes 12 bytes. A
// receiver connection id of 0 would make IsSystemPacket claim the packet.
uint32_t WriteUserHeader(uint8_t* out, size_t capacity, const UserPacketHeader& header, uint8_t acksType)
{
    const uint32_t size = UserHeaderSize(acksType);
    if (capacity < size)
        return 0;
    WriteU16BE(out, header.receiverConnectionId);
    WriteU16BE(out + 2, header.packetId);
    WriteRaw16(out + 4, header.senderSessionId);
    if (acksType)
    {
        WriteU16BE(out + 6, header.ackBase);
        // Without bits the field is zeroed, which acknowledges nothing, rather than sending
        // whatever the buffer held.
        if (header.ackBits)
            memcpy(out + 8, header.ackBits, 4u * acksType);
        else
            memset(out + 8, 0, 4u * acksType);
    }
    return size;
}

bool ReadUserHeader(const uint8_t* data, size_t size, uint8_t acksType, UserPacketHeader& header)
{
    if (size < UserHeaderSize(acksType))
    {
        ConsolePrintf("Warning: received user packet is shorter than its header\n");
        return false;
    }
    header.receiverConnectionId = ReadU16BE(data);
    header.packetId = ReadU16BE(data + 2);
    header.senderSessionId = ReadRaw16(data + 4);
    header.ackBase = acksType ? ReadU16BE(data + 6) : 0;
    // Not a copy, so the header is usable only while the received buffer stays in place.
    header.ackBits = acksType ? data + 8 : nullptr;
    return true;
}

bool AckFieldHasMessage(const uint8_t* ackBits, uint8_t acksType, uint16_t ackBase, uint16_t reliableId)
{
    const uint32_t byteCount = 4u * acksType;
    // The cast to 16 bits makes the distance survive the counter's wrap: base 3 and id 65534 give
    // age 5. An id newer than the base gives a huge age (base 100, id 101: 65535) and falls out of
    // the range test. With acksType 0 that test also returns before ackBits is touched.
    const uint32_t age = uint16_t(ackBase - reliableId);
    if (age >= 8 * byteCount)
        return false;
    // For acksType 1, base 100 and id 90 the age is 10, which selects byte 4 - 1 - 1 = 2 and bit
    // 2.
    const uint8_t byte = ackBits[byteCount - 1 - age / 8];
    return ((byte >> (age % 8)) & 1) != 0;
}

// Channel 3 with length 5, combined, gives FE 03 05 and returns 3. A plain message's channel id
// must stay below 0xFE, because the parser takes 0xFE and 0xFF in that place for markers.
uint32_t WriteMessageHeader(uint8_t* out, size_t capacity, uint8_t channelId, uint32_t length, bool combined)
{
    const uint32_t lengthSize = MessageLengthFieldSize(length);
    const uint32_t size = (combined ? 2u : 1u) + lengthSize;
    if (lengthSize == 0 || capacity < size)
        return 0;
    uint8_t* at = out;
    if (combined)
        *at++ = kCombinedMessageMarker;
    *at++ = channelId;
    WriteMessageLength(at, lengthSize, length);
    return size;
}

uint32_t WriteReliableBlockHeader(uint8_t* out, size_t capacity, uint16_t reliableId, uint32_t innerLength)
{
    // The two id bytes count towards the length, as the parser expects, and can push it into the
    // long form: 125 inner bytes give a 4-byte header, 126 give 5.
    const uint32_t lengthSize = MessageLengthFieldSize(innerLength + 2);
    const uint32_t size = 1 + lengthSize + 2;
    if (lengthSize == 0 || capacity < size)
        return 0;
    out[0] = kReliableBlockMarker;
    WriteMessageLength(out + 1, lengthSize, innerLength + 2);
    WriteU16BE(out + 1 + lengthSize, reliableId);
    return size;
}
} // namespace PYLNPacketFormat

// Returns false so that Next can report and leave in one statement. The flag is sticky: later
// calls to Next return false at once, and Failed() tells this end from a normal one.
bool PYLNMessageParser::Fail(const char* text)
{
    ConsolePrintf("%s", text);
    m_Failed = true;
    return false;
}

// Separate from Fail because its text needs the channel number formatted in; it must set the same
// flag itself.
bool PYLNMessageParser::FailUnknownChannel(uint8_t channelId)
{
    ConsolePrintf("Warning: Received packet contains message for non-existing channel {%d}. Possible hack attack, connection will be "
                  "closed.\n",
                  int32_t(channelId));
    m_Failed = true;
    return false;
}

// For items whose marker, channel or length bytes are cut off by the end of the packet or block.
bool PYLNMessageParser::FailShort()
{
    return Fail(PYLNPacketFormat::kNotWellFormedShort);
}

// For items whose bytes are present but contradict the framing, such as a length past its limit or
// a reliable block inside another, and for a combined marker with fewer than two bytes after it.
bool PYLNMessageParser::FailMalformed()
{
    return Fail(PYLNPacketFormat::kNotWellFormed);
}
