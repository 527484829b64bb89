// The VR input subsystem driven by arbitrary bytes: node and controller
// records copied raw from the input (names without terminators, any type,
// id, availability, axis and button values), interleaved with haptic and
// recentre events whose payloads and sizes come from the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Modules/XR/Subsystems/Input/VRInputSubsystem.h"
#include "fuzz/Support/SilentConsole.h"

namespace
{
// Answers vary by id and channel, so the subsystem meets both success and refusal: capabilities
// succeed for even ids, impulses and channel state for channel 0 only.
struct FuzzHaptics : IVRHaptics
{
    bool CreateDevice(int32_t) override { return true; }
    bool GetCapabilities(int32_t id, VRHapticCapabilities& out) const override
    {
        out = {2, 1, 1, {}, 320, 4096, 64};
        return id % 2 == 0;
    }
    bool SendImpulse(int32_t, int32_t channel, float, float) override { return channel == 0; }
    bool SendBuffer(int32_t, int32_t, const uint8_t* bytes, uint32_t length) override
    {
        // Reading up to the stated length makes a length larger than its buffer show as an
        // overread under a memory checker.
        for (uint32_t i = 0; i < length; ++i)
            sum += bytes[i];
        return true;
    }
    bool GetChannelState(int32_t, int32_t channel, uint32_t& end, uint32_t& buffered) const override
    {
        end = buffered = 1;
        return channel == 0;
    }
    void Stop(int32_t) override {}
    uint32_t sum = 0;
};

void FuzzEvent(int32_t, uint64_t) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!SilenceConsole())
        return 0;
    FuzzHaptics haptics;
    VRInputPluginEntries entries;
    entries.onEvent = &FuzzEvent;
    VRInputSubsystem& subsystem = GetVRInputSubsystem();
    // The subsystem is handed a pointer to a local, so haptics has to outlive the calls made
    // through it, up to Shutdown at the end.
    subsystem.Setup(entries, &haptics);
    size_t at = 0;
    VRNodeState nodes[4];
    VRControllerRecord controllers[4];
    alignas(8) uint8_t payload[4200];
    while (at < size)
    {
        const uint8_t op = data[at++];
        const size_t available = size - at;
        switch (op % 4)
        {
        case 0:
        {
            const size_t n = std::min(available, sizeof(nodes));
            // Clearing first keeps a short tail from mixing with records left by an earlier step.
            std::memset(nodes, 0, sizeof(nodes));
            std::memcpy(nodes, data + at, n);
            at += n;
            // Rounds up, so a cut record counts as one, with zeros behind its bytes: one record
            // plus one byte gives 2, no bytes give 0, and the clamp on n keeps the count within 4.
            subsystem.ApplyNodeStates(nodes, static_cast<int32_t>((n + sizeof(VRNodeState) - 1) / sizeof(VRNodeState)));
            break;
        }
        case 1:
        {
            const size_t n = std::min(available, sizeof(controllers));
            std::memset(controllers, 0, sizeof(controllers));
            std::memcpy(controllers, data + at, n);
            at += n;
            subsystem.ApplyControllers(controllers, static_cast<int32_t>((n + sizeof(VRControllerRecord) - 1) / sizeof(VRControllerRecord)));
            break;
        }
        case 2:
        {
            // Event: a code picked from the input, a device id, then a payload of the stated size.
            static const uint32_t kCodes[] = {kVRInputEventHapticCapabilities, kVRInputEventHapticImpulse, kVRInputEventHapticState,
                                              kVRInputEventHapticStop, kVRInputEventHapticBuffer, kVRInputEventRecenter, 0};
            if (available < 4)
            {
                at = size;
                break;
            }
            const uint32_t code = kCodes[data[at] % 7];
            const uint32_t device = data[at + 1];
            // Low byte first, then reduced to 0 to 4199: bytes 0x68 0x10 make 4200 and become 0,
            // which passes a null payload, while 0x69 0x10 become 1.
            const uint32_t stated = (uint32_t(data[at + 2]) | uint32_t(data[at + 3]) << 8) % sizeof(payload);
            at += 4;
            // The handler is told the stated size even when fewer bytes remain: stated 100 with 10
            // left gives 10 input bytes and 90 zeros.
            const size_t n = std::min<size_t>(stated, size - at);
            std::memset(payload, 0, sizeof(payload));
            std::memcpy(payload, data + at, n);
            at += n;
            subsystem.HandleDeviceEvent(code, MakeXRInputDeviceId(0, device), stated ? payload : nullptr, stated);
            break;
        }
        default: subsystem.Update(kXRInputUpdateFrame); break;
        }
    }
    uint32_t sum = haptics.sum;
    // The records are read before Shutdown, and the sum feeds the return value so that the reads
    // are not optimised away.
    for (const VRInputDeviceRecord* record : subsystem.GetRecords())
        sum += record->device.state.bufferSize;
    subsystem.Shutdown();
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
