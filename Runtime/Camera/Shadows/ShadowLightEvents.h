#pragma once
// The light's command-buffer events that shadow drawing runs: before and
// after the whole map, around each pass of it (a cube face, a cascade, the
// spot map) with that pass's mask, and around a directional light's
// screen-space mask. A buffer runs at an event when its mask meets the mask
// the event runs with.
#include <cstdint>
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"

struct ShaderPassContext;
struct SharedLightData;

// Shadow pass masks: bits 0-5 the cube faces, 6-9 the cascades, 10 a spot light's map.
inline constexpr uint32_t kShadowPassMaskCubeFaces = 0x3Fu;
inline constexpr uint32_t kShadowPassMaskFirstCascade = ShadowPassMaskCascade(0);
inline constexpr uint32_t kShadowPassMaskCascades = 0x3C0u;
inline constexpr uint32_t kShadowPassMaskAll = kRenderingEventMaskAll;

// The mask of a light's whole shadow map: the faces of a point light, the
// spot map of a spot light, the cascades of any other.
uint32_t GetShadowPassMask(int32_t lightType);

// Runs the light's buffers of the event whose masks meet passMask. Every
// event run is also told to the listener, if one is set (tests, tools).
void FireLightEvent(const SharedLightData& light, int32_t event, uint32_t passMask, ShaderPassContext& context);
using LightEventListener = void (*)(const SharedLightData& light, int32_t event, uint32_t passMask);
void SetLightEventListener(LightEventListener listener);
