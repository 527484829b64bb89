#pragma once
// The event records that native devices queue and the managed input system
// reads: a fixed 20-byte header, then a payload by type. The layout is a wire
// format shared with managed code; the offsets never change.
#include <cstddef>
#include <cstdint>

// Four-character codes, the first character in the most significant byte.
constexpr uint32_t MakeInputFourCC(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
           uint32_t(uint8_t(code[3]));
}

inline constexpr uint32_t kInputEventState = MakeInputFourCC("STAT");
inline constexpr uint32_t kInputEventDelta = MakeInputFourCC("DLTA");
inline constexpr uint32_t kInputEventText = MakeInputFourCC("TEXT");
inline constexpr uint32_t kInputEventComposition = MakeInputFourCC("IMES");
inline constexpr uint32_t kInputEventDeviceRemoved = MakeInputFourCC("DREM");
inline constexpr uint32_t kInputEventDeviceConfigChanged = MakeInputFourCC("DCFG");

// Records of at most this size are queued as they are; larger ones only as a
// split state record.
inline constexpr uint32_t kInputMaxEventSize = 1024;
inline constexpr uint32_t kInputMinEventSize = 8;

#pragma pack(push, 4)
struct InputEventHeader
{
    uint32_t type;
    uint16_t sizeInBytes;
    uint16_t deviceId;
    double time;
    uint32_t eventId; // written by the queue
};

// "STAT": the device's whole state record follows the format code.
struct InputStateEventHeader
{
    InputEventHeader header;
    uint32_t stateFormat;
};

// "DLTA": the bytes that replace the device's state from the offset on.
struct InputDeltaEventHeader
{
    InputEventHeader header;
    uint32_t stateFormat;
    uint32_t stateOffset;
};

// "TEXT" and other one-value events.
struct InputValueEvent
{
    InputEventHeader header;
    uint32_t value;
};

// "IMES": the composition text being typed.
inline constexpr int32_t kInputCompositionCapacity = 64;
struct InputCompositionEvent
{
    InputEventHeader header;
    int32_t length;
    uint16_t units[kInputCompositionCapacity];
};
#pragma pack(pop)

static_assert(sizeof(InputEventHeader) == 20 && offsetof(InputEventHeader, time) == 8 &&
              offsetof(InputEventHeader, eventId) == 16);
static_assert(sizeof(InputStateEventHeader) == 24 && sizeof(InputDeltaEventHeader) == 28);
static_assert(sizeof(InputValueEvent) == 24 && sizeof(InputCompositionEvent) == 152);

// What one update hands to the managed side (it may replace the memory).
struct InputEventBuffer
{
    void* events; // null when eventCount is 0
    int32_t eventCount;
    int32_t sizeInBytes; // padding included
    int32_t capacityInBytes;
};
static_assert(offsetof(InputEventBuffer, eventCount) == 8 && offsetof(InputEventBuffer, capacityInBytes) == 16);

enum InputUpdateKind : int32_t
{
    kInputUpdateFrame = 1,
    kInputUpdateFixedStep = 2,
    kInputUpdatePreRender = 4,
};

inline constexpr uint32_t RoundUpInputEventSize(uint32_t size)
{
    return (size + 3u) & ~3u;
}
