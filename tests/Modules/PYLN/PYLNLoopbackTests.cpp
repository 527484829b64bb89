// Two endpoints on loopback, each a bound UDP socket of the transport's
// socket layer: one builds a connect request and a user packet of three
// messages, the other receives them and reads back the request's fields and
// each message's channel and length.
#include <gtest/gtest.h>
#include <cstring>
#include <netinet/in.h>
#include <vector>
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "Runtime/Network/Sockets.h"

using namespace PYLNPacketFormat;

namespace
{
// A bound socket on 127.0.0.1 at a port the system picks.
struct LoopbackEndpoint
{
    LoopbackEndpoint() : socket(CreateBoundUdpSocket("127.0.0.1", 0, &family)) {}

    // Rebuilt from the port on each call, since the system picked it when the socket was bound.
    sockaddr_storage Address() const
    {
        sockaddr_storage address = {};
        ResolveNumericAddress("127.0.0.1", GetSocketPort(socket.GetHandle()), &address, sizeof(address), family);
        return address;
    }
    void SendTo(const LoopbackEndpoint& peer, const uint8_t* data, size_t size)
    {
        const sockaddr_storage address = peer.Address();
        // A failed ASSERT returns from this helper only; the calling test goes on and fails at its
        // next receive.
        ASSERT_EQ(socket.SendTo(data, size, reinterpret_cast<const sockaddr*>(&address), sizeof(sockaddr_in)), int64_t(size));
    }
    // One datagram within a second, with its sender's address text.
    std::vector<uint8_t> Receive(std::string* sender)
    {
        const int32_t handle = socket.GetHandle();
        bool readable = false;
        // On a timeout the result is empty and *sender keeps its old text, so callers check the
        // size first.
        if (WaitForReadableSockets(&handle, &readable, 1, 1000) != 1)
            return {};
        std::vector<uint8_t> data(2000);
        sockaddr_storage from = {};
        uint32_t fromLength = sizeof(from);
        const int64_t size = socket.RecvFrom(data.data(), data.size(), reinterpret_cast<sockaddr*>(&from), &fromLength);
        // An error or an empty datagram also ends as an empty vector.
        data.resize(size > 0 ? size_t(size) : 0);
        *sender = AddressToText(reinterpret_cast<const sockaddr*>(&from), fromLength).c_str();
        return data;
    }

    // Must stay ahead of socket: the socket's initialiser stores the family here, and a later
    // default of 0 would wipe it out.
    int32_t family = 0;
    UdpSocket socket;
};

// The received reliable window of the receiving connection: every id is new.
class FreshWindow : public IPYLNReliableIdWindow
{
public:
    // Answers true for each id, so the parser treats no block as a repeat; the id is kept for the
    // test to check.
    bool ReceiveBlockId(uint16_t reliableId) override
    {
        lastId = reliableId;
        return true;
    }
    uint16_t lastId = 0;
};
} // namespace

