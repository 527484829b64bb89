#pragma once
// A connection's send side on its worker: the send pass that fills packets
// from the outgoing queue under the send-rate bucket, keeps every reliable
// block and individually acknowledged message until the peer acknowledges
// it, and puts an outstanding message back into the next packet when its
// resend timer expires.
//
// The connection supplies its pools, queue, timers and socket through
// IPYLNSendLink; the sender holds the send state itself: the packet being
// filled, the message being placed, the per-channel send counters, the
// reliable id counter, the sent reliable window and the acknowledgement
// counter.
#include <cstdint>
#include "Modules/PYLN/PYLNReliability.h"
#include "Runtime/Utilities/dynamic_array.h"

class PYLNSendRateBucket;
struct PYLNEvent;
struct PYLNPacket;

// Every queued message buffer keeps this much room in front of its payload.
constexpr uint32_t kPYLNMessageHeadroom = 10;
// What the bucket is asked for per message beyond its length.
constexpr uint32_t kPYLNMessageBudget = 38;

class IPYLNSendLink
{
public:
    // A packet from "SentPacketBus" with its length 0; null at the pool's limit.
    virtual PYLNPacket* TakePacket() = 0;
    // A buffer of PacketSize bytes that keeps a sent reliable message's bytes
    // for resending; null when none is free.
    virtual PYLNPacket* TakeResendBuffer() = 0;
    // The next message of the outgoing queue, null when it is empty.
    virtual PYLNEvent* PopOutgoing() = 0;
    // The newest state the user queued on a state-update channel (taken out
    // of its latest-state slot), null when there is none.
    virtual PYLNEvent* TakeLatestState(uint8_t channelId) = 0;
    // Returns the message's buffer and event to their pools.
    virtual void ReleaseMessage(PYLNEvent* message) = 0;
    // Writes the user header, hands the packet to the socket, counts it and releases it.
    virtual void SendPacket(PYLNPacket* packet) = 0;
    // Closes the connection (the error code is the one set before).
    virtual void Close() = 0;

    // The connection's send timer; the milliseconds until it is due (0 when due already).
    virtual bool IsSendTimerArmed() const = 0;
    virtual uint32_t GetSendTimerDueIn() const = 0;
    virtual void ArmSendTimer(uint32_t delay) = 0;
    virtual void ArmAckTimer(uint32_t delay) = 0;
    // An outstanding message's own resend timer.
    virtual void ArmResendTimer(PYLNEvent* message, uint32_t delay) = 0;
    virtual void CancelResendTimer(PYLNEvent* message) = 0;

    virtual uint32_t GetRtt() const = 0;
    // A message (or fragment) placed in a packet; whole on its last fragment.
    virtual void CountPlaced(bool /*whole*/, uint32_t /*bytes*/) {}

protected:
    ~IPYLNSendLink() = default;
};

struct PYLNSendSettings
{
    uint32_t packetSize = 1500;
    uint32_t headerSize = 6; // the user header, with the relay prefix when relayed
    uint8_t acksType = 0;
    uint32_t ackDelay = 33;
    uint32_t resendTimeout = 1200;
    uint32_t allCostTimeout = 20;
    uint32_t disconnectTimeout = 2000;
    uint32_t minTimerTimeout = 1;
    uint32_t minUpdateTimeout = 10;
};

struct PYLNSendStatistics
{
    uint32_t messagesSent = 0;
    uint32_t messageBytesSent = 0;
};

class PYLNSendPass
{
public:
    // channelQos / inSharedOrderGroup: one entry per channel id.
    PYLNSendPass(const PYLNSendSettings& settings, const uint8_t* channelQos, const uint8_t* inSharedOrderGroup, uint32_t channelCount,
                 PYLNSendRateBucket& bucket, IPYLNSendLink& link);
    ~PYLNSendPass();
    PYLNSendPass(const PYLNSendPass&) = delete;
    PYLNSendPass& operator=(const PYLNSendPass&) = delete;

    enum class Trigger
    {
        kSendTimer,
        kAckTimer, // sends even a packet with nothing but its header
        kUserSend,
    };
    // Fills and sends packets until nothing is left over or something holds
    // the rest back (bucket, sent window, pools).
    void Run(Trigger trigger, uint32_t now);
    // The resend timer of an outstanding message expired.
    void Resend(PYLNEvent* message, uint32_t now);
    // The peer's acknowledgement field; false when it is impossible (the
    // caller closes the connection). Always true without acknowledgements.
    bool ApplyAcknowledgements(uint16_t base, const uint8_t* bits);
    // A reliable block id was read (new or not), or an individually
    // acknowledged id was new: the next packets carry the field.
    void NoteAcknowledgementOwed() { m_AckPending = 3; }
    // The connection finished: every held message and packet goes back and
    // the counters start again.
    void Reset();

    // The header the next packets start with (the relay prefix comes in
    // front of the user header once a relayed connection is up).
    void SetHeaderSize(uint32_t headerSize) { m_Settings.headerSize = headerSize; }
    // min(ResendTimeout, RTT x 1.14 + AckDelay x 1.5 + 2 x MinTimerTimeout).
    uint32_t ComputeResendDelay() const;
    uint8_t GetAcknowledgementCounter() const { return m_AckPending; }
    uint16_t GetReliableIdCounter() const { return m_ReliableIdCounter; }
    const PYLNSentReliableWindow* GetSentWindow() const { return m_Window; }
    const PYLNSendStatistics& GetStatistics() const { return m_Statistics; }
    PYLNPacket* GetPacketBeingFilled() const { return m_Packet; }

private:
    enum class Fill
    {
        kDone, // the queue is empty or the packet sent whole
        kMore, // a message waits for the next packet
        kStop, // held back: a timer is armed, or the connection closed
    };
    Fill FillOne(Trigger trigger, uint32_t now);
    // Steps 6 and 7 for the message being placed; false to stop taking messages.
    bool PrepareCurrent(bool* closed, uint32_t now);
    bool IsReliable(uint8_t channelId) const;
    bool IsIndividuallyAcknowledged(uint8_t channelId) const;
    uint32_t RegisteredOrPending() const;
    // Keeps the framed bytes in a resend buffer of the message event,
    // registers it and arms its resend timer.
    void KeepOutstanding(PYLNEvent* message, PYLNPacket* buffer, const uint8_t* bytes, uint32_t size, uint32_t resendDelay);
    void SendFilled();
    static void ReleaseAcknowledged(void* context, PYLNEvent* message);

    PYLNSendSettings m_Settings;
    dynamic_array<uint8_t> m_ChannelQos{kMemNetwork};
    dynamic_array<uint8_t> m_InGroup{kMemNetwork};
    dynamic_array<uint8_t> m_SendCounters{kMemNetwork};
    PYLNSendRateBucket& m_Bucket;
    IPYLNSendLink& m_Link;
    PYLNSentReliableWindow* m_Window = nullptr; // none without acknowledgements
    PYLNPacket* m_Packet = nullptr;
    PYLNEvent* m_Current = nullptr; // the message being placed
    uint16_t m_ReliableIdCounter = 0;
    uint8_t m_AckPending = 0;
    PYLNSendStatistics m_Statistics;

    // One pass's placed messages and the resend buffers taken for them.
    struct Placed
    {
        PYLNEvent* message;
        bool individuallyAcknowledged;
        bool reliable;
    };
    dynamic_array<Placed> m_Placed{kMemNetwork};
    PYLNPacket* m_BlockBuffer = nullptr;
    dynamic_array<PYLNPacket*> m_IndividualBuffers{kMemNetwork};
};
