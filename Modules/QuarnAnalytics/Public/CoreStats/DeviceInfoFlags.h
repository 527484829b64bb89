#pragma once
// The bit masks and texts of the "deviceInfo" event that are derived from the
// device's answers and the graphics capabilities (bit 0 is the least
// significant).
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

struct GraphicsCaps;

namespace QuarnEngine
{
namespace Analytics
{
// Bit 0 gyroscope, 1 and 2 always, 3 never, 4 multiple touch, 5 an iPhone
// model, 6 touch pressure, 7 always.
uint32_t GetSensorFlags();
// Bits 6, 11, 30 and 31 always; 24 native shadow maps; 25 depth textures.
uint32_t GetDeviceFlags(const GraphicsCaps& caps);
// Bits 0 and 4 always; the others whether a format can be sampled.
uint32_t GetTextureFormatFlags(const GraphicsCaps& caps);
// Bit 0 always; 1-7 whether a format can be rendered to; 8 render targets of any format.
uint32_t GetRenderTargetFlags(const GraphicsCaps& caps);

// What the feature mask reads besides the capabilities.
struct GraphicsFeatureState
{
    int32_t threadingMode = 0;
    // A graphics device is running.
    bool deviceRunning = false;
    // The build settings' "hasShadows".
    bool buildHasShadows = false;
};
// 23 bits: pairs at 0-1, 4-5, 11-12, 14-15 and 18-19 whose lower bit is
// always set and whose upper bit carries the value; single capability bits
// elsewhere (bit 21 set when its capability is absent).
uint32_t GetGraphicsFeatureFlags(const GraphicsCaps& caps, const GraphicsFeatureState& state);
// The state of the running engine.
GraphicsFeatureState GetCurrentGraphicsFeatureState();

// The version text less the driver text (and the character before it) when
// the driver text stands at position 2 or later; else the version text.
core::string GetGraphicsVersionText(const char* version, const char* driver);
core::string GetGraphicsVersionText(const GraphicsCaps& caps);
} // namespace Analytics
} // namespace QuarnEngine
