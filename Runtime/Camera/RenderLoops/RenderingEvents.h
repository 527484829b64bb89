#pragma once
// The command buffers attached to the events of a camera (25) or a light
// (6): one list per event. Command buffers come with the command-buffer
// system; until then every list stays empty.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class RenderingCommandBuffer;

inline constexpr int32_t kCameraEventCount = 25;
inline constexpr int32_t kLightEventCount = 6;

class RenderingEvents
{
public:
    explicit RenderingEvents(int32_t eventCount);
    ~RenderingEvents();
    RenderingEvents(const RenderingEvents&) = delete;
    RenderingEvents& operator=(const RenderingEvents&) = delete;

    int32_t GetEventCount() const { return m_EventCount; }
    // 0 for an event outside the range.
    uint64_t GetCommandBufferCount(int32_t event) const;
    // Lets go of every buffer of every event.
    void ReleaseAll();
    // The other's lists, event by event (as many events as both have); the
    // old lists are let go first.
    void CopyFrom(const RenderingEvents& other);

private:
    int32_t m_EventCount;
    dynamic_array<RenderingCommandBuffer*>* m_Lists;
};
