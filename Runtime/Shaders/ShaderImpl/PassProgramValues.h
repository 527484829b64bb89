#pragma once
// The value streams of the programs a pass applies: one stream per stage,
// written one after another into one byte buffer, with what the device needs
// to bind each stage.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class GpuProgram;
class GpuProgramParameters;
class ShaderPropertySheet;
class SubProgram;

constexpr int kPassProgramStageCount = 6;

// Per stage: the device program and its parameters (each null for a stage
// without a variant, or while the variant has not made it), and where its
// values start in the buffer.
struct PassProgramStages
{
    GpuProgram* programs[kPassProgramStageCount] = {};
    const GpuProgramParameters* parameters[kPassProgramStageCount] = {};
    size_t valueOffsets[kPassProgramStageCount] = {};
};

// Appends each stage's values, looked up in the material's sheet, then the
// context's, then the device's built-ins, then the defaults. A stage without
// parameters adds nothing and keeps the offset where the next stage starts.
void WriteGpuProgramParameters(SubProgram* const variants[kPassProgramStageCount], const ShaderPropertySheet* materialSheet,
                               const ShaderPropertySheet* contextSheet, dynamic_array<uint8_t>& buffer, PassProgramStages& stages);
