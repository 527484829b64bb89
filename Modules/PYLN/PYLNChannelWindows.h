#pragma once
// The receive-side rings of a channel: the order window of reliable
// sequenced channels (and of shared-order groups, with 128 slots), and the
// reassembly ring of fragmented channels. Both hold received message events
// and hand them on in delivery order through a sink; what a ring drops goes
// to the sink too, to be released.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

struct PYLNEvent;

class IPYLNChannelSink
{
public:
    virtual void Deliver(PYLNEvent* message) = 0;
    // A whole fragmented message: its fragments by index, count of them.
    virtual void DeliverFragments(PYLNEvent* const* fragments, uint32_t count) = 0;
    virtual void Drop(PYLNEvent* message) = 0;

protected:
    ~IPYLNChannelSink() = default;
};

// In-order delivery by 8-bit sequence number; the next expected starts at 1.
class PYLNOrderWindow
{
public:
    explicit PYLNOrderWindow(uint32_t slotCount);
    PYLNOrderWindow(const PYLNOrderWindow&) = delete;
    PYLNOrderWindow& operator=(const PYLNOrderWindow&) = delete;

    // Stores the message and delivers what is now in order; a sequence at the
    // window's size or more ahead (an 8-bit number tells no more than 127
    // apart), or one whose slot is taken, is dropped. The number delivered.
    uint32_t Receive(uint8_t sequence, PYLNEvent* message, IPYLNChannelSink& sink);
    uint8_t GetNextExpected() const { return m_NextExpected; }
    void Reset(IPYLNChannelSink& sink);

private:
    dynamic_array<PYLNEvent*> m_Slots;
    uint32_t m_Start = 0;
    uint8_t m_NextExpected = 1;
};

// The owner resets a ring (handing its messages to the sink) before it goes.

// Fragments of messages by 8-bit fragmented-message id; the oldest open id
// starts at 1. A fragment carries its id, index and the message's fragment
// count (in m_FragmentId, m_FragmentIndex, m_FragmentCount).
class PYLNReassembly
{
public:
    // ordered: complete messages leave in id order (sequenced fragmented
    // channels); reliable: fragments far ahead are dropped rather than
    // closing older messages.
    PYLNReassembly(uint32_t slotCount, bool ordered, bool reliable);
    ~PYLNReassembly();
    PYLNReassembly(const PYLNReassembly&) = delete;
    PYLNReassembly& operator=(const PYLNReassembly&) = delete;

    // Takes the fragment; false when it was dropped (already given to the sink).
    bool Receive(PYLNEvent* fragment, IPYLNChannelSink& sink);
    uint8_t GetOldestOpenId() const { return m_OldestOpenId; }
    void Reset(IPYLNChannelSink& sink);

private:
    struct Slot
    {
        PYLNEvent** fragments; // by index, total entries; null while empty
        uint8_t present[32]; // one bit per index received
        uint8_t received;
        uint8_t total;
        bool done;
    };
    void ClearSlot(Slot& slot, IPYLNChannelSink* sink);
    void AdvanceOldest();
    void TakeComplete(Slot& slot, IPYLNChannelSink& sink);

    dynamic_array<Slot> m_Slots{kMemNetwork};
    uint32_t m_Start = 0;
    uint8_t m_OldestOpenId = 1;
    bool m_Ordered;
    bool m_Reliable;
};
