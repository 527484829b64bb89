// A connection's user packet on arbitrary bytes: byte 0 is the connection's
// channel count, byte 1 its acknowledgement type (0 to 4), then the datagram.
// The header is read and the messages walked; every item must name an
// existing channel and lie within the datagram, and nothing may be read
// outside it. The reliable window takes a block id as new unless its low bit
// is set, so that skipped blocks are walked too.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "Runtime/Utilities/LogAssert.h"
#include "fuzz/Support/ExactSizeBuffer.h"
#include "fuzz/Support/SilentConsole.h"

namespace
{
class OddIdsSeenWindow : public IPYLNReliableIdWindow
{
public:
    bool ReceiveBlockId(uint16_t reliableId) override { return (reliableId & 1) == 0; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || !SilenceConsole())
        return 0;
    const uint32_t channelCount = data[0];
    const uint8_t acksType = uint8_t(data[1] % 5);
    const ExactSizeBuffer packet(size - 2, data + 2);
    PYLNPacketFormat::UserPacketHeader header;
    if (!PYLNPacketFormat::ReadUserHeader(packet.Data(), packet.Size(), acksType, header))
        return 0;
    const size_t headerSize = PYLNPacketFormat::UserHeaderSize(acksType);
    const uint8_t* messages = packet.Data() + headerSize;
    const size_t messagesSize = packet.Size() - headerSize;
    OddIdsSeenWindow window;
    PYLNMessageParser parser(messages, messagesSize, channelCount, &window);
    PYLNMessageItem item;
    while (parser.Next(item))
    {
        if (item.channelId >= channelCount || item.position > messagesSize || item.length > messagesSize - item.position)
            abort();
        volatile uint8_t sink = 0;
        for (uint32_t i = 0; i < item.length; ++i)
            sink = sink ^ messages[item.position + i];
    }
    return 0;
}