// Crosses real sockets, so sizes returned by the writers, the datagrams received and the readers
// all have to agree.
TEST(PYLNLoopback, ConnectRequestAndUserPacketCrossBetweenTwoSockets)
{
    LoopbackEndpoint client;
    LoopbackEndpoint server;
    ASSERT_TRUE(client.socket.IsValid());
    ASSERT_TRUE(server.socket.IsValid());
    ASSERT_EQ(server.family, AF_INET);

    // Channels are numbered in the order they are added: 0 unreliable, 1 unreliable sequenced, 2
    // reliable. The messages below use these numbers.
    ConnectionConfig config;
    config.AddChannel(uint8_t(QosType::Unreliable));
    config.AddChannel(uint8_t(QosType::UnreliableSequenced));
    config.AddChannel(uint8_t(QosType::Reliable));
    HostTopology topology(config, 4);
    const RuntimeHostTopology runtime(topology);
    const RuntimeConnectionConfig& working = runtime.GetDefaultConfig();
    // The four ack bytes and the 12-byte header further down hold for this acks type only.
    ASSERT_EQ(working.m_ProtocolRequired.m_AcksType, 1);

    ConnectRequestPacket request;
    request.packetId = 41;
    request.senderSessionId = 0x5A5B;
    request.senderConnectionId = 2;
    request.configCrc = working.GetConfigCrc();
    uint8_t out[256];
    client.SendTo(server, out, WriteConnectRequest(out, sizeof(out), request));
    std::string sender;
    const std::vector<uint8_t> connect = server.Receive(&sender);
    ASSERT_EQ(connect.size(), kConnectRequestSize);
    EXPECT_EQ(sender, "127.0.0.1:" + std::to_string(GetSocketPort(client.socket.GetHandle())));
    ASSERT_TRUE(IsSystemPacket(connect.data()));
    PeerSystemHeader header;
    ASSERT_TRUE(ReadPeerSystemHeader(connect.data(), connect.size(), header));
    EXPECT_EQ(header.type, kConnectRequest);
    ConnectRequestPacket received;
    ASSERT_TRUE(ReadConnectRequest(connect.data(), connect.size(), received));
    EXPECT_EQ(received.packetId, 41);
    EXPECT_EQ(received.senderSessionId, 0x5A5B);
    EXPECT_EQ(received.senderConnectionId, 2);
    // The request left this field unset, and it arrives as 0.
    EXPECT_EQ(received.receiverConnectionId, 0);
    EXPECT_TRUE(IsAcceptedProtocolVersion(received.protocolVersion));
    EXPECT_TRUE(IsAcceptedConfigCrc(received.configCrc, working.GetConfigCrc()));

    // A user packet to the server's connection 3: an unreliable message, two
    // sequenced ones combined, and a reliable block.
    const uint8_t ackBits[4] = {};
    UserPacketHeader user;
    user.receiverConnectionId = 3;
    user.packetId = 42;
    user.senderSessionId = 0x5A5B;
    // Stored as a pointer, so the array has to live until the header is written.
    user.ackBits = ackBits;
    // From here size is both the length so far and the offset of the next write; each step must
    // add exactly what it wrote.
    uint32_t size = WriteUserHeader(out, sizeof(out), user, working.m_ProtocolRequired.m_AcksType);
    const uint8_t payload[] = {'h', 'e', 'l', 'l', 'o'};
    size += WriteMessageHeader(out + size, sizeof(out) - size, 0, sizeof(payload), false);
    memcpy(out + size, payload, sizeof(payload));
    size += sizeof(payload);
    const uint8_t combined[] = {7, 1, 'a', 1, 'b'}; // the sequence number, then two sub-messages
    // The true marks the message as combined. Its five bytes are sequence number 7, then length 1
    // with 'a' and length 1 with 'b'.
    size += WriteMessageHeader(out + size, sizeof(out) - size, 1, sizeof(combined), true);
    memcpy(out + size, combined, sizeof(combined));
    size += sizeof(combined);
    // A message inside the block has its own header: channel 2, length 3, then the text.
    const uint8_t inner[] = {2, 3, 'o', 'k', '!'};
    size += WriteReliableBlockHeader(out + size, sizeof(out) - size, 1, sizeof(inner));
    memcpy(out + size, inner, sizeof(inner));
    size += sizeof(inner);
    client.SendTo(server, out, size);

    const std::vector<uint8_t> packet = server.Receive(&sender);
    ASSERT_EQ(packet.size(), size);
    ASSERT_FALSE(IsSystemPacket(packet.data()));
    UserPacketHeader readHeader;
    ASSERT_TRUE(ReadUserHeader(packet.data(), packet.size(), working.m_ProtocolRequired.m_AcksType, readHeader));
    EXPECT_EQ(readHeader.receiverConnectionId, 3);
    EXPECT_EQ(readHeader.packetId, 42);
    const uint32_t headerSize = UserHeaderSize(working.m_ProtocolRequired.m_AcksType);
    EXPECT_EQ(headerSize, 12u);
    FreshWindow window;
    // Parsing starts behind the user header, and the channel count is given so that channel ids
    // can be checked against it.
    PYLNMessageParser parser(packet.data() + headerSize, packet.size() - headerSize, working.m_ChannelCount, &window);
    std::vector<std::pair<uint8_t, uint32_t>> items;
    PYLNMessageItem item;
    while (parser.Next(item))
        items.emplace_back(item.channelId, item.length);
    // Next returns false at the end and gives no reason, so this check tells a complete parse from
    // a broken one.
    EXPECT_FALSE(parser.Failed());
    // The combined message comes out as one item of 5 bytes, and the reliable block as its inner
    // message on channel 2.
    EXPECT_EQ(items, (std::vector<std::pair<uint8_t, uint32_t>>{{0, 5}, {1, 5}, {2, 3}}));
    EXPECT_EQ(window.lastId, 1);
}
