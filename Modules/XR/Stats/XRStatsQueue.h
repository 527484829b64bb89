#pragma once
// The statistics' value queue: a ring of fixed records that many threads push
// into and the main thread drains, in the order the records were reserved.
// Each slot carries its own ready mark, so a writer publishes its record as
// soon as it is written, whatever the writers before it are doing: a writer
// preempted between its reservation and its copy holds up only the reader,
// which stops at that slot and finds it ready at its next drain. Its 2048
// slots of 16 bytes (a ready mark and the record) fill the same 32768 bytes as
// a ring of 2048 records behind 4-byte length words, and hold as many.
#include <atomic>
#include <cstdint>

struct XRStatRecord;

class XRStatsQueue
{
public:
    static constexpr uint32_t kCapacity = 2048;

    XRStatsQueue();
    XRStatsQueue(const XRStatsQueue&) = delete;
    XRStatsQueue& operator=(const XRStatsQueue&) = delete;

    // Any thread: false when every slot holds a record not yet drained.
    bool Push(const XRStatRecord& record);
    // The reader: the next record in reservation order once it is ready;
    // false when the queue is empty or that record is still being written.
    bool Pop(XRStatRecord& record);

private:
    struct alignas(16) Slot
    {
        // The position the slot is free for, one past it once its record is ready.
        std::atomic<uint32_t> sequence;
        uint32_t index;
        float value;
        int32_t frame;
    };

    Slot m_Slots[kCapacity];
    static_assert(sizeof(Slot) == 16, "a slot is its ready mark and the 12-byte record");
    alignas(64) std::atomic<uint32_t> m_Reserved{0};
    alignas(64) uint32_t m_Read = 0;
};
