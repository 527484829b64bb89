#pragma once
// The command buffers attached to the event points of a camera (25) or a
// light (6): one list of buffers per event with a parallel list of masks,
// each listed buffer holding one reference; and the runner that executes
// an event's buffers when the rendering code reaches it, inside a device
// marker section named for the event. Main thread.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class RenderingCommandBuffer;
class RenderNodeQueue;
class ProfilerMarker;
struct SharedLightData;
struct ShaderPassContext;

enum CameraEvent : int32_t
{
    kCameraEventBeforeDepthTexture = 0,
    kCameraEventAfterDepthTexture = 1,
    kCameraEventBeforeDepthNormalsTexture = 2,
    kCameraEventAfterDepthNormalsTexture = 3,
    kCameraEventBeforeGBuffer = 4,
    kCameraEventAfterGBuffer = 5,
    kCameraEventBeforeLighting = 6,
    kCameraEventAfterLighting = 7,
    kCameraEventBeforeFinalPass = 8,
    kCameraEventAfterFinalPass = 9,
    kCameraEventBeforeForwardOpaque = 10,
    kCameraEventAfterForwardOpaque = 11,
    kCameraEventBeforeImageEffectsOpaque = 12,
    kCameraEventAfterImageEffectsOpaque = 13,
    kCameraEventBeforeSkybox = 14,
    kCameraEventAfterSkybox = 15,
    kCameraEventBeforeForwardAlpha = 16,
    kCameraEventAfterForwardAlpha = 17,
    kCameraEventBeforeImageEffects = 18,
    kCameraEventAfterImageEffects = 19,
    kCameraEventAfterEverything = 20,
    kCameraEventBeforeReflections = 21,
    kCameraEventAfterReflections = 22,
    kCameraEventBeforeHaloAndLensFlares = 23,
    kCameraEventAfterHaloAndLensFlares = 24,
};
inline constexpr int32_t kCameraEventCount = 25;

enum LightEvent : int32_t
{
    kLightEventBeforeShadowMap = 0,
    kLightEventAfterShadowMap = 1,
    kLightEventBeforeScreenspaceMask = 2,
    kLightEventAfterScreenspaceMask = 3,
    kLightEventBeforeShadowMapPass = 4,
    kLightEventAfterShadowMapPass = 5,
};
inline constexpr int32_t kLightEventCount = 6;

// The mask a buffer is attached with and an event is run with: a buffer
// runs when the two share a bit. Shadow passes run with one bit each.
inline constexpr uint32_t kRenderingEventMaskAll = 0xFFFFFFFFu;
constexpr uint32_t ShadowPassMaskCubeFace(int32_t face)
{
    return 1u << face;
}
constexpr uint32_t ShadowPassMaskCascade(int32_t cascade)
{
    return 0x40u << cascade;
}
inline constexpr uint32_t kShadowPassMaskSpot = 0x400u;

// The markers of the event points, by event index.
const ProfilerMarker* GetCameraEventMarkers();
const ProfilerMarker* GetLightEventMarkers();

// One event point's buffers with their masks, side by side.
struct RenderingEventList
{
    explicit RenderingEventList(MemLabelId label) : buffers(label), masks(label) {}
    dynamic_array<RenderingCommandBuffer*> buffers;
    dynamic_array<uint32_t> masks;
};
// Its arrays own their storage through pointers: moving the bytes moves them.
template <>
struct IsTriviallyRelocatable<RenderingEventList> : std::true_type
{
};

class RenderingEvents
{
public:
    explicit RenderingEvents(int32_t eventCount, MemLabelId label = kMemRenderer);
    ~RenderingEvents();
    RenderingEvents(const RenderingEvents&) = delete;
    RenderingEvents& operator=(const RenderingEvents&) = delete;

    int32_t GetEventCount() const { return m_EventCount; }
    // The event's buffers; an empty list for an event outside the range.
    const dynamic_array<RenderingCommandBuffer*>& GetBuffers(int32_t event) const;
    // 0 for an event outside the range.
    uint64_t GetCommandBufferCount(int32_t event) const;
    uint64_t GetTotalCount() const;

    // Attaching takes a reference on the buffer; false for an event outside
    // the range.
    bool AddCommandBuffer(int32_t event, RenderingCommandBuffer& buffer, uint32_t mask = kRenderingEventMaskAll);
    // Every listing of the buffer at the event goes, with its reference.
    void RemoveCommandBuffer(int32_t event, const RenderingCommandBuffer& buffer);
    void ClearEvent(int32_t event);
    void ClearAll();
    // The other's events (as many as both have), each buffer deep-copied
    // under its own label; the old lists are cleared first.
    void CopyFrom(const RenderingEvents& other);

    // Runs the event's buffers whose mask shares a bit with runMask, in
    // list order, inside the device marker section markers[event]. A buffer
    // for another queue waits for a fence the graphics queue passes first.
    void Execute(int32_t event, uint32_t runMask, ShaderPassContext& context, RenderNodeQueue* queue, const ProfilerMarker* markers) const;

private:
    bool InRange(int32_t event) const { return event >= 0 && event < m_EventCount; }

    MemLabelId m_Label;
    int32_t m_EventCount;
    dynamic_array<RenderingEventList> m_Events;
};

// The camera's event, at the points the camera and its render loops mark,
// on the render loop's node queue.
void RunCameraEvent(const Camera& camera, int32_t event, ShaderPassContext& context);
// A light's event, for the shadow code: with the pass mask for the
// per-pass events (kRenderingEventMaskAll for the others).
void RunLightEvent(const SharedLightData& light, int32_t event, uint32_t mask, ShaderPassContext& context, RenderNodeQueue* queue);
