// The transport's bytes: message lengths, every system packet as built and
// as read (sizes, fields, malformed sizes with their texts), the protocol
// version in both byte orders, user headers with their acknowledgement
// field, and the message parser over the four forms, reliable blocks new and
// already received, and malformed items and blocks.
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "tests/Support/LogCapture.h"

using namespace PYLNPacketFormat;

namespace
{
using Bytes = std::vector<uint8_t>;

// The received reliable window of a connection, as far as the parser asks it.
class FakeReliableWindow : public IPYLNReliableIdWindow
{
public:
    // Returns true for an id not met before and false for a known one, as set::insert reports it.
    // Each question is logged in seen, so tests can tell which ids the parser asked about.
    bool ReceiveBlockId(uint16_t reliableId) override
    {
        seen.push_back(reliableId);
        return received.insert(reliableId).second;
    }
    std::set<uint16_t> received;
    std::vector<uint16_t> seen;
};

// The position is an offset from the start of the message bytes and points at the payload, past
// the header. The defaulted comparison lets whole lists be compared with EXPECT_EQ.
struct ParsedItem
{
    uint8_t channelId;
    uint32_t position;
    uint32_t length;
    bool combined;
    bool operator==(const ParsedItem&) const = default;
};

struct ParseResult
{
    std::vector<ParsedItem> items;
    bool failed = false;
    std::string printed;
};

// Runs the parser to its end and gathers what it yielded, whether it failed and what it printed.
// The window may be null as long as the messages hold no reliable block.
ParseResult Parse(const Bytes& messages, uint32_t channelCount, IPYLNReliableIdWindow* window)
{
    ScopedConsoleCapture console;
    ParseResult result;
    PYLNMessageParser parser(messages.data(), messages.size(), channelCount, window);
    PYLNMessageItem item;
    // Next returns false both at a proper end and at a malformed item; Failed tells the two apart.
    // Items yielded before a fault stay in the result.
    while (parser.Next(item))
        result.items.push_back({item.channelId, item.position, item.length, item.combined});
    result.failed = parser.Failed();
    result.printed = console.Text();
    return result;
}

void Append(Bytes& bytes, std::initializer_list<uint8_t> values)
{
    bytes.insert(bytes.end(), values);
}

// A plain (or combined) message: header then body.
void AppendMessage(Bytes& bytes, uint8_t channel, const Bytes& body, bool combined = false)
{
    // Four bytes hold the longest header: the combined marker, the channel and a two-byte length.
    uint8_t header[4];
    const uint32_t size = WriteMessageHeader(header, sizeof(header), channel, uint32_t(body.size()), combined);
    bytes.insert(bytes.end(), header, header + size);
    bytes.insert(bytes.end(), body.begin(), body.end());
}

// The block's length field counts the two id bytes as well as the inner messages: three inner
// bytes give a length of 5. The longest header is five bytes: marker, two-byte length and id.
void AppendBlock(Bytes& bytes, uint16_t reliableId, const Bytes& inner)
{
    uint8_t header[5];
    const uint32_t size = WriteReliableBlockHeader(header, sizeof(header), reliableId, uint32_t(inner.size()));
    bytes.insert(bytes.end(), header, header + size);
    bytes.insert(bytes.end(), inner.begin(), inner.end());
}

// The bytes of a value in this machine's own order, for fields that are copied without conversion;
// the expected bytes then hold on any host.
Bytes Raw16(uint16_t value)
{
    Bytes bytes(2);
    memcpy(bytes.data(), &value, 2);
    return bytes;
}

// This text differs from the next only by the space before the newline. It is expected for a lone
// trailing byte and for a two-byte length cut in half; the other malformed lengths and blocks use
// the text without the space.
const char kNotWellFormedShort[] = "Warning: this packet is not well formed. Possible hack attack, connection will be closed. \n";
const char kNotWellFormed[] = "Warning: this packet is not well formed. Possible hack attack, connection will be closed.\n";
} // namespace

