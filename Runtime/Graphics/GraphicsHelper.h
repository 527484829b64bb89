#pragma once
// Binding the programs of a pass on a device that runs on a render thread:
// the stages' parameter values are packed on the calling thread, then handed
// over with the programs.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class GpuProgram;
class GpuProgramParameters;
class ShaderPropertySheet;
class SubProgram;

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
} // namespace GraphicsHelper
