#pragma once
// A timing wheel in milliseconds: entries wait in one of five lists of a slot
// and come due a whole slot at a time, in constant time per entry. Times are
// the transport's wrapping 32-bit milliseconds, compared serially.
#include <cstdint>
#include "Modules/PYLN/PYLNList.h"

enum PYLNTimerList : uint32_t
{
    kPYLNTimerDelayedMessages = 0,
    kPYLNTimerPingsAndTimeouts = 1,
    kPYLNTimerConnectAttempts = 2,
    kPYLNTimerSendMarked = 3, // the send list the host handles with the mark 1
    kPYLNTimerSendUnmarked = 4, // and with the mark 0
    kPYLNTimerListCount = 5,
};

struct PYLNTimerSlot
{
    bool m_Marked = false;
    PYLNList m_Lists[kPYLNTimerListCount];
};

class PYLNTimer
{
public:
    // Resolution r ms (0 is taken as 1) and span ms: span / r + 1 slots.
    PYLNTimer(uint32_t resolution, uint32_t span, uint32_t now);
    ~PYLNTimer();
    PYLNTimer(const PYLNTimer&) = delete;
    PYLNTimer& operator=(const PYLNTimer&) = delete;

    // Puts the entry into list k of the slot due after the delay (one
    // resolution step at least, the last slot at most); false for an entry
    // that is linked already, which stays where it is.
    bool Insert(uint32_t list, PYLNListNode* entry, uint32_t delay, uint32_t now);
    // Insert for a message's or connection's send, acknowledgement and resend
    // entries: one linked already logs the error "Event has already in the list".
    bool InsertEvent(uint32_t list, PYLNListNode* entry, uint32_t delay, uint32_t now);
    // Moves the wheel on to now and gives the next due slot, or null when
    // nothing (more) is due; the caller repeats until null.
    PYLNTimerSlot* Advance(uint32_t now);

    // Unlinks every entry of a due slot and hands it over, lists in the order
    // connect attempts, pings and timeouts, delayed messages, unmarked sends,
    // marked sends. An entry the visitor links again stays linked.
    using Visitor = void (*)(uint32_t list, PYLNListNode* entry, void* userData);
    static void DrainSlot(PYLNTimerSlot& slot, Visitor visit, void* userData);

    bool IsArmed() const { return m_Armed; }
    uint32_t GetSlotCount() const { return m_SlotCount; }
    uint32_t GetResolution() const { return m_Resolution; }
    uint32_t GetCurrentTime() const { return m_CurrentTime; }
    uint32_t GetNextFiringTime() const { return m_NextFiringTime; }

private:
    static constexpr uint32_t kIdleDistance = 0x3FFFFFFF;

    uint32_t Truncate(uint32_t time) const { return time - time % m_Resolution; }
    void FindNextFiringTime();

    PYLNTimerSlot* m_Slots;
    bool m_Armed = false;
    uint32_t m_SlotCount;
    uint32_t m_Resolution;
    uint32_t m_CurrentIndex = 0;
    uint32_t m_CurrentTime;
    uint32_t m_NextFiringTime;
};