TEST(PYLNPacketFormat, MessageLengthsTakeOneOrTwoBytes)
{
    struct Row
    {
        uint32_t length;
        Bytes field;
    };
    // Up to 127 the length is one byte. Above that the top bit of the first byte marks the long
    // form and the other 15 bits are the length, high byte first: 300 is 0x012C, so 0x81 0x2C.
    const Row rows[] = {{0, {0x00}}, {127, {0x7F}}, {128, {0x80, 0x80}}, {300, {0x81, 0x2C}}, {0x7FFF, {0xFF, 0xFF}}};
    for (const Row& row : rows)
    {
        uint8_t field[2] = {};
        ASSERT_EQ(WriteMessageLength(field, sizeof(field), row.length), row.field.size()) << row.length;
        EXPECT_EQ(Bytes(field, field + row.field.size()), row.field) << row.length;
        uint32_t length = 0;
        uint32_t fieldSize = 0;
        ASSERT_TRUE(ReadMessageLength(field, row.field.size(), &length, &fieldSize));
        EXPECT_EQ(length, row.length);
        EXPECT_EQ(fieldSize, row.field.size());
    }
    uint8_t field[2];
    // A writer reports failure by returning 0. Here the value needs a sixteenth bit, which the
    // long-form mark already occupies.
    EXPECT_EQ(WriteMessageLength(field, sizeof(field), 0x8000), 0u) << "0x7FFF is the largest length";
    // 128 is the first length that needs two bytes, and there is room for one.
    EXPECT_EQ(WriteMessageLength(field, 1, 128), 0u);
    uint32_t length = 0;
    uint32_t fieldSize = 0;
    const uint8_t cut[] = {0x80};
    EXPECT_FALSE(ReadMessageLength(cut, 1, &length, &fieldSize)) << "a two-byte length needs both bytes";
}

TEST(PYLNPacketFormat, ConnectRequestsByteForByte)
{
    ConnectRequestPacket packet;
    packet.packetId = 0x0102;
    packet.senderSessionId = 0xA1B2;
    packet.senderConnectionId = 3;
    packet.receiverConnectionId = 0x0405;
    packet.configCrc = 0xDEADBEEF;
    uint8_t out[64];
    // 19 bytes: three for the two zeros and the type, four fields of two bytes each, then four for
    // the version and four for the checksum.
    ASSERT_EQ(WriteConnectRequest(out, sizeof(out), packet), 19u);
    Bytes expected = {0, 0, 1, 0x01, 0x02};
    const Bytes session = Raw16(0xA1B2);
    expected.insert(expected.end(), session.begin(), session.end());
    // The version 0x00030001 leaves low byte first here, while the ids around it and the checksum
    // go high byte first. A disconnect writes the same version high byte first, so a reader has to
    // accept both orders.
    Append(expected, {0x00, 0x03, 0x04, 0x05, 0x01, 0x00, 0x03, 0x00, 0xDE, 0xAD, 0xBE, 0xEF});
    EXPECT_EQ(Bytes(out, out + 19), expected);

    packet.relayed = true;
    packet.senderFirstRelayId = 0x1112;
    packet.senderSecondRelayId = 0x2122;
    packet.relayNetworkId = 0x0807060504030201ull;
    // The relayed form appends two relay ids of two bytes and a network id of eight: 19 + 12 = 31.
    // The bytes of the network id are not compared directly, only through the reading below.
    ASSERT_EQ(WriteConnectRequest(out, sizeof(out), packet), 31u);
    EXPECT_EQ(out[2], kRelayConnectRequest);
    EXPECT_EQ(Bytes(out + 19, out + 23), Bytes({0x11, 0x12, 0x21, 0x22}));
    ConnectRequestPacket read;
    ASSERT_TRUE(ReadConnectRequest(out, 31, read));
    EXPECT_TRUE(read.relayed);
    EXPECT_EQ(read.senderSessionId, 0xA1B2);
    EXPECT_EQ(read.receiverConnectionId, 0x0405);
    EXPECT_EQ(read.senderFirstRelayId, 0x1112);
    EXPECT_EQ(read.senderSecondRelayId, 0x2122);
    EXPECT_EQ(read.relayNetworkId, 0x0807060504030201ull);
    EXPECT_EQ(read.configCrc, 0xDEADBEEFu);
    EXPECT_TRUE(IsAcceptedConfigCrc(read.configCrc, 0xDEADBEEF));
    // The same checksum with its four bytes reversed also passes; one differing bit, as in the
    // next check, does not.
    EXPECT_TRUE(IsAcceptedConfigCrc(0xEFBEADDE, 0xDEADBEEF));
    EXPECT_FALSE(IsAcceptedConfigCrc(0xDEADBEEE, 0xDEADBEEF));
    // One byte less than the relayed form needs, so the writer refuses.
    EXPECT_EQ(WriteConnectRequest(out, 30, packet), 0u);
}

