// The messages of a user packet on a connected record: byte 0 is the
// connection's AcksType (0 to 4), the rest the bytes after the user header.
// The connection has 11 channels, one of each QoS type; the parser walks the
// messages through the connection's received reliable window and every item
// goes to its channel; combined messages are split into their sub-messages. Nothing may be read outside the bytes, a message's
// data must lie inside them, and every message must leave exactly once:
// delivered, dropped, or held until the channels are reset.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include "Modules/PYLN/PYLNChannelReceiver.h"
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNEvent.h"
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "Modules/PYLN/PYLNReliability.h"
#include "Runtime/Utilities/LogAssert.h"
#include "fuzz/Support/ExactSizeBuffer.h"
#include "fuzz/Support/SilentConsole.h"

namespace
{
struct LeavingSink : IPYLNChannelSink, IPYLNStateNoticeSink
{
    LeavingSink(PYLNEvent* events, size_t count, const uint8_t* bytes, size_t byteCount)
        : first(events), left(new uint8_t[count]()), size(count), data(bytes), dataSize(byteCount)
    {
    }

    void Leave(PYLNEvent* message)
    {
        const size_t index = size_t(message - first);
        if (index >= size || left[index])
            abort();
        if (message->m_DataPosition > dataSize || message->m_DataLength > dataSize - message->m_DataPosition)
            abort();
        left[index] = 1;
    }
    void Deliver(PYLNEvent* message) override
    {
        Leave(message);
        if (!message->m_Combined)
            return;
        // What the user side hands out of a combined message.
        const uint8_t* at = data + message->m_DataPosition;
        uint32_t position = 0, payload = 0, length = 0;
        while (PYLNPacketFormat::ReadSubMessage(at, message->m_DataLength, &position, &payload, &length))
        {
            if (payload + length > message->m_DataLength)
                abort();
            volatile uint8_t sink = 0;
            for (uint32_t i = 0; i < length; ++i)
                sink = sink ^ at[payload + i];
        }
    }
    void DeliverFragments(PYLNEvent* const* fragments, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
            Leave(fragments[i]);
    }
    void Drop(PYLNEvent* message) override { Leave(message); }
    void PostStateNotice(PYLNEvent* displaced) override
    {
        if (displaced)
            Leave(displaced);
    }

    PYLNEvent* first;
    std::unique_ptr<uint8_t[]> left;
    size_t size;
    const uint8_t* data;
    size_t dataSize;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x7FFF || !SilenceConsole())
        return 0;
    const uint8_t acksType = uint8_t(data[0] % 5);
    const ExactSizeBuffer messages(size - 1, data + 1);
    const uint32_t window = PYLNChannelWindowSize(acksType);
    std::unique_ptr<std::unique_ptr<PYLNChannelReceiver>[]> channels(new std::unique_ptr<PYLNChannelReceiver>[kQosTypeCount]);
    for (uint8_t qos = 0; qos < kQosTypeCount; ++qos)
        channels[qos].reset(new PYLNChannelReceiver(qos, GetQosTypeInfo(qos).flags, window));
    // Every item takes at least 2 bytes.
    const size_t most = messages.Size() / 2 + 1;
    std::unique_ptr<PYLNEvent[]> events(new PYLNEvent[most]);
    LeavingSink sink(events.get(), most, messages.Data(), messages.Size());
    PYLNReceivedReliableWindow reliable(acksType);
    PYLNMessageParser parser(messages.Data(), messages.Size(), kQosTypeCount, &reliable);
    PYLNMessageItem item;
    size_t used = 0;
    while (parser.Next(item))
    {
        if (used == most)
            abort();
        PYLNEvent* event = &events[used++];
        event->m_DataPosition = uint16_t(item.position);
        channels[item.channelId]->Receive(messages.Data(), item, event, reliable, sink, sink);
    }
    for (uint8_t qos = 0; qos < kQosTypeCount; ++qos)
    {
        if (PYLNEvent* latest = channels[qos]->TakeLatestState())
            sink.Leave(latest);
        channels[qos]->Reset(sink);
    }
    for (size_t i = 0; i < used; ++i)
    {
        if (!sink.left[i])
            abort();
    }
    return 0;
}
