#include "Runtime/Shaders/ShaderImpl/PassProgramValues.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"

void WriteGpuProgramParameters(SubProgram* const variants[kPassProgramStageCount], const ShaderPropertySheet* materialSheet,
                               const ShaderPropertySheet* contextSheet, dynamic_array<uint8_t>& buffer, PassProgramStages& stages)
{
    for (int stage = 0; stage < kPassProgramStageCount; ++stage)
    {
        const SubProgram* variant = variants[stage];
        stages.programs[stage] = variant ? variant->GetGpuProgram() : nullptr;
        stages.parameters[stage] = variant ? variant->GetParameters() : nullptr;
        stages.valueOffsets[stage] = buffer.size();
        if (stages.parameters[stage])
            stages.parameters[stage]->PrepareValues(materialSheet, contextSheet, buffer, 0, nullptr, nullptr);
    }
}
