// The VR device's input driven by arbitrary bytes: the plug-in's node and
// controller entry points copy raw input bytes into the records, then every
// node, eye and view query runs; the rest of the input becomes haptic
// requests (impulses, buffers of any length, any playback answer) and
// frames of streaming.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Modules/VR/VRInput.h"
#include "fuzz/Support/SilentConsole.h"

namespace
{
struct ByteReader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool Done() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(Byte()) << (8 * i);
        return value;
    }
    float Float()
    {
        const uint32_t bits = Word();
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    // Up to limit bytes straight from the input.
    size_t Copy(void* out, size_t limit)
    {
        const size_t n = std::min(limit, size - std::min(at, size));
        std::memcpy(out, data + at, n);
        at += n;
        return n;
    }
};

ByteReader gReader{nullptr, 0};

void FuzzNodes(void* records, int32_t count)
{
    gReader.Copy(records, sizeof(VRNodeState) * static_cast<size_t>(gReader.Byte() % (count + 1)));
}
void FuzzControllers(void* records, int32_t count)
{
    gReader.Copy(records, sizeof(VRControllerRecord) * static_cast<size_t>(gReader.Byte() % (count + 1)));
}
bool FuzzCapabilities(int32_t, VRHapticCapabilities* out)
{
    out->channelCount = gReader.Byte() % 6 - 1;
    out->impulseSupported = gReader.Byte() & 1;
    out->bufferSupported = gReader.Byte() & 1;
    out->bufferFrequency = gReader.Word();
    out->maxBufferSize = gReader.Word() % 8192;
    out->optimalBufferSize = gReader.Word();
    return true;
}
bool FuzzPlayback(int32_t, int32_t, uint32_t* freeSamples, uint32_t* queued)
{
    *freeSamples = gReader.Word();
    *queued = gReader.Word();
    return gReader.Byte() & 1;
}
uint32_t gSent = 0;
bool FuzzBuffer(int32_t, int32_t, const uint8_t* bytes, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
        gSent += bytes[i];
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!SilenceConsole())
        return 0;
    gReader = ByteReader{data, size};
    VRPluginDevice plugin;
    std::memset(&plugin, 0, sizeof(plugin));
    plugin.updateNodeStates = &FuzzNodes;
    plugin.controllerList = &FuzzControllers;
    plugin.hapticCapabilities = &FuzzCapabilities;
    plugin.hapticPlaybackState = &FuzzPlayback;
    plugin.hapticBuffer = &FuzzBuffer;
    bool applyHeadPosition = true;
    VRInput input(nullptr, &plugin, applyHeadPosition);

    input.UpdateNodeStates();
    input.UpdateControllers();
    float sum = input.GetEyeDistance();
    for (int32_t node = 0; node < 7; ++node)
    {
        sum += input.GetNodeLocalPosition(node, 0).x + input.GetNodeLocalRotation(node, 0).w;
        sum += input.GetEyeViewMatrix(node, 0).Get(2, 3);
    }
    VRNodeStateList states(kMemTempAlloc);
    input.CopyNodeStates(states);

    VRHaptics& haptics = input.GetHaptics();
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    for (int step = 0; step < 32 && !gReader.Done(); ++step)
    {
        const int32_t id = gReader.Byte() % 3, channel = gReader.Byte() % 6 - 1;
        switch (gReader.Byte() % 5)
        {
        case 0: haptics.CreateDevice(id); break;
        case 1: haptics.SendImpulse(id, channel, gReader.Float(), gReader.Float()); break;
        case 2:
        {
            uint8_t payload[512];
            const size_t n = gReader.Copy(payload, gReader.Word() % sizeof(payload));
            haptics.SendBuffer(id, channel, n ? payload : nullptr, static_cast<uint32_t>(n));
            break;
        }
        case 3: haptics.Stop(id); break;
        default: input.UpdateHaptics(); break;
        }
        haptics.GetChannelBuffer(id, channel, buffer);
    }
    return sum == 12345.0f && gSent == 1 && states.size() > 99 ? 1 : 0;
}