TEST(PYLNPacketFormat, ProtocolVersionIsAcceptedInEitherByteOrder)
{
    EXPECT_TRUE(IsAcceptedProtocolVersion(0x00030001));
    // The byte-reversed form of 0x00030001.
    EXPECT_TRUE(IsAcceptedProtocolVersion(0x01000300));
    EXPECT_FALSE(IsAcceptedProtocolVersion(0));
    EXPECT_FALSE(IsAcceptedProtocolVersion(0x00030002));
    // A peer that wrote the field big-endian.
    uint8_t out[19];
    WriteConnectRequest(out, sizeof(out), ConnectRequestPacket());
    const uint8_t bigEndian[] = {0x00, 0x03, 0x00, 0x01};
    // The version starts at offset 11, after the three leading bytes and the four two-byte fields.
    memcpy(out + 11, bigEndian, 4);
    ConnectRequestPacket read;
    ASSERT_TRUE(ReadConnectRequest(out, sizeof(out), read));
    EXPECT_TRUE(IsAcceptedProtocolVersion(read.protocolVersion));
}

TEST(PYLNPacketFormat, DisconnectAndPingByteForByte)
{
    DisconnectPacket disconnect;
    disconnect.senderConnectionId = 7;
    disconnect.receiverConnectionId = 9;
    disconnect.reason = kDisconnectCrcRefused;
    uint8_t out[64];
    ASSERT_EQ(WriteDisconnect(out, sizeof(out), disconnect), 16u);
    // The eleven common bytes are followed by the version, high byte first, and one byte for the
    // reason, which makes 16.
    EXPECT_EQ(Bytes(out, out + 16), Bytes({0, 0, 3, 0, 0, 0, 0, 0, 7, 0, 9, 0x00, 0x03, 0x00, 0x01, 10}));
    DisconnectPacket readDisconnect;
    ASSERT_TRUE(ReadDisconnect(out, 16, readDisconnect));
    EXPECT_EQ(readDisconnect.reason, kDisconnectCrcRefused);
    EXPECT_TRUE(IsAcceptedProtocolVersion(readDisconnect.protocolVersion));

    PingPacket ping;
    ping.packetId = 0xFFFE;
    ping.senderSessionId = 0x1234;
    ping.senderConnectionId = 1;
    ping.receiverConnectionId = 2;
    ping.clock = 0x11223344;
    ping.echo = 0x55667788;
    ping.holdTime = 12;
    ping.overflowDropRate = 3;
    ping.lossRate = 4;
    ping.receiverSessionId = 0xBEEF;
    // Eleven common bytes, three four-byte values, two one-byte rates and a two-byte session: 27
    // in all.
    ASSERT_EQ(WritePing(out, sizeof(out), ping), 27u);
    // The receiver's session goes out high byte first here, unlike the sender's session in a
    // connect request, which is copied as it lies in memory.
    EXPECT_EQ(Bytes(out + 11, out + 27),
              Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0, 0, 0, 12, 3, 4, 0xBE, 0xEF}));
    PingPacket readPing;
    ASSERT_TRUE(ReadPing(out, 27, readPing));
    EXPECT_EQ(readPing.packetId, 0xFFFE);
    EXPECT_EQ(readPing.senderSessionId, 0x1234);
    EXPECT_EQ(readPing.echo, 0x55667788u);
    EXPECT_EQ(readPing.receiverSessionId, 0xBEEF);
}

