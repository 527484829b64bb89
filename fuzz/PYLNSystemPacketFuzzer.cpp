// Every reader of the transport's system packets on arbitrary bytes, and the
// broadcast credentials check against credentials taken from the input's
// first 12 bytes. Nothing may be read outside the datagram, and what a
// reader accepts its builder writes back to the same bytes.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "Runtime/Utilities/LogAssert.h"
#include "fuzz/Support/ExactSizeBuffer.h"
#include "fuzz/Support/SilentConsole.h"

using namespace PYLNPacketFormat;

namespace
{
// The built bytes after the type must be the read ones.
void CheckRewritten(const uint8_t* read, const uint8_t* written, uint32_t writtenSize)
{
    if (writtenSize < 3 || memcmp(read + 3, written + 3, writtenSize - 3) != 0)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!SilenceConsole())
        return 0;
    const ExactSizeBuffer packet(size, data);
    const uint8_t* bytes = packet.Data();
    uint8_t out[64];

    PeerSystemHeader header;
    ReadPeerSystemHeader(bytes, size, header);
    ConnectRequestPacket connect;
    if (ReadConnectRequest(bytes, size, connect))
        CheckRewritten(bytes, out, WriteConnectRequest(out, sizeof(out), connect));
    DisconnectPacket disconnect;
    if (ReadDisconnect(bytes, size, disconnect) && bytes[3] == 0 && bytes[4] == 0)
        CheckRewritten(bytes, out, WriteDisconnect(out, sizeof(out), disconnect));
    PingPacket ping;
    if (ReadPing(bytes, size, ping))
        CheckRewritten(bytes, out, WritePing(out, sizeof(out), ping));
    RelayConnectAnswerPacket answer;
    ReadRelayConnectAnswer(bytes, size, answer);
    uint64_t networkId = 0;
    ReadRelayDisconnect(bytes, size, &networkId);
    UserPacketHeader user;
    ReadUserHeader(bytes, size, size ? uint8_t(bytes[0] % 5) : 0, user);

    BroadcastCredentials credentials;
    if (size >= 12)
    {
        credentials.key = ReadU32BE(bytes);
        credentials.version = ReadU32BE(bytes + 4);
        credentials.subversion = ReadU32BE(bytes + 8);
    }
    if (CheckBroadcastCredentials(bytes, size, credentials) == BroadcastCheck::kAccepted)
    {
        static uint8_t rebuilt[65536 + kBroadcastHeaderSize];
        const uint32_t written = WriteBroadcastDiscovery(rebuilt, sizeof(rebuilt), ReadBroadcastPort(bytes), credentials,
                                                         bytes + kBroadcastHeaderSize, uint32_t(size - kBroadcastHeaderSize));
        if (size <= 65536 && (written != size || memcmp(rebuilt + 3, bytes + 3, size - 3) != 0))
            abort();
    }
    return 0;
}
