#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"

namespace GraphicsHelper
{
void PrepareStageParameters(dynamic_array<uint8_t>& buffer, GpuProgram* programs[kStageCount], const GpuProgramParameters* params[kStageCount],
                            size_t offsets[kStageCount], size_t sizes[kStageCount], SubProgram* const stages[kStageCount],
                            const ShaderPropertySheet* sheet, const ShaderPropertySheet* secondSheet)
{
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        const SubProgram* variant = stages ? stages[stage] : nullptr;
        programs[stage] = variant ? variant->GetGpuProgram() : nullptr;
        params[stage] = variant ? variant->GetParameters() : nullptr;
        offsets[stage] = buffer.size();
        if (params[stage])
            params[stage]->PrepareValues(sheet, secondSheet, buffer, 0, nullptr, nullptr);
        sizes[stage] = buffer.size() - offsets[stage];
    }
}
} // namespace GraphicsHelper