TEST(PYLNPacketFormat, RelayAndBroadcastPacketsByteForByte)
{
    uint8_t out[128];
    RelayConnectPacket relay;
    relay.networkId = 0x0102030405060708ull;
    relay.sourceId = 0x1112131415161718ull;
    relay.nodeId = 0x0A0B;
    relay.connectionId = 0x0C0D;
    ASSERT_EQ(WriteRelayConnect(out, sizeof(out), relay), 27u);
    EXPECT_EQ(Bytes(out, out + 7), Bytes({0, 0, 5, 0x00, 0x01, 0x01, 0x00}));
    uint64_t raw;
    // The network id is copied in memory order, so it is compared as a number and not byte by
    // byte. Node and connection id at the end go high byte first.
    memcpy(&raw, out + 7, 8);
    EXPECT_EQ(raw, relay.networkId);
    EXPECT_EQ(Bytes(out + 23, out + 27), Bytes({0x0A, 0x0B, 0x0C, 0x0D}));

    // Ten bytes, read high byte first. The last two fields are named after their offsets, 6 and 8;
    // they hold equal values here, so this test would not notice the two being swapped.
    const uint8_t answer[] = {0, 0, 5, 0, 0x00, 0x00, 0x12, 0x34, 0x12, 0x34};
    RelayConnectAnswerPacket readAnswer;
    ASSERT_TRUE(ReadRelayConnectAnswer(answer, sizeof(answer), readAnswer));
    EXPECT_EQ(readAnswer.connectionId, 0);
    EXPECT_EQ(readAnswer.valueAt6, 0x1234);
    EXPECT_EQ(readAnswer.valueAt8, 0x1234);

    ASSERT_EQ(WriteRelayNodePacket(out, sizeof(out), kRelayPing, 0x0102), 5u);
    EXPECT_EQ(Bytes(out, out + 5), Bytes({0, 0, 7, 0x01, 0x02}));
    // One writer serves both kinds of packet; apart from the type byte the layout is the same.
    ASSERT_EQ(WriteRelayNodePacket(out, sizeof(out), kRelayDisconnect, 0x0102), 5u);
    EXPECT_EQ(out[2], 6);
    uint8_t relayDisconnect[11] = {0, 0, 6};
    // The disconnect that is read carries the eight-byte network id in memory order, 11 bytes in
    // all, while the one written above carries a node id and has five.
    memcpy(relayDisconnect + 3, &relay.networkId, 8);
    uint64_t networkId = 0;
    ASSERT_TRUE(ReadRelayDisconnect(relayDisconnect, sizeof(relayDisconnect), &networkId));
    EXPECT_EQ(networkId, relay.networkId);

    const BroadcastCredentials credentials{0x01020304, 5, 6};
    const uint8_t data[] = {'h', 'i'};
    // 49 fixed bytes and two of data: three leading bytes, the port, the first credential, 32
    // zeros and the other two credentials.
    ASSERT_EQ(WriteBroadcastDiscovery(out, sizeof(out), 0x1F90, credentials, data, 2), 51u);
    EXPECT_EQ(Bytes(out, out + 9), Bytes({0, 0, 9, 0x1F, 0x90, 0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(Bytes(out + 9, out + 41), Bytes(32, 0));
    EXPECT_EQ(Bytes(out + 41, out + 51), Bytes({0, 0, 0, 5, 0, 0, 0, 6, 'h', 'i'}));
    EXPECT_EQ(ReadBroadcastPort(out), 0x1F90);
    EXPECT_EQ(WriteBroadcastDiscovery(out, 50, 1, credentials, data, 2), 0u) << "the data must fit";
    // The length of 5 is ignored when the pointer is null, so the 49 fixed bytes fit the buffer
    // exactly.
    EXPECT_EQ(WriteBroadcastDiscovery(out, 49, 1, credentials, nullptr, 5), 49u) << "no data pointer is no data";
}

TEST(PYLNPacketFormat, BroadcastCredentialsMustMatchWhole)
{
    const BroadcastCredentials own{7, 1, 2};
    uint8_t packet[49];
    ASSERT_EQ(WriteBroadcastDiscovery(packet, sizeof(packet), 1, own, nullptr, 0), 49u);
    ScopedConsoleCapture console;
    EXPECT_EQ(CheckBroadcastCredentials(packet, 49, own), BroadcastCheck::kAccepted) << "49 bytes carry empty user data";
    // A packet that is too short is turned down without a log line, unlike wrong credentials; the
    // empty text checked next depends on that.
    EXPECT_EQ(CheckBroadcastCredentials(packet, 48, own), BroadcastCheck::kTooShort);
    EXPECT_EQ(console.Text(), "");
    // Each of the three differs from the own credentials in one number, so a check that left out a
    // number would accept one of them.
    for (const BroadcastCredentials& other : {BroadcastCredentials{8, 1, 2}, BroadcastCredentials{7, 0, 2}, BroadcastCredentials{7, 1, 3}})
        EXPECT_EQ(CheckBroadcastCredentials(packet, 49, other), BroadcastCheck::kWrongCredentials);
    packet[20] = 1; // inside the zero run
    EXPECT_EQ(CheckBroadcastCredentials(packet, 49, own), BroadcastCheck::kWrongCredentials);
    // Four refusals have been printed into the same capture by now, so only the beginning of the
    // text is compared.
    EXPECT_EQ(console.Text().find("incoming broadcast packet has wrong credentials\n"), 0u);
}

TEST(PYLNPacketFormat, MalformedSystemPacketsAreRefusedWithTheirTexts)
{
    // Longer than the largest size in the rows, so a reader always gets real memory and the size
    // passed in is what decides.
    const Bytes zeros(64, 0);
    struct Row
    {
        const char* name;
        size_t size;
        // A plain function pointer; the lambdas in the rows capture nothing, so they convert to it
        // and one loop can run readers with different packet types.
        bool (*read)(const uint8_t*, size_t);
        const char* printed;
    };
    // Most sizes are one byte below the minimum. The long ping and the relay answer are one byte
    // too long instead, since those two packets must have their exact size. The user header is
    // read with type 1, which needs 12 bytes.
    const Row rows[] = {
        {"peer header", 10, [](const uint8_t* d, size_t s) { PeerSystemHeader h; return ReadPeerSystemHeader(d, s, h); },
         "Warning: received system packet is too short\n"},
        {"connect", 18, [](const uint8_t* d, size_t s) { ConnectRequestPacket p; return ReadConnectRequest(d, s, p); },
         "Warning: malformed connect request received\n"},
        {"disconnect", 15, [](const uint8_t* d, size_t s) { DisconnectPacket p; return ReadDisconnect(d, s, p); },
         "Warning: malformed disconnect received\n"},
        {"short ping", 26, [](const uint8_t* d, size_t s) { PingPacket p; return ReadPing(d, s, p); }, "Warning: malformed ping received\n"},
        {"long ping", 28, [](const uint8_t* d, size_t s) { PingPacket p; return ReadPing(d, s, p); }, "Warning: malformed ping received\n"},
        {"relay answer", 11, [](const uint8_t* d, size_t s) { RelayConnectAnswerPacket p; return ReadRelayConnectAnswer(d, s, p); },
         "Log: malformed connection packet from relay come in\n"},
        {"relay disconnect", 10, [](const uint8_t* d, size_t s) { uint64_t id; return ReadRelayDisconnect(d, s, &id); },
         "Log: malformed disconnect packet from relay come in\n"},
        {"user header", 11, [](const uint8_t* d, size_t s) { UserPacketHeader h; return ReadUserHeader(d, s, 1, h); },
         "Warning: received user packet is shorter than its header\n"},
    };
    for (const Row& row : rows)
    {
        ScopedConsoleCapture console;
        EXPECT_FALSE(row.read(zeros.data(), row.size)) << row.name;
        EXPECT_EQ(console.Text(), row.printed) << row.name;
    }
    // A type 2 request needs its relay fields.
    Bytes relayed(30, 0);
    // 30 bytes are plenty for the plain request of 19, but this type needs 31.
    relayed[2] = kRelayConnectRequest;
    ConnectRequestPacket packet;
    ScopedConsoleCapture console;
    EXPECT_FALSE(ReadConnectRequest(relayed.data(), relayed.size(), packet));
}

TEST(PYLNPacketFormat, UserHeadersWithAndWithoutAcknowledgements)
{
    uint8_t out[64];
    uint8_t bits[16];
    for (int i = 0; i < 16; ++i)
        bits[i] = uint8_t(0x10 + i);
    UserPacketHeader header;
    header.receiverConnectionId = 0x0102;
    header.packetId = 0x0304;
    header.senderSessionId = 0x0506;
    header.ackBase = 0x0708;
    header.ackBits = bits;
    // Type 0 has just the three two-byte fields. Type n from 1 to 4 adds the two-byte base and 4 *
    // n bytes of bits, so type 3 takes 6 + 2 + 12 = 20.
    const uint32_t expectedSizes[] = {6, 12, 16, 20, 24};
    for (uint8_t acksType = 0; acksType <= 4; ++acksType)
    {
        ASSERT_EQ(WriteUserHeader(out, sizeof(out), header, acksType), expectedSizes[acksType]);
        EXPECT_EQ(UserHeaderSize(acksType), expectedSizes[acksType]);
        UserPacketHeader read;
        ASSERT_TRUE(ReadUserHeader(out, expectedSizes[acksType], acksType, read));
        EXPECT_EQ(read.receiverConnectionId, 0x0102);
        EXPECT_EQ(read.packetId, 0x0304);
        EXPECT_EQ(read.senderSessionId, 0x0506);
        if (acksType)
        {
            EXPECT_EQ(read.ackBase, 0x0708);
            // The bits are compared in the order they were given: they are copied as bytes,
            // whatever the byte order of the ids.
            EXPECT_EQ(Bytes(read.ackBits, read.ackBits + 4 * acksType), Bytes(bits, bits + 4 * acksType));
        }
    }
    // The buffer still holds the header of the last round, type 4. These checks must come before
    // the relay prefix overwrites its first four bytes.
    EXPECT_EQ(Bytes(out, out + 4), Bytes({0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(Bytes(out + 4, out + 6), Raw16(0x0506)) << "the session travels as it lies in memory";
    EXPECT_EQ(Bytes(out + 6, out + 8), Bytes({0x07, 0x08}));
    ASSERT_EQ(WriteRelayPrefix(out, sizeof(out), 0x0A0B, 0x0C0D), 4u);
    EXPECT_EQ(Bytes(out, out + 4), Bytes({0x0A, 0x0B, 0x0C, 0x0D}));
    // Two leading zero bytes mark a system packet. In a user packet they are the receiver's
    // connection id, so 0, 1 is a message for connection 1.
    EXPECT_TRUE(IsSystemPacket(Bytes({0, 0, 4}).data()));
    EXPECT_FALSE(IsSystemPacket(Bytes({0, 1, 4}).data()));
}

TEST(PYLNPacketFormat, AcknowledgementFieldRunsFromOldestToNewestByte)
{
    // AcksType 1: four bytes; base 100 is bit 0 of the last byte.
    const uint8_t bits[4] = {0x80, 0x00, 0x00, 0x03};
    // The distance from the base selects the bit, counted from the last byte backwards. 99 is one
    // below, bit 1 of the last byte, which 0x03 sets; 98 is bit 2, which is clear; 69 is 31 below,
    // bit 7 of the first byte, set by 0x80.
    EXPECT_TRUE(AckFieldHasMessage(bits, 1, 100, 100));
    EXPECT_TRUE(AckFieldHasMessage(bits, 1, 100, 99));
    EXPECT_FALSE(AckFieldHasMessage(bits, 1, 100, 98));
    EXPECT_TRUE(AckFieldHasMessage(bits, 1, 100, 100 - 31)) << "bit 7 of the oldest byte";
    EXPECT_FALSE(AckFieldHasMessage(bits, 1, 100, 100 - 32)) << "older than the field";
    EXPECT_FALSE(AckFieldHasMessage(bits, 1, 100, 101)) << "newer than the base";
    const uint8_t wrapped[4] = {0, 0, 0, 0x02};
    // The distance is taken modulo 65536: from 0xFFFF to 0 is one step, so bit 1 of the last byte
    // answers.
    EXPECT_TRUE(AckFieldHasMessage(wrapped, 1, 0, 0xFFFF)) << "ids wrap at 16 bits";
}

TEST(PYLNPacketFormat, ParserYieldsEachFormsChannelPositionAndLength)
{
    Bytes messages;
    AppendMessage(messages, 0, {1, 2, 3}); // plain
    AppendMessage(messages, 1, Bytes(200, 7)); // plain, two-byte length
    Bytes combined = {2, 9, 9}; // first sub-message's length and payload
    AppendMessage(messages, 2, combined, true);
    // The parser does not take the id off: it reports this message with length 3, and the receiver
    // of the item has to read the id from the first two bytes.
    Bytes acked = {0x00, 0x05, 'a'}; // individually acknowledged: id then payload
    AppendMessage(messages, 3, acked);
    Bytes inner;
    AppendMessage(inner, 4, {5, 6});
    AppendMessage(inner, 4, {1, 8}, true);
    AppendBlock(messages, 0x0102, inner);

    FakeReliableWindow window;
    const ParseResult result = Parse(messages, 5, &window);
    EXPECT_FALSE(result.failed) << result.printed;
    // Positions follow from the headers. The first message ends at 5, the second has a three-byte
    // header and ends at 208, the combined one starts its payload at 208 + 3 = 211. The block
    // header takes 219 to 222, so the first inner payload is at 223 + 2 = 225.
    const std::vector<ParsedItem> expected = {
        {0, 2, 3, false}, {1, 8, 200, false}, {2, 211, 3, true}, {3, 216, 3, false}, {4, 225, 2, false}, {4, 230, 2, true}};
    EXPECT_EQ(result.items, expected);
    EXPECT_EQ(messages.size(), 232u);
    // The window was asked about the block's id alone; the id 5 of the individually acknowledged
    // message is not the parser's concern.
    EXPECT_EQ(window.seen, std::vector<uint16_t>({0x0102}));

    // An empty vector may give a null data pointer, so the parser must not read anything when the
    // size is 0.
    const ParseResult headerOnly = Parse({}, 5, &window);
    EXPECT_TRUE(headerOnly.items.empty());
    EXPECT_FALSE(headerOnly.failed) << "a packet of acknowledgements alone is valid";
}

TEST(PYLNPacketFormat, ParserSkipsAReceivedBlockWhole)
{
    // These bytes would make the parse fail if they were looked at, so a clean result shows that
    // the contents of a known block are not parsed.
    Bytes inner = {0x09, 0xFF, 0xFF}; // would be an unknown channel
    Bytes messages;
    AppendBlock(messages, 40, inner);
    // Found only if the parser steps over exactly the whole block, its header included.
    AppendMessage(messages, 0, {4});
    FakeReliableWindow window;
    window.received.insert(40);
    const ParseResult result = Parse(messages, 1, &window);
    EXPECT_FALSE(result.failed) << result.printed;
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].channelId, 0);
    EXPECT_EQ(window.seen, std::vector<uint16_t>({40}));
}

TEST(PYLNPacketFormat, ParserRefusesMalformedItemsAndBlocks)
{
    struct Row
    {
        const char* name;
        Bytes messages;
        std::string printed;
        // How many messages the parser hands out before it meets the fault. A caller may thus have
        // processed messages of a packet that later turns out malformed.
        size_t itemsBefore;
    };
    Bytes trailing;
    AppendMessage(trailing, 0, {1, 2});
    // A message needs at least a channel and a length byte, so a single byte left over cannot be
    // one.
    trailing.push_back(0);
    Bytes overlapping;
    AppendBlock(overlapping, 1, {0, 1, 5}); // inner: channel 0, length 1, payload
    // The length goes from 5 to 4, so the block holds the id, the channel and the length, but not
    // the payload. That byte is still inside the packet, so a check against the packet's end alone
    // would miss it.
    overlapping[1] = 4; // the block ends after the channel and length bytes
    // With this byte, 5 and 0 remain after the shortened block. Read as a message they would name
    // an unknown channel and print another text, so the expected text shows that the block itself
    // was refused.
    overlapping.push_back(0);
    Bytes nested;
    // The inner bytes form a block of their own: marker, length 3, id 2 and one byte. Blocks may
    // not contain blocks.
    AppendBlock(nested, 1, {0xFF, 0x03, 0x00, 0x02, 0x00});
    const Row rows[] = {
        {"one trailing byte", trailing, kNotWellFormedShort, 1},
        {"unknown channel", {5, 0}, "Warning: Received packet contains message for non-existing channel {5}. Possible hack attack, "
                                    "connection will be closed.\n", 0},
        {"unknown channel of a combined message", {0xFE, 5, 0}, "Warning: Received packet contains message for non-existing channel "
                                                               "{5}. Possible hack attack, connection will be closed.\n", 0},
        {"length past the end", {0, 3, 1, 2}, kNotWellFormed, 0},
        {"two-byte length cut", {0, 0x80}, kNotWellFormedShort, 0},
        {"combined marker alone", {0xFE, 0}, kNotWellFormed, 0},
        {"short block", {0xFF, 0x01, 0x00, 0x00}, kNotWellFormed, 0},
        {"overlong block", {0xFF, 0x09, 0x00, 0x01, 0x00, 0x00}, kNotWellFormed, 0},
        {"overlapping block", overlapping, kNotWellFormed, 0},
        {"nested block", nested, kNotWellFormed, 0},
    };
    for (const Row& row : rows)
    {
        // A new window for each row: several rows use block id 1, and a window that already knew
        // it would have the block skipped and its fault go unseen.
        FakeReliableWindow window;
        // Two channels make 0 and 1 valid, so channel 5 in the rows does not exist.
        const ParseResult result = Parse(row.messages, 2, &window);
        EXPECT_TRUE(result.failed) << row.name;
        EXPECT_EQ(result.printed, row.printed) << row.name;
        EXPECT_EQ(result.items.size(), row.itemsBefore) << row.name;
    }
    Bytes exact;
    AppendMessage(exact, 0, {1, 2});
    // The counterpart of the trailing-byte row: the same message without the extra byte passes. It
    // holds no block, so no window is needed.
    EXPECT_FALSE(Parse(exact, 2, nullptr).failed) << "a packet that ends right after its last message";
}
