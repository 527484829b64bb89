#pragma once
// Binding the programs of a pass on a device that runs on a render thread:
// the stages' parameter values are packed on the calling thread, then handed
// over with the programs. Also the activation of surfaces with the load and
// store actions they carry, and the stereo mode a device can serve.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class GpuProgram;
class GpuProgramParameters;
class ShaderPropertySheet;
class SubProgram;
struct RenderSurfaceBase;

namespace GraphicsHelper
{
constexpr int kStageCount = 6;

// For every stage with a variant, appends the stage's packed values to buffer
// (from the first sheet, the second, the device's built-ins, else defaults) and
// gives the stage's program, parameters, where its values start in buffer and
// their size; stages without a variant, or whose program or parameters do not
// exist yet, get nulls and size 0.
void PrepareStageParameters(dynamic_array<uint8_t>& buffer, GpuProgram* programs[kStageCount], const GpuProgramParameters* params[kStageCount],
                            size_t offsets[kStageCount], size_t sizes[kStageCount], SubProgram* const stages[kStageCount],
                            const ShaderPropertySheet* sheet, const ShaderPropertySheet* secondSheet);

// Activates the surfaces (at most 8 colour ones) with the actions stored in
// each. A surface without kSurfaceKeepStoreAction has its stored action put
// back to a plain store: a resolve asked for one pass is not repeated by the next.
void SetRenderTargetsFromSurfaces(GfxDevice& device, int32_t colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                  int32_t mip, int32_t face, int32_t slice, uint32_t flags);

// The single-pass stereo mode the device serves for a request: 1 side by
// side (the device's own single-pass value), 2 instancing when supported,
// else 0.
int32_t GetSupportedStereoMode(int32_t requested);
} // namespace GraphicsHelper
