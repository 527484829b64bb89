/*
 * Packs the values of all the stages of a pass with one call to GraphicsHelper, which fills the
 * buffer and the arrays in stages.
 */
#include "Runtime/Shaders/ShaderImpl/PassProgramValues.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"

void WriteGpuProgramParameters(SubProgram* const variants[kPassProgramStageCount], const ShaderPropertySheet* materialSheet,
                               const ShaderPropertySheet* contextSheet, dynamic_array<uint8_t>& buffer, PassProgramStages& stages)
{
    // The arrays here are sized by one constant and the helper counts with the other.
    static_assert(kPassProgramStageCount == GraphicsHelper::kStageCount, "a pass binds the stages the helper packs");
    size_t sizes[kPassProgramStageCount];
    GraphicsHelper::PrepareStageParameters(buffer, stages.programs, stages.parameters, stages.valueOffsets, sizes, variants, materialSheet,
                                           contextSheet);
}
