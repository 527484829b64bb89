// A channel's reassembly and order rings and a connection's acknowledgement
// windows on fuzzed input. Byte 0 picks the AcksType and the ring kind; then
// records of 3 bytes: a fragment (id, index, count), a sequenced message, a
// received reliable id, or an acknowledgement field applied to a sent window.
// Every fragment and message must leave exactly once, dropped or delivered;
// a delivered whole must hold indexes 0 to count - 1 of one id in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include "Modules/PYLN/PYLNChannelWindows.h"
#include "Modules/PYLN/PYLNEvent.h"
#include "Modules/PYLN/PYLNReliability.h"

namespace
{
struct CountingSink : IPYLNChannelSink
{
    explicit CountingSink(PYLNEvent* base, size_t count) : first(base), left(new uint8_t[count]()), size(count) {}

    void Leave(PYLNEvent* message)
    {
        const size_t index = size_t(message - first);
        if (index >= size || left[index])
            abort(); // unknown, or out twice
        left[index] = 1;
    }
    void Deliver(PYLNEvent* message) override { Leave(message); }
    void DeliverFragments(PYLNEvent* const* fragments, uint32_t count) override
    {
        if (count == 0 || fragments[0]->m_FragmentCount != count)
            abort();
        for (uint32_t i = 0; i < count; ++i)
        {
            if (fragments[i] == nullptr || fragments[i]->m_FragmentIndex != i || fragments[i]->m_FragmentId != fragments[0]->m_FragmentId)
                abort();
            Leave(fragments[i]);
        }
    }
    void Drop(PYLNEvent* message) override { Leave(message); }

    PYLNEvent* first;
    std::unique_ptr<uint8_t[]> left;
    size_t size;
};

void ForgetAcknowledged(void*, PYLNEvent*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const uint8_t acksType = uint8_t(data[0] % 5);
    const bool ordered = (data[0] & 0x10) != 0;
    const bool reliable = (data[0] & 0x20) != 0;
    const uint32_t w = PYLNChannelWindowSize(acksType);
    const size_t records = (size - 1) / 3;
    std::unique_ptr<PYLNEvent[]> events(new PYLNEvent[records + 1]);
    CountingSink sink(events.get(), records + 1);
    PYLNReassembly reassembly(w, ordered, reliable);
    PYLNOrderWindow order(w);
    PYLNReceivedReliableWindow received(acksType);
    PYLNSentReliableWindow sent(acksType);
    PYLNEvent outstanding;
    for (size_t r = 0; r < records; ++r)
    {
        const uint8_t* record = data + 1 + 3 * r;
        PYLNEvent& event = events[r];
        switch (record[0] >> 6)
        {
            case 0:
                event.m_FragmentId = uint8_t(record[0] << 2 | record[1] >> 6);
                event.m_FragmentIndex = uint8_t(record[1] & 0x3F);
                event.m_FragmentCount = record[2] & 0x3F;
                reassembly.Receive(&event, sink);
                break;
            case 1:
                order.Receive(record[1], &event, sink);
                break;
            case 2:
                sink.Leave(&event);
                received.Receive(uint16_t(record[1] << 8 | record[2]));
                break;
            default:
            {
                sink.Leave(&event);
                while (sent.CanRegister() && (record[0] & 1))
                    sent.Register(&outstanding);
                uint8_t field[kPYLNMaxAckBytes];
                received.WriteField(field);
                for (uint32_t i = 0; i < received.GetByteCount(); ++i)
                    field[i] = uint8_t(field[i] ^ record[2]);
                sent.ApplyAcknowledgements(uint16_t(received.GetBase() + int8_t(record[1])), field, &ForgetAcknowledged, nullptr);
                break;
            }
        }
    }
    sink.Leave(&events[records]);
    reassembly.Reset(sink);
    order.Reset(sink);
    sent.Reset(&ForgetAcknowledged, nullptr);
    for (size_t i = 0; i <= records; ++i)
    {
        if (!sink.left[i])
            abort(); // held and never given back
    }
    return 0;
}
